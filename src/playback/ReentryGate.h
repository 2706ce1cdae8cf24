#pragma once

#include <QObject>

#include <deque>
#include <functional>

// Keeps work that arrives while an operation waits from running inside it.
// While a download runs on the worker thread, the event loop still delivers
// timers, bus calls and socket events, so a tick, a remote command or a tray
// action could otherwise start in the middle of the operation.
//
// The operation holds a Scope while it runs. Entry points ask busy() (a
// tick simply skips its turn) or hand their work to runWhenIdle(), which
// runs it at once when nothing is busy, else after the outermost scope has
// ended (from the event loop, or earlier when more work arrives), in the
// order of arrival. Deferred work that shows a box (a nested event loop)
// does not hold back what waits behind it: that goes on inside the box, down
// to kMaxNesting boxes deep. Deferred work must not throw. Lives on the
// user-interface thread.
class ReentryGate {
public:
    class [[nodiscard]] Scope {
    public:
        explicit Scope(ReentryGate& gate);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ReentryGate& m_gate;
    };

    ReentryGate() = default;
    ReentryGate(const ReentryGate&) = delete;
    ReentryGate& operator=(const ReentryGate&) = delete;

    Scope enter() { return Scope(*this); }
    bool busy() const { return m_depth > 0; }
    void runWhenIdle(std::function<void()> action);
    qsizetype deferredCount() const { return static_cast<qsizetype>(m_deferred.size()); }

    static constexpr int kMaxNesting = 8;

private:
    void leave();
    void drainFromEventLoop();
    void runDeferred();

    int m_depth = 0;
    int m_drainDepth = 0;  // deferred work running, one level per nested box
    std::deque<std::function<void()>> m_deferred;
    QObject m_context;  // ends the queued calls with the gate
};
