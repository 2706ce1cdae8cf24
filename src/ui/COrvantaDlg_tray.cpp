// The main window's tray icon: creating it, hiding to it and coming back.
#include "directory/LogoCache.h"
#include "playback/StatusTexts.h"
#include "ui/COrvantaDlg.h"
#include "ui/Resources.h"
#include "ui/WindowTexts.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStyle>

#include <algorithm>

namespace {
constexpr unsigned kTrayCallbackMessage = 0x800A;
constexpr unsigned kBalloonTimeoutSeconds = 10;
}  // namespace

void COrvantaDlg::createTrayIcon() {
    m_trayIcon.setMenuFactory([this](int id) { return trayMenu(id); });
    m_trayIcon.setCommandSink([this](int id) { postCommand(id); });
    // A window hidden to an icon that is gone could never be brought back.
    connect(&m_trayIcon, &CSystemTray::iconLost, this, [this] {
        submitWork([this] {
            if (isHidden()) {
                showWindow();
            }
        });
    });

    // What the icon shows from the start, so a later change is told only when it differs.
    m_tooltipFirstLine = QStringLiteral("Orvanta is ready.");
    m_tooltipShown = m_tooltipFirstLine;
    m_trayIcon.Create(kTrayCallbackMessage, m_tooltipFirstLine,
                      QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation),
                      static_cast<unsigned>(res::IDR_TRAYMENU), false, std::nullopt, std::nullopt,
                      NIIF_NONE, kBalloonTimeoutSeconds);
    m_trayIcon.SetIcon(res::icon(res::IDI_TRAYICON));
}

// The text's items, then the window's: the stations, the sleep timer, Record and Quit.
std::unique_ptr<QMenu> COrvantaDlg::trayMenu(int id) {
    std::unique_ptr<QMenu> menu = res::loadMenu(id);
    if (!menu) {
        return menu;
    }
    menu->addSeparator();
    QMenu* stations = menu->addMenu(QStringLiteral("Stations"));
    const int playing = playingStationIndex();
    const int shown = std::min(m_session.stations().count(), res::kTrayStationCount);
    for (int i = 0; i < shown; ++i) {
        // A name's "&" is a letter, not a mnemonic.
        QString name = m_session.stations().at(i).shownName();
        QAction* station =
            stations->addAction(name.replace(QLatin1Char('&'), QStringLiteral("&&")));
        station->setData(res::ID_TRAYSTATION_FIRST + i);
        station->setCheckable(true);
        station->setChecked(i == playing);
    }
    if (m_session.stations().count() > shown) {
        stations->addAction(QStringLiteral("More..."))->setData(res::ID_MORESTATIONS);
    }
    stations->setEnabled(shown > 0);

    // Each item's data is its command id, carried out through the message table.
    addOutputActions(*menu->addMenu(QStringLiteral("Output")), true);
    menu->addAction(QStringLiteral("Sleep timer..."))->setData(res::ID_SLEEPTIMER);
    addRecordAction(*menu);

    menu->addSeparator();
    menu->addAction(QStringLiteral("Quit"))->setData(res::ID_QUIT);
    return menu;
}

void COrvantaDlg::hideToTray() {
    // Without an icon on screen a hidden window would be lost for good.
    if (m_trayIcon.isIconShown()) {
        CSystemTray::RemoveTaskbarIcon(this);
    } else {
        showMinimized();
    }
}

void COrvantaDlg::OnBnClickedMinimize() {
    setTooltipText(QStringLiteral("Orvanta is minimized."));
    hideToTray();
}

void COrvantaDlg::Handler_ShowWindow() {
    showWindow();
}

void COrvantaDlg::showWindow() {
    setTooltipText(QStringLiteral("Orvanta is shown."));
    CSystemTray::MaximiseFromTray(this);
}

void COrvantaDlg::setTooltipText(const QString& text) {
    if (m_session.clockRadio().toneSounding()) {
        m_tooltipBehindAlarm = text;
        return;
    }
    m_tooltipFirstLine = text;
    m_tooltipShown.clear();
    showTooltip();
}

// A text set by the poller or the window goes out every time; the sleep
// timer's changes only when they change what is shown.
void COrvantaDlg::showTooltip() {
    // The second line belongs to the sleep timer.
    const QString suffix = m_session.stationPlaying().isEmpty() ? QString() : outputSuffix();
    const QString firstLine = suffix.isEmpty()
                                  ? m_tooltipFirstLine
                                  : m_tooltipFirstLine + QLatin1Char('\n') + suffix.trimmed();
    const QString tooltip = trayTooltip(firstLine, sleepText(sleepMinutesLeft()));
    if (tooltip != m_tooltipShown) {
        m_tooltipShown = tooltip;
        m_trayIcon.SetTooltipText(tooltip);
    }
}

void COrvantaDlg::showBalloon(const QString& text, const QString& title, unsigned icon,
                              unsigned timeoutSeconds) {
    m_trayIcon.ShowBalloon(text, title, icon, timeoutSeconds,
                           m_platform.logos.logoFile(m_session.requestedAddress()));
}
