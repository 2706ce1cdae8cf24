/*
 * A state machine that decides when to connect and to which server, but never connects itself: the
 * caller carries out each returned Action and reports back what came of it. start() opens a
 * request; failures lead to another server at once, to a wait or to giving up, and poll() ends a
 * wait when its time has come. m_inDrop separates the two regimes: while it is false the list is
 * walked once to its end, and once it is true the tries go round the list without giving up.
 */
#include "playback/ReconnectPolicy.h"

#include <algorithm>

ReconnectPolicy::ReconnectPolicy(const MonotonicClock& clock) : m_clock(clock) {}

ReconnectPolicy::Action ReconnectPolicy::start(const QList<bool>& playable, int first,
                                               const QList<bool>& local) {
    m_playable = playable;
    m_local = local;
    m_inDrop = false;
    m_failedAttempts = 0;
    m_delay = kFirstDelay;
    // With playable {false, true, true} and first 0 this gives server 1. A first past the end
    // finds nothing and gives up. Network and suspend state belong to the system, not to the
    // request, and are left alone.
    const int server = first >= 0 && first < m_playable.size() && m_playable.at(first)
                           ? first
                           : nextPlayable(first, false);
    if (server < 0) {
        m_mode = Mode::Idle;
        return {Action::Kind::GiveUp, -1};
    }
    return connect(server, Mode::Connecting);
}

void ReconnectPolicy::playing() {
    // A repeated report must not move m_playingSince, or the time played would come out too short;
    // a late one must not revive a request that is idle or waiting.
    if (m_mode == Mode::Connecting || m_mode == Mode::Retrying) {
        m_mode = Mode::Playing;
        m_playingSince = m_clock.now();
    }
}

ReconnectPolicy::Action ReconnectPolicy::failed() {
    return fail(m_clock.now(), false);
}

ReconnectPolicy::Action ReconnectPolicy::stalled(std::chrono::milliseconds lastData) {
    return fail(lastData, true);
}

// audioUntil must be a time of the same clock as m_playingSince, since the two are subtracted.
ReconnectPolicy::Action ReconnectPolicy::fail(std::chrono::milliseconds audioUntil, bool stall) {
    switch (m_mode) {
        case Mode::Idle:
        case Mode::Waiting:
            // The failure was already dealt with or nobody wants the station, so a second report
            // costs no attempt.
            return {};
        case Mode::Connecting:
            if (heldByNetwork()) {
                return hold();
            }
            if (stall) {
                // The server took the connection, so another try may get data;
                // this one was the first of its tries.
                m_failedAttempts = 1;
                m_delay = kFirstDelay;
                return scheduleRetry();
            }
            return failOver();
        case Mode::Playing:
            // Playing since 10 s with the last data at 13 s is 3 s of audio: within a drop that
            // counts as a failed attempt, and the delay goes on growing. At 15 s or later a new
            // drop would begin with a delay of 1 s.
            if (!m_inDrop || audioUntil - m_playingSince >= kPlayed) {
                m_inDrop = true;
                m_failedAttempts = 0;
                m_delay = kFirstDelay;
            } else if (!heldByNetwork()) {
                ++m_failedAttempts;
            }
            return heldByNetwork() ? hold() : scheduleRetry();
        case Mode::Retrying:
            if (heldByNetwork()) {
                return hold();
            }
            ++m_failedAttempts;
            return scheduleRetry();
    }
    return {};
}

ReconnectPolicy::Action ReconnectPolicy::failOver() {
    // No wrapping here: servers before the current one were tried or passed over already.
    const int next = nextPlayable(m_server, false);
    if (next < 0) {
        m_mode = Mode::Idle;
        return {Action::Kind::GiveUp, -1};
    }
    m_failedAttempts = 0;
    m_delay = kFirstDelay;
    return connect(next, Mode::Connecting);
}

