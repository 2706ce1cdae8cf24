// The servers list, the address box and stopping: the window's side of the tuner.
#include "ui/COrvantaDlg.h"

#include "ui/ModalHost.h"

#include <QLineEdit>
#include <QListWidget>

#include <cstdio>

void COrvantaDlg::serversChanged() {
    m_playingAddress = m_session.requestedAddress();
    m_playingRow = m_session.requestedRow();
    m_playingStation = m_session.requestedStation();
    updateServerList();
    Q_EMIT stateChanged();
}

namespace {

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
    const QString detail = m_session.tuner().failureDetail();
    reportFailure(QStringLiteral("Error during getting playlist!\nCan file be saved?"),
                  QStringLiteral("Address: %1\n%2")
                      .arg(m_session.requestedAddress(), detail.isEmpty() ? reason : detail),
                  reason);
}

void COrvantaDlg::gaveUp(int server, const QString& reason) {
    Q_EMIT stateChanged();
    if (server < 0) {
        // The tuner stopped what played: a recording must not go on crediting it.
        m_session.endRecording();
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
