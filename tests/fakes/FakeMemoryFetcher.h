#pragma once

#include "playback/MemoryFetcher.h"

#include <QMap>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

// Answers in-memory requests from a table of URLs (the query counts); any
// other URL fails as an unreachable server, and a body past the request's
// bound fails as too large. A held URL answers only when
// its request is cancelled, as a server that is slow to answer. Records
// every URL asked, from any thread.
class FakeMemoryFetcher : public MemoryFetcher {
public:
    MemoryReply get(const MemoryRequest& request) override {
        std::unique_lock lock(m_mutex);
        m_urls.append(request.url);
        MemoryReply reply;
        if (m_held.contains(request.url)) {
            lock.unlock();
            while (request.cancelled == nullptr || !request.cancelled->load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            reply.cancelled = true;
            reply.failure = QStringLiteral("Cancelled.");
            ++m_cancelledAnswers;
            return reply;
        }
        if (!m_bodies.contains(request.url)) {
            reply.failure = QStringLiteral("Could not connect to server");
            return reply;
        }
        reply.status = 200;
        if (m_bodies.value(request.url).size() > request.maxBytes) {
            reply.failure =
                QStringLiteral("The answer is larger than %1 bytes.").arg(request.maxBytes);
            return reply;
        }
        reply.ok = true;
        reply.body = m_bodies.value(request.url);
        return reply;
    }

    void answer(const QString& url, const QByteArray& body) {
        const std::lock_guard lock(m_mutex);
        m_bodies.insert(url, body);
    }
    void hold(const QString& url) {
        const std::lock_guard lock(m_mutex);
        m_held.append(url);
    }
    // How many held requests have answered, once cancelled.
    int cancelledAnswers() const { return m_cancelledAnswers; }
    QStringList urls() const {
        const std::lock_guard lock(m_mutex);
        return m_urls;
    }

private:
    mutable std::mutex m_mutex;
    QMap<QString, QByteArray> m_bodies;
    QStringList m_urls;
    QStringList m_held;
    std::atomic<int> m_cancelledAnswers = 0;
};
