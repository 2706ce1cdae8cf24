/*
 * Each run joins the previous thread, starts a new one for the blocking work, and afterwards
 * queues the completion callback to the thread that m_handBack lives in.
 */
#include "playback/WorkerThread.h"

#include <QMetaObject>
#include <QPointer>

#include <cstdio>
#include <exception>

ThreadWorker::~ThreadWorker() {
    finish();
}

void ThreadWorker::finish() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void ThreadWorker::run(std::function<void()> work, QObject* context, std::function<void()> done) {
    finish();
    // Read on this thread only, where context is destroyed.
    auto handBack = [context = QPointer<QObject>(context), done = std::move(done)] {
        if (context) {
            done();
        }
    };
    m_thread =
        std::thread([this, work = std::move(work), handBack = std::move(handBack)]() mutable {
            try {
                work();
            } catch (const std::exception& error) {
                std::fprintf(stderr, "orvanta: worker: %s\n", error.what());
            }
            // Reached after a std::exception too, so the callback is posted whether work returned
            // or threw one.
            QMetaObject::invokeMethod(&m_handBack, std::move(handBack), Qt::QueuedConnection);
        });
}
