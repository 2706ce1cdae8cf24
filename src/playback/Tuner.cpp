/*
 * Plays a station by resolving its address into servers and moving between them as the reconnect
 * policy says. startPlayingPlaylist() resolves on the worker thread with the gate busy; resolved()
 * takes the answer on the tuner's thread and starts the policy. From then on tick(), resume() and
 * networkChanged() report what happened to m_policy, and carryOut() turns the action it returns
 * into connect() or giveUp(). m_servers, m_playable and m_local run in parallel, so the index in
 * an action means the same server in the three of them.
 */
#include "playback/Tuner.h"

#include "playback/Downloader.h"
#include "playback/ErrorText.h"
#include "playback/MediaPlayer.h"
#include "playback/PlaylistFetch.h"
#include "playback/WorkerThread.h"

#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

namespace {

// The states a connection ends in when it fails or its stream ends.
bool endedState(int state) {
    // wmppsStopped is left out, so a player that reports it does not make tick() fail over.
    return state == wmppsReady || state == wmppsMediaEnded;
}

// A file, or a server on this machine: it plays without any network.
bool onThisMachine(const QString& server) {
    const QUrl url(server);
    if (url.isLocalFile()) {
        return true;
    }
    QString host = url.host().toLower();
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")) ||
        host == QLatin1String("::1")) {
        return true;
    }
    // An IPv4 address mapped into IPv6; the URL gives it in hexadecimal.
    if (host.startsWith(QLatin1String("::ffff:"))) {
        // For ::ffff:7f00:1 the rest is 7f00:1; 0x7f00 >> 8 is 127, so it counts as loopback.
        host = host.mid(7);
        const QStringList groups = host.split(QLatin1Char(':'));
        bool number = false;
        if (groups.size() == 2) {
            return groups.first().toUInt(&number, 16) >> 8 == 127 && number;
        }
    }
    const QStringList parts = host.split(QLatin1Char('.'));
    // Four numeric parts are required, so that a host name such as 127.example.com is not taken
    // for a loopback address. number is needed because toUInt() gives 0 for text, which would pass
    // the range test.
    return parts.size() == 4 && parts.first() == QLatin1String("127") &&
           std::all_of(parts.cbegin(), parts.cend(), [](const QString& part) {
               bool number = false;
               return part.toUInt(&number) <= 255 && number;
           });
}

QList<bool> localServers(const QStringList& servers) {
    QList<bool> local;
    local.reserve(servers.size());
    for (const QString& server : servers) {
        local.append(onThisMachine(server));
    }
    return local;
}

}  // namespace

Tuner::Tuner(MediaPlayer& player, Downloader& downloader, WorkerThread& worker, TunerEvents& events,
             const MonotonicClock& clock, QString playlistFile)
    : m_player(player),
      m_downloader(downloader),
      m_worker(worker),
      m_events(events),
      m_clock(clock),
      m_playlistFile(std::move(playlistFile)),
      m_policy(clock) {}

Tuner::~Tuner() {
    // The worker must not go on downloading for a tuner that is gone.
    cancelDownload();
}

void Tuner::startPlayingPlaylist(QString _urlString, const QString& stationName) {
    // With the policy cancelled, tick() does nothing until the answer is in; the player is not
    // touched here, so an old stream goes on meanwhile.
    m_policy.cancel();
    m_servers.clear();
    m_playable.clear();
    m_local.clear();
    m_stationName = stationName;
    m_wanted = true;
    m_gaveUp = false;
    if (m_resolving) {
        // Nothing waits behind the gate for this one: its answer is dropped,
        // and the cancel must reach its download before downloads are allowed.
        cancelDownload();
        m_worker.finish();
    }
    m_downloader.allowDownloads();
    // The gate stays busy through this scope until resolved() resets it.
    m_resolving.emplace(m_gate);
    // Both closures share the result: the worker fills it and the hand-back reads it afterwards.
    // The worker's closure holds no this, just the downloader.
    auto result = std::make_shared<ResolvedAddress>();
    m_worker.run([&downloader = m_downloader, url = std::move(_urlString), path = m_playlistFile,
                  result] { *result = resolveAddress(downloader, url, path); },
                 &m_context,
                 [this, result, request = ++m_requests] {
                     // A newer request raised m_requests and owns m_resolving now, so a late
                     // answer must leave it alone.
                     if (request != m_requests) {
                         return;
                     }
                     try {
                         resolved(std::move(*result));
                     } catch (const PlayerError& error) {
                         std::fprintf(stderr, "orvanta: player: %s\n", error.what());
                     }
                 });
}

