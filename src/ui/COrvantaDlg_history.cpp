// The song history: what the poller and the tuner report goes into it, and
// the History window shows it.
#include "ui/COrvantaDlg.h"

#include "common/TimeSource.h"
#include "ui/CHistoryDlg.h"

#include <QShortcut>

#include <cstdio>

void COrvantaDlg::createHistory() {
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    connect(key, &QShortcut::activated, this, [this] { submitWork([this] { showHistory(); }); });
}

void COrvantaDlg::showHistory() {
    if (!m_historyDlg) {
        m_historyDlg = std::make_unique<CHistoryDlg>(m_session.history(), m_platform.modal, this);
    }
    m_historyDlg->show();
    m_historyDlg->raise();
    m_historyDlg->activateWindow();
}

void COrvantaDlg::titleHeard(const QString& station, const QString& artist, const QString& title) {
    m_session.history().addTitle(historyTime(m_platform.clock.now()), station, artist, title);
    reportHistorySave();
}

void COrvantaDlg::playerFailed(const QString& station, const QString& reason) {
    m_session.history().addFailure(historyTime(m_platform.clock.now()), station, reason);
    reportHistorySave();
}

// A history that cannot be saved must not interrupt the radio with boxes at
// every title; it is said once until saving works again.
void COrvantaDlg::reportHistorySave() {
    const QString& error = m_session.history().lastSaveError();
    if (!error.isEmpty() && error != m_historySaveError) {
        std::fprintf(stderr, "orvanta: could not save %s: %s\n", qPrintable(kHistoryFileName),
                     qPrintable(error));
    }
    m_historySaveError = error;
}
