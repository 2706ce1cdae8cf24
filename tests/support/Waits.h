#pragma once

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>

// A flag that one thread raises and another waits for, without polling.
class ThreadGate {
public:
    void open() {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    // True once open; false when timeout passed first.
    bool wait(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Runs the event loop until a timer of this period has fired n times, so that
// a timer of the same period started earlier had n chances to fire as well,
// however slowly the machine gets there.
inline void spinTimerPeriods(int n, std::chrono::milliseconds period) {
    int fired = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&fired] { ++fired; });
    timer.start(period);
    while (fired < n) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
