// The servers list, the address box and stopping: the window's side of the tuner.
#include "ui/COrvantaDlg.h"

#include "ui/ModalHost.h"

#include <QLineEdit>

void COrvantaDlg::startPlayingPlaylist(const QString& address) {
    endRecording();
    m_tuner.startPlayingPlaylist(address, m_stations.nameForAddress(address));
    Q_EMIT stateChanged();
}

void COrvantaDlg::playAddress(const QString& address) {
    if (!address.isEmpty()) {
        startPlayingPlaylist(address);
    }
}

void COrvantaDlg::stopPlaying() {
    endRecording();
    m_tuner.disconnectFromServer();
    Q_EMIT stateChanged();
}

void COrvantaDlg::serversChanged() {
    updateServerList();
}

void COrvantaDlg::playlistFailed(const QString& reason) {
    playerFailed(m_tuner.stationName(), reason);
    m_platform.modal.messageBox(
        this, QStringLiteral("Error during getting playlist!\nCan file be saved?"),
        QStringLiteral("Error!"), MB_OK | MB_ICONERROR, reason);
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