void Tuner::resolved(ResolvedAddress resolved) {
    // What waited behind the gate runs from the event loop, after this.
    m_resolving.reset();
    if (!resolved.notKept.isEmpty() && !m_saidNotKept) {
        m_saidNotKept = true;
        std::fprintf(stderr, "orvanta: %s\n", qUtf8Printable(resolved.notKept));
    }
    // A failed download must not leave an older playlist to be played under
    // the new name, so it takes the same path as an unreadable file.
    if (resolved.cancelled) {
        return;
    }
    if (!resolved.ok) {
        m_failureDetail = resolved.failureDetail;
        m_events.playlistFailed(resolved.failure);
        return;
    }
    // Worked out before the moves below take the lists out of resolved.
    const QString nothing = nothingToPlay(resolved);
    m_servers = std::move(resolved.servers);
    m_playable = std::move(resolved.playable);
    m_local = localServers(m_servers);
    // The view needs its new rows before a connection or a give-up refers to one.
    m_events.serversChanged();
    const ReconnectPolicy::Action action =
        nothing.isEmpty() ? m_policy.start(m_playable, 0, m_local) : ReconnectPolicy::Action{};
    if (!nothing.isEmpty() || action.kind == ReconnectPolicy::Action::Kind::GiveUp) {
        // Nothing of the new station may be played: the old one must not go
        // on under its name.
        disconnectFromServer();
        // This has to follow disconnectFromServer(), which clears m_gaveUp.
        giveUp(-1, nothing.isEmpty()
                       ? QStringLiteral("The playlist names no server that can be played.")
                       : nothing);
        return;
    }
    carryOut(action);
}

bool Tuner::connectToServer(int _serverNo) {
    if (_serverNo < 0 || _serverNo >= m_servers.size()) {
        return false;
    }
    m_wanted = true;
    m_gaveUp = false;
    carryOut(m_policy.start(m_playable, _serverNo, m_local));
    return true;
}

bool Tuner::disconnectFromServer() {
    // The tuner's own state is cleared before the player calls, so that one that throws leaves no
    // retry behind.
    m_policy.cancel();
    m_currentServer.clear();
    m_wanted = false;
    m_gaveUp = false;
    m_player.stop();
    m_player.close();
    return true;
}

void Tuner::cancelRetries() {
    m_policy.cancel();
}

void Tuner::cancelDownload() {
    if (m_resolving) {
        m_downloader.cancel();
    }
}

void Tuner::tick(int playerState) {
    if (!m_policy.wanted()) {
        return;
    }
    // Acts on a change of state, not on the state itself. connect() resets m_seenState to -1, so
    // two servers that both end in wmppsReady count as two failures.
    if (playerState != m_seenState) {
        m_seenState = playerState;
        if (playerState == wmppsPlaying) {
            m_policy.playing();
        } else if (endedState(playerState)) {
            // Read before carryOut(), since connect() clears both fields and hands the player a
            // new address.
            m_failure = m_player.lastReason();
            m_failureDetail = m_player.lastError();
            if (m_failure.isEmpty()) {
                m_failure = QStringLiteral("The server ended the stream");
            }
            carryOut(m_policy.failed());
            return;
        }
    }
    if (stalled()) {
        std::fprintf(stderr, "orvanta: no stream data from %s for %lld s\n",
                     qUtf8Printable(addressWithoutSecrets(m_currentServer)),
                     static_cast<long long>(kNoDataLimit.count() / 1000));
        m_failure = noDataText(kNoDataLimit);
        m_failureDetail.clear();
        // The policy moves on first, so that a stop that throws loses no retry.
        const ReconnectPolicy::Action action = m_policy.stalled(m_lastData);
        m_player.stop();
        carryOut(action);
        return;
    }
    // Nothing failed in this tick, so a retry that has come due can start.
    carryOut(m_policy.poll());
}

