#include "playback/Tuner.h"

#include "playback/MediaPlayer.h"
#include "playback/OffThreadWait.h"
#include "playback/PlaylistFetch.h"

#include <utility>

namespace {

// The states a connection ends in when it fails or its stream ends.
bool endedState(int state) {
    return state == wmppsReady || state == wmppsMediaEnded;
}

}  // namespace

Tuner::Tuner(MediaPlayer& player, Downloader& downloader, TunerEvents& events, QString playlistFile)
    : Tuner(player, downloader, events, m_steadyClock, std::move(playlistFile)) {}

Tuner::Tuner(MediaPlayer& player, Downloader& downloader, TunerEvents& events,
             const MonotonicClock& clock, QString playlistFile)
    : m_player(player),
      m_downloader(downloader),
      m_events(events),
      m_playlistFile(std::move(playlistFile)),
      m_policy(clock) {}

void Tuner::startPlayingPlaylist(QString _urlString, const QString& stationName) {
    m_policy.cancel();
    m_servers.clear();
    m_playable.clear();
    m_stationName = stationName;
    m_wanted = true;
    m_gaveUp = false;
    // A failed download must not leave an older playlist to be played under
    // the new name, so it takes the same path as an unreadable file.
    ResolvedAddress resolved;
    runOffThread(m_gate, [this, &_urlString, &resolved] {
        resolved = resolveAddress(m_downloader, _urlString, m_playlistFile);
    });
    if (!resolved.ok) {
        m_events.playlistFailed(resolved.failure);
        return;
    }
    m_servers = std::move(resolved.servers);
    m_playable = std::move(resolved.playable);
    m_events.serversChanged();
    if (m_servers.isEmpty()) {
        return;
    }
    const ReconnectPolicy::Action action = m_policy.start(m_playable, 0);
    if (action.kind == ReconnectPolicy::Action::Kind::GiveUp) {
        // Nothing of the new station may be played: the old one must not go
        // on under its name.
        disconnectFromServer();
        giveUp(-1, QStringLiteral("The playlist names no server that can be played."));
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
    carryOut(m_policy.start(m_playable, _serverNo));
    return true;
}

bool Tuner::disconnectFromServer() {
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

void Tuner::tick(int playerState) {
    if (!m_policy.wanted()) {
        return;
    }
    if (playerState != m_seenState) {
        m_seenState = playerState;
        if (playerState == wmppsPlaying) {
            m_policy.playing();
        } else if (endedState(playerState)) {
            carryOut(m_policy.failed());
            return;
        }
    }
    carryOut(m_policy.poll());
}

void Tuner::suspend() {
    m_policy.suspend();
}

void Tuner::resume() {
    carryOut(m_policy.resume());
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
        return TunerStatus::of(TunerStatus::Kind::GaveUp);
    }
    if (const std::optional<std::chrono::milliseconds> left = m_policy.untilRetry()) {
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
        giveUp(m_connectedRow, m_player.lastError());
    }
}

void Tuner::giveUp(int server, const QString& reason) {
    m_gaveUp = true;
    m_events.gaveUp(server, reason);
}

void Tuner::connect(int serverNo) {
    const QString server = m_servers.at(serverNo);
    m_seenState = -1;
    m_connectedRow = serverNo;
    ++m_connections;
    m_player.setUrl(server);
    m_currentServer = server;
    m_player.play();
}
