/*
 * Checks runOffThread, which runs a function on another thread while the calling thread keeps
 * handling Qt events, and the ReentryGate that holds back actions arriving meanwhile. The tests
 * post work with a zero timer, let the function block until that work has happened, and look at
 * the order of events, at repainting and at exceptions.
 */
#include "playback/OffThreadWait.h"
#include "playback/ReentryGate.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Waits, as a slow download would, until the test lets it go; bounded so a
// fault fails the test instead of hanging it.
void waitFor(const std::atomic<bool>& flag) {
    const QDeadlineTimer deadline(30s);
    while (!flag && !deadline.hasExpired()) {
        std::this_thread::sleep_for(5ms);
    }
}

// Used on the main thread, where sleeping would stop the timers and paint events being waited for.
void processEventsUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(30s);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Both the worker and the main thread add entries, so access goes through the mutex, and entries()
// returns a copy made under it.
class Log {
public:
    void add(const char* entry) {
        const std::lock_guard lock(m_mutex);
        m_entries.push_back(entry);
    }
    std::vector<std::string> entries() const {
        const std::lock_guard lock(m_mutex);
        return m_entries;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

TEST(OffThreadWaitTest, ActionsArrivingDuringTheWaitRunOnlyAfterIt) {
    ReentryGate gate;
    Log log;
    std::atomic<bool> ticked{false};
    bool busyAtTick = false;
    // Nothing handles events between here and runOffThread, so the timer fires during the wait.
    QTimer::singleShot(0, [&] {
        busyAtTick = gate.busy();
        gate.runWhenIdle([&] { log.add("remote command"); });
        gate.runWhenIdle([&] { log.add("tray action"); });
        ticked = true;
    });

    // The function cannot end before the timer has queued both actions, which rules out that they
    // merely came late.
    runOffThread(gate, [&] {
        waitFor(ticked);
        log.add("download ended");
    });
    log.add("caller goes on");
    processEventsUntil([&] { return gate.deferredCount() == 0; });

    EXPECT_TRUE(ticked);
    EXPECT_TRUE(busyAtTick);
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"download ended", "caller goes on",
                                                       "remote command", "tray action"}));
}

class PaintCounter : public QWidget {
public:
    // Atomic because the worker reads it while the main thread paints.
    std::atomic<int> paints{0};

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(OffThreadWaitTest, TheWindowIsDrawnWhileItWaits) {
    ReentryGate gate;
    PaintCounter window;
    window.resize(120, 80);
    window.show();
    processEventsUntil([&] { return window.paints > 0; });
    // The first paint is over by now, so a higher count must come from the update requested during
    // the wait.
    const int before = window.paints;
    QTimer::singleShot(0, &window, [&] { window.update(); });

    runOffThread(gate, [&] {
        const QDeadlineTimer deadline(30s);
        while (window.paints == before && !deadline.hasExpired()) {
            std::this_thread::sleep_for(5ms);
        }
    });

    EXPECT_GT(window.paints, before);
}

TEST(OffThreadWaitTest, TheCallsExceptionReachesTheCaller) {
    ReentryGate gate;
    EXPECT_THROW(runOffThread(gate, [] { throw std::runtime_error("no network"); }),
                 std::runtime_error);
    // The gate must open again after an exception too, or later actions would stay deferred.
    EXPECT_FALSE(gate.busy());
}

}  // namespace
