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
    // Work that arrives after the operation ended, before the event loop
    // came round to what waited for it, runs now, behind what waited: a quit
    // must not sit in the queue behind a tick.
    if (!busy() && !m_draining) {
        runDeferred();
    }
}

void ReentryGate::leave() {
    if (--m_depth == 0 && !m_deferred.empty()) {
        // From the event loop, not from here: the operation that ends the
        // scope has not yet returned to its caller.
        QMetaObject::invokeMethod(
            &m_context, [this] { runDeferred(); }, Qt::QueuedConnection);
    }
}

void ReentryGate::runDeferred() {
    if (m_draining) {
        return;
    }
    m_draining = true;
    const auto done = qScopeGuard([this] { m_draining = false; });
    // An action that starts a new operation leaves the rest for its end.
    while (!busy() && !m_deferred.empty()) {
        std::function<void()> action = std::move(m_deferred.front());
        m_deferred.pop_front();
        action();
    }
}
