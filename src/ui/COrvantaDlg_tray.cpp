// The main window's tray icon: creating it, hiding to it and coming back.
#include "ui/COrvantaDlg.h"
#include "ui/Resources.h"

#include <QApplication>
#include <QMenu>
#include <QStyle>

namespace {
constexpr unsigned kTrayCallbackMessage = 0x800A;
constexpr unsigned kBalloonTimeoutSeconds = 10;
}  // namespace

void COrvantaDlg::createTrayIcon() {
    m_trayIcon.setMenuFactory([this](int id) {
        std::unique_ptr<QMenu> menu = res::loadMenu(id);
        if (menu) {
            menu->addSeparator();
            addRecordAction(*menu);
        }
        return menu;
    });
    m_trayIcon.setCommandSink([this](int id) { postCommand(id); });
    // A window hidden to an icon that is gone could never be brought back.
    connect(&m_trayIcon, &CSystemTray::iconLost, this, [this] {
        m_tuner.gate().runWhenIdle([this] {
            if (m_running && isHidden()) {
                showWindow();
            }
        });
    });

    m_trayIcon.Create(kTrayCallbackMessage, QStringLiteral("Orvanta is ready."),
                      QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation),
                      static_cast<unsigned>(res::IDR_TRAYMENU), false, std::nullopt, std::nullopt,
                      NIIF_NONE, kBalloonTimeoutSeconds);
    m_trayIcon.SetIcon(res::icon(res::IDI_TRAYICON));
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
    m_trayIcon.SetTooltipText(QStringLiteral("Orvanta is minimized."));
    hideToTray();
}

void COrvantaDlg::Handler_ShowWindow() {
    showWindow();
}

void COrvantaDlg::showWindow() {
    m_trayIcon.SetTooltipText(QStringLiteral("Orvanta is shown."));
    CSystemTray::MaximiseFromTray(this);
}

void COrvantaDlg::setTooltipText(const QString& text) {
    m_trayIcon.SetTooltipText(text);
}

void COrvantaDlg::showBalloon(const QString& text, const QString& title, unsigned icon,
                              unsigned timeoutSeconds) {
    m_trayIcon.ShowBalloon(text, title, icon, timeoutSeconds);
}