bool Tuner::stalled() {
    if (m_policy.retryPending()) {
        return false;
    }
    const std::chrono::milliseconds now = m_clock.now();
    if (m_player.dataFlowed()) {
        m_lastData = now;
        return false;
    }
    // connect() sets m_lastData too, so a new server gets the full limit: handed over at 5000 ms,
    // it has stalled at 15000 but not at 14999.
    return now - m_lastData >= kNoDataLimit;
}

void Tuner::suspend() {
    m_policy.suspend();
}

void Tuner::resume() {
    // Read before m_policy.resume(), which may change both answers.
    const bool connected = m_policy.wanted() && !m_policy.retryPending();
    const ReconnectPolicy::Action action = m_policy.resume();
    if (connected && m_policy.waitingForNetwork()) {
        // The old connection did not survive the sleep; it waits without one.
        m_player.stop();
    }
    carryOut(action);
}

void Tuner::networkChanged(bool up) {
    carryOut(m_policy.networkChanged(up));
}

bool Tuner::isPlaying() const {
    return m_player.playState() == wmppsPlaying;
}

bool Tuner::playingOrRetrying() const {
    return m_policy.recovering() || isPlaying();
}

bool Tuner::active() const {
    return m_wanted && !m_gaveUp && (m_policy.wanted() || isPlaying());
}

bool Tuner::reconnecting() const {
    return m_policy.recovering();
}

TunerStatus Tuner::status() const {
    if (m_gaveUp) {
        return TunerStatus::gaveUp(m_failure);
    }
    if (const std::optional<std::chrono::milliseconds> left = m_policy.untilRetry()) {
        // Rounds up so that the countdown does not show 0 while time is left: 4001 ms gives 5 s,
        // 4000 gives 4.
        const auto seconds = static_cast<int>((left->count() + 999) / 1000);
        return TunerStatus::retrying(seconds, m_policy.attempt(),
                                     ReconnectPolicy::kAttemptsPerServer,
                                     m_servers.value(m_policy.server()));
    }
    return TunerStatus::of(m_policy.wanted() ? TunerStatus::Kind::Tuning : TunerStatus::Kind::Idle);
}

void Tuner::carryOut(const ReconnectPolicy::Action& action) {
    if (action.kind == ReconnectPolicy::Action::Kind::Connect) {
        connect(action.server);
    } else if (action.kind == ReconnectPolicy::Action::Kind::GiveUp) {
        giveUp(m_connectedRow, m_failure, m_failureDetail);
    }
}

void Tuner::giveUp(int server, const QString& reason, const QString& detail) {
    // The fields are set before the event, so a handler that asks for status() or failureDetail()
    // gets the new answer. reason may be m_failure itself, which QString's assignment allows.
    m_gaveUp = true;
    m_failure = reason;
    m_failureDetail = detail;
    m_events.gaveUp(server, reason);
}

void Tuner::connect(int serverNo) {
    const QString server = m_servers.at(serverNo);
    m_seenState = -1;
    m_lastData = m_clock.now();
    m_connectedRow = serverNo;
    m_failure.clear();
    m_failureDetail.clear();
    ++m_connections;
    // m_currentServer is set after setUrl(), so an address the player refuses by throwing does not
    // become the current one; m_connections has counted it already.
    m_player.setUrl(server);
    m_currentServer = server;
    m_player.play();
}
