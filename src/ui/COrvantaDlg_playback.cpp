// The servers list, the address box and stopping: the window's side of the tuner.
#include "ui/COrvantaDlg.h"

#include "ui/ModalHost.h"

#include <QLineEdit>
#include <QListWidget>

#include <cstdio>

void COrvantaDlg::serversChanged() {
    m_playingAddress = m_session.requestedAddress();
    updateServerList();
    Q_EMIT stateChanged();
}

namespace {

void showPlaylistError(ModalHost& modal, QWidget* owner, const QString& address,
                       const QString& reason, const QString& detail) {
    modal.messageBox(
        owner, QStringLiteral("Error during getting playlist!\nCan file be saved?"),
        QStringLiteral("Error!"), MB_OK | MB_ICONERROR,
        QStringLiteral("Address: %1\n%2").arg(address, detail.isEmpty() ? reason : detail), reason);
}

// The reason, and under it, when they say more, the words it came in.
QString reasonWithDetail(const QString& reason, const QString& detail) {
    return detail.isEmpty() || detail == reason ? reason : reason + QStringLiteral("\n\n") + detail;
}

}  // namespace

void COrvantaDlg::playlistFailed(const QString& reason) {
    Q_EMIT stateChanged();
    playerFailed(m_session.tuner().stationName(), reason);
    if (m_session.clockRadio().ringing()) {
        // The alarm tone answers a station that cannot be had, and tries it
        // again; a box for each try would pile up over the sleeper's screen.
        std::fprintf(stderr, "orvanta: alarm station: %s\n", qPrintable(reason));
        return;
    }
    showPlaylistError(m_platform.modal, this, m_session.requestedAddress(), reason,
                      m_session.tuner().failureDetail());
}

void COrvantaDlg::gaveUp(int server, const QString& reason) {
    Q_EMIT stateChanged();
    if (server < 0) {
        playlistFailed(reason);
        return;
    }
    playerFailed(m_session.tuner().stationName(), reason);
    if (QListWidgetItem* row = m_listServers.widget()->item(server)) {
        const QString text = reasonWithDetail(reason, m_session.tuner().failureDetail());
        row->setToolTip(text);
        // A screen reader reads the description, never the tooltip.
        row->setData(Qt::AccessibleDescriptionRole, text);
    }
}

void COrvantaDlg::updateServerList() {
    m_listServers.SetContent(m_session.tuner().servers());
}

void COrvantaDlg::OnBnClickedPlay() {
    m_session.playAddress(m_editAddress->text());
}

void COrvantaDlg::OnBnClickedStop() {
    m_session.stopPlaying();
}

void COrvantaDlg::Handler_Stop() {
    m_session.stopPlaying();
}

void COrvantaDlg::OnLbnDblClkAddresslist() {
    m_session.connectToServer(m_listServers.GetCurSel());
}
