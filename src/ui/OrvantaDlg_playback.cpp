// Playlist resolution, the server list and stopping.
#include "ui/COrvantaDlg.h"

#include "playback/MediaPlayer.h"
#include "playback/PlaylistFetch.h"
#include "playback/PlsParser.h"
#include "ui/ModalHost.h"

#include <QLineEdit>

namespace {

const QString kPlaylistFile = QStringLiteral("playlist.txt");

}  // namespace

// Clears the old servers first, so a failure below leaves none to connect to. On success the order
// is list, rows, then the first server.
void COrvantaDlg::startPlayingPlaylist(QString _urlString) {
    m_servers.clear();
    m_stationName = QStringLiteral("User's station");
    // The loop does not stop at a match: if two stations share the address, the later one gives
    // the name.
    for (const Station& station : m_stations) {
        if (station.address == _urlString) {
            m_stationName = station.name;
        }
    }
    // A failed download must not leave an older playlist to be played under
    // the new name, so it takes the same path as an unreadable file.
    std::optional<QStringList> servers;
    if (fetchPlaylist(m_platform.downloader, _urlString, kPlaylistFile)) {
        servers = readPlsFile(kPlaylistFile);
    }
    if (!servers) {
        m_platform.modal.messageBox(
            this, QStringLiteral("Error during getting playlist!\nCan file be saved?"),
            QStringLiteral("Error!"), MB_OK | MB_ICONERROR);
        return;
    }
    m_servers = *servers;
    updateServerList();
    connectToServer(0);
}

// The range check also covers a playlist with no servers, for which startPlayingPlaylist still
// passes 0.
bool COrvantaDlg::connectToServer(int _serverNo) {
    if (_serverNo < 0 || _serverNo >= m_servers.size()) {
        return false;
    }
    const QString server = m_servers.at(_serverNo);
    if (m_player != nullptr) {
        m_player->setUrl(server);
    }
    // Recorded even with no player, and before play(), so code that runs during play() already
    // sees the new server.
    m_currentServer = server;
    if (m_player != nullptr) {
        m_player->play();
    }
    return true;
}

bool COrvantaDlg::disconnectFromServer() {
    // Cleared before stop(), so code that runs while the player stops finds no current server.
    m_currentServer.clear();
    if (m_player != nullptr) {
        m_player->stop();
        m_player->close();
    }
    return true;
}

void COrvantaDlg::updateServerList() {
    // Row 0 is deleted until none is left. The refill keeps row i equal to m_servers[i], which the
    // double click relies on.
    while (m_listServers.GetCount() != 0) {
        m_listServers.DeleteString(0);
    }
    for (int i = 0; i < m_servers.size(); ++i) {
        m_listServers.InsertString(i, m_servers.at(i));
    }
}

void COrvantaDlg::OnBnClickedPlay() {
    const QString address = m_editAddress->text();
    if (!address.isEmpty()) {
        startPlayingPlaylist(address);
    }
}

void COrvantaDlg::OnBnClickedStop() {
    disconnectFromServer();
}

void COrvantaDlg::Handler_Stop() {
    disconnectFromServer();
}

void COrvantaDlg::OnLbnDblClkAddresslist() {
    // The row serves directly as the server number; -1 means nothing is selected.
    const int row = m_listServers.GetCurSel();
    if (row != -1) {
        connectToServer(row);
    }
}
