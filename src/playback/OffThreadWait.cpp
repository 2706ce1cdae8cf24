/*
 * Runs the work on its own thread while a local event loop turns, then joins the thread and
 * rethrows what the work threw.
 */
#include "playback/OffThreadWait.h"

#include "playback/ReentryGate.h"

#include <QEventLoop>
#include <QMetaObject>

#include <exception>
#include <thread>

void runOffThread(ReentryGate& gate, const std::function<void()>& work) {
    const ReentryGate::Scope busy = gate.enter();
    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&work, &failure, &loop] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued, so a quit posted before exec() starts is still delivered once the loop runs.
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
}
