#include "playback/ReentryGate.h"

#include <QMetaObject>
#include <QScopeGuard>

ReentryGate::Scope::Scope(ReentryGate& gate) : m_gate(gate) {
    ++m_gate.m_depth;
}

ReentryGate::Scope::~Scope() {
    m_gate.leave();
}

void ReentryGate::runWhenIdle(std::function<void()> action) {
    if (!busy() && m_deferred.empty()) {
        action();
        return;
    }
    m_deferred.push_back(std::move(action));
    if (busy()) {
        return;
    }
    if (m_drainDepth == 0) {
        // Work that arrives after the operation ended, before the event loop
        // came round to what waited for it, runs now, behind what waited: a
        // quit must not sit in the queue behind a tick.
        runDeferred();
    } else {
        // Asked for by deferred work: it keeps its place behind the rest, and
        // runs inside a box that work may be showing.
        drainFromEventLoop();
    }
}

void ReentryGate::leave() {
    if (--m_depth == 0 && !m_deferred.empty()) {
        // From the event loop, not from here: the operation that ends the
        // scope has not yet returned to its caller.
        drainFromEventLoop();
    }
}

void ReentryGate::drainFromEventLoop() {
    QMetaObject::invokeMethod(
        &m_context,
        [this] {
            // Only an event loop nested inside deferred work (a box it shows)
            // comes here while a drain runs; what waits must go on in there.
            if (m_drainDepth < kMaxNesting) {
                runDeferred();
            }
        },
        Qt::QueuedConnection);
}

void ReentryGate::runDeferred() {
    ++m_drainDepth;
    const auto done = qScopeGuard([this] { --m_drainDepth; });
    // An action that starts a new operation leaves the rest for its end.
    while (!busy() && !m_deferred.empty()) {
        std::function<void()> action = std::move(m_deferred.front());
        m_deferred.pop_front();
        if (!m_deferred.empty()) {
            // Should the action show a box, the rest goes on inside it.
            drainFromEventLoop();
        }
        action();
    }
}
