// The servers list, the address box and stopping: the window's side of the tuner.
#include "ui/COrvantaDlg.h"

#include "ui/ModalHost.h"

#include <QLineEdit>
#include <QListWidget>

void COrvantaDlg::startPlayingPlaylist(const QString& address) {
    m_requestedAddress = address;
    m_tuner.startPlayingPlaylist(address, m_stations.nameForAddress(address));
    Q_EMIT stateChanged();
}

void COrvantaDlg::playAddress(const QString& address) {
    if (!address.isEmpty()) {
        startPlayingPlaylist(address);
    }
}

void COrvantaDlg::stopPlaying() {
    m_tuner.disconnectFromServer();
    Q_EMIT stateChanged();
}

void COrvantaDlg::serversChanged() {
    m_playingAddress = m_requestedAddress;
    updateServerList();
}

namespace {

void showPlaylistError(ModalHost& modal, QWidget* owner, const QString& address,
                       const QString& reason) {
    modal.messageBox(owner, QStringLiteral("Error during getting playlist!\nCan file be saved?"),
                     QStringLiteral("Error!"), MB_OK | MB_ICONERROR,
                     QStringLiteral("Address: %1\n%2").arg(address, reason), reason);
}

}  // namespace

void COrvantaDlg::playlistFailed(const QString& reason) {
    showPlaylistError(m_platform.modal, this, m_requestedAddress, reason);
}

void COrvantaDlg::gaveUp(int server, const QString& reason) {
    if (server < 0) {
        showPlaylistError(m_platform.modal, this, m_requestedAddress, reason);
        return;
    }
    if (QListWidgetItem* row = m_listServers.widget()->item(server)) {
        row->setToolTip(reason);
    }
}

void COrvantaDlg::updateServerList() {
    m_listServers.SetContent(m_tuner.servers());
}

void COrvantaDlg::OnBnClickedPlay() {
    playAddress(m_editAddress->text());
}

void COrvantaDlg::OnBnClickedStop() {
    stopPlaying();
}

void COrvantaDlg::Handler_Stop() {
    stopPlaying();
}

void COrvantaDlg::OnLbnDblClkAddresslist() {
    const int row = m_listServers.GetCurSel();
    if (row != -1) {
        m_tuner.connectToServer(row);
        Q_EMIT stateChanged();
    }
}
