#pragma once

#include "common/MonotonicClock.h"

#include <QList>

#include <chrono>
#include <optional>

// Which server to connect to next, and when, while the user wants a station
// playing.
//
// Failover: while no server of the request has played yet, a server that
// fails is followed at once by the next playable one of the list, to its
// end; then the policy gives up. A first connection that stalls (the server
// took it but sent nothing) is tried three times in all on its server, the
// back-off between, before the list moves on. Reconnection: once a stream has
// played, a drop is retried on the same server after 1 s, then 2, 4, 8 ... at
// most 60 s as long as the drop lasts; after 3 failed attempts on one server
// the next playable server is tried, wrapping around. The delays grow over
// the attempts that failed to deliver audio, across servers. A connection
// that delivered kPlayed of audio played: it ends the drop, so the attempt
// after it starts again from 1 s; one that dropped sooner counts as failed.
// Servers that may not be played (see ServerScheme.h) are never chosen.
//
// The network: while the system reports it down, a server that needs it
// (any but one on this machine) is not tried again. A failure then spends no
// attempt and moves on to no other server; the request waits. When the
// network comes back, a waiting request connects at once with the back-off
// from its start. On resume from suspend a wanted station connects again as
// soon as the network lets it, even one that was playing: its connection
// rarely survives the sleep.
//
// The tuner reports what the player does (playing(), failed()), calls poll()
// at its tick, and carries out the actions returned. A plain object of the
// user-interface thread; time comes from the clock given.
class ReconnectPolicy {
public:
    static constexpr std::chrono::milliseconds kFirstDelay{1'000};
    static constexpr std::chrono::milliseconds kMaxDelay{60'000};
    // Audio a connection must deliver to count as one that played.
    static constexpr std::chrono::milliseconds kPlayed{5'000};
    static constexpr int kAttemptsPerServer = 3;

    struct Action {
        enum class Kind {
            None,
            Connect,  // hand server to the player now
            GiveUp,   // no server left to try; the player's error state stays
        };
        Kind kind = Kind::None;
        int server = -1;
        bool operator==(const Action&) const = default;
    };

    explicit ReconnectPolicy(const MonotonicClock& clock);

    // A new request over a server list (playable[i]: whether server i may be
    // played), starting at server first: connect to the first playable
    // server from there on, or give up.
    // local[i]: server i is on this machine and needs no network; missing
    // entries count as false.
    Action start(const QList<bool>& playable, int first = 0, const QList<bool>& local = {});
    // The server last connected reached the playing state.
    void playing();
    // The server last connected failed, or its stream ended, without a stop
    // request.
    Action failed();
    // The server last connected brought no data since lastData; its audio,
    // if it played, ended there.
    Action stalled(std::chrono::milliseconds lastData);
    // Due work at a tick: Connect once a pending retry's time has come.
    Action poll();
    // STOP, another station, quit: forget the request and any pending retry.
    void cancel();
    // While suspended no retry is made; on resume a wanted station that is
    // not playing is tried again at once, with the back-off from its start.
    void suspend();
    Action resume();
    // The system's network came (true) or went.
    Action networkChanged(bool up);

    bool wanted() const { return m_mode != Mode::Idle; }
    bool retryPending() const { return m_mode == Mode::Waiting; }
    // A request waits for the network to come back.
    bool waitingForNetwork() const { return m_mode == Mode::Waiting && heldByNetwork(); }
    // A stream that played has dropped and has not yet played again for
    // kPlayed.
    bool recovering() const;
    // The time left until the pending retry; nullopt when none is pending.
    std::optional<std::chrono::milliseconds> untilRetry() const;
    // Which try on server() the pending or running retry is, from 1 to
    // kAttemptsPerServer.
    int attempt() const { return m_failedAttempts + 1; }
    // The server connected last or to be retried; -1 when idle.
    int server() const { return m_mode == Mode::Idle ? -1 : m_server; }

private:
    enum class Mode { Idle, Connecting, Playing, Waiting, Retrying };

    int nextPlayable(int after, bool wrap) const;
    bool heldByNetwork() const;
    Action connect(int server, Mode mode);
    Action fail(std::chrono::milliseconds audioUntil, bool stall);
    // The next playable server after the current one at once, or give up.
    Action failOver();
    Action scheduleRetry();
    Action hold();
    // Connects to the current server at once, the back-off from its start.
    Action connectAgain();

    const MonotonicClock& m_clock;
    QList<bool> m_playable;
    QList<bool> m_local;
    bool m_networkUp = true;
    Mode m_mode = Mode::Idle;
    int m_server = -1;
    bool m_suspended = false;
    bool m_inDrop = false;
    int m_failedAttempts = 0;
    std::chrono::milliseconds m_delay = kFirstDelay;
    std::chrono::milliseconds m_playingSince{0};
    std::chrono::milliseconds m_retryAt{0};
};