ReconnectPolicy::Action ReconnectPolicy::poll() {
    if (m_mode != Mode::Waiting || m_suspended || heldByNetwork() || m_clock.now() < m_retryAt) {
        return {};
    }
    return connect(m_server, Mode::Retrying);
}

void ReconnectPolicy::cancel() {
    m_mode = Mode::Idle;
    m_inDrop = false;
}

void ReconnectPolicy::suspend() {
    m_suspended = true;
}

ReconnectPolicy::Action ReconnectPolicy::resume() {
    m_suspended = false;
    if (m_mode == Mode::Idle) {
        return {};
    }
    if (m_mode == Mode::Playing) {
        // The old connection counts as dropped, so connectAgain() retries within a drop and can no
        // longer run off the end of the list.
        m_inDrop = true;
    }
    if (heldByNetwork()) {
        m_failedAttempts = 0;
        m_delay = kFirstDelay;
        return hold();
    }
    return connectAgain();
}

ReconnectPolicy::Action ReconnectPolicy::networkChanged(bool up) {
    // Only a change from down to up acts. Going down is just noted; a running connection is left
    // until it is reported failed or stalled.
    const bool cameBack = up && !m_networkUp;
    m_networkUp = up;
    if (!cameBack || m_suspended || m_mode != Mode::Waiting) {
        return {};
    }
    return connectAgain();
}

ReconnectPolicy::Action ReconnectPolicy::connectAgain() {
    m_failedAttempts = 0;
    m_delay = kFirstDelay;
    // A request that never played goes on failing over from where it was.
    return connect(m_server, m_inDrop ? Mode::Retrying : Mode::Connecting);
}

bool ReconnectPolicy::heldByNetwork() const {
    return !m_networkUp && !m_local.value(m_server, false);
}

bool ReconnectPolicy::recovering() const {
    // m_inDrop stays set after a reconnection succeeds, so the time played decides whether the
    // drop is over.
    if (!m_inDrop || m_mode == Mode::Idle) {
        return false;
    }
    return m_mode != Mode::Playing || m_clock.now() - m_playingSince < kPlayed;
}

std::optional<std::chrono::milliseconds> ReconnectPolicy::untilRetry() const {
    if (m_mode != Mode::Waiting) {
        return std::nullopt;
    }
    return std::max(m_retryAt - m_clock.now(), std::chrono::milliseconds{0});
}

int ReconnectPolicy::nextPlayable(int after, bool wrap) const {
    const int count = static_cast<int>(m_playable.size());
    // With wrapping, the last step comes back to the current server, so a lone playable server is
    // its own successor. The double remainder below keeps the index from going negative when after
    // is.
    for (int step = 1; step <= count; ++step) {
        const int i = after + step;
        if (!wrap && i >= count) {
            return -1;
        }
        const int server = ((i % count) + count) % count;
        if (m_playable.at(server)) {
            return server;
        }
    }
    return -1;
}

ReconnectPolicy::Action ReconnectPolicy::connect(int server, Mode mode) {
    m_server = server;
    m_mode = mode;
    return {Action::Kind::Connect, server};
}

// m_retryAt is not set: networkChanged() or resume() ends this wait.
ReconnectPolicy::Action ReconnectPolicy::hold() {
    m_mode = Mode::Waiting;
    return {};
}

ReconnectPolicy::Action ReconnectPolicy::scheduleRetry() {
    if (m_failedAttempts >= kAttemptsPerServer) {
        if (!m_inDrop) {
            // Nothing of the request played yet: the list is not gone round.
            return failOver();
        }
        // The current server is itself playable, so wrapping always finds one. m_delay is kept: a
        // drop waits 1, 2 and 4 s on one server, then 8 s before the next.
        m_server = nextPlayable(m_server, true);
        m_failedAttempts = 0;
    }
    m_mode = Mode::Waiting;
    m_retryAt = m_clock.now() + m_delay;
    // Doubling stops at the limit: after 32 s comes 60 s, not 64 s.
    m_delay = std::min(m_delay * 2, kMaxDelay);
    return {};
}
