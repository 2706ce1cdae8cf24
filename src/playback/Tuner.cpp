#include "playback/Tuner.h"

#include "playback/MediaPlayer.h"
#include "playback/PlaylistFetch.h"
#include "playback/PlsParser.h"

#include <optional>
#include <utility>

Tuner::Tuner(MediaPlayer& player, Downloader& downloader, TunerEvents& events, QString playlistFile)
    : m_player(player),
      m_downloader(downloader),
      m_events(events),
      m_playlistFile(std::move(playlistFile)) {}

void Tuner::startPlayingPlaylist(QString _urlString, const QString& stationName) {
    m_servers.clear();
    m_stationName = stationName;
    m_wanted = true;
    // A failed download must not leave an older playlist to be played under
    // the new name, so it takes the same path as an unreadable file.
    std::optional<QStringList> servers;
    if (fetchPlaylist(m_downloader, _urlString, m_playlistFile)) {
        servers = readPlsFile(m_playlistFile);
    }
    if (!servers) {
        m_events.playlistFailed();
        return;
    }
    m_servers = std::move(*servers);
    m_events.serversChanged();
    connectToServer(0);
}

bool Tuner::connectToServer(int _serverNo) {
    if (_serverNo < 0 || _serverNo >= m_servers.size()) {
        return false;
    }
    const QString server = m_servers.at(_serverNo);
    m_player.setUrl(server);
    m_currentServer = server;
    m_wanted = true;
    m_player.play();
    return true;
}

bool Tuner::disconnectFromServer() {
    m_currentServer.clear();
    m_wanted = false;
    m_player.stop();
    m_player.close();
    return true;
}

bool Tuner::isPlaying() const {
    return m_player.playState() == wmppsPlaying;
}
