#pragma once

#include "tray/ShellTray.h"

#include <QDBusServiceWatcher>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <deque>
#include <memory>

class QScreen;

// The notification area of a Linux desktop: the icon is a QSystemTrayIcon,
// shown by a StatusNotifierItem host or an XEmbed tray, and balloons go to the
// desktop's notification service on the session bus, which shows them whether
// or not any icon is on screen. Only without such a service does a balloon
// fall back to the icon's own message bubble. Each notification replaces the
// one before it and names the program's desktop entry and icon.
//
// Which protocol the icon speaks is fixed when the icon is first created, as
// Qt fixes it then. User-interface thread only.
class QtShellTray : public ShellTray {
    Q_OBJECT
public:
    explicit QtShellTray(QObject* parent = nullptr);
    ~QtShellTray() override;

    bool add(const NotifyIconData& data) override;
    bool modify(const NotifyIconData& data) override;
    bool remove(const NotifyIconData& data) override;
    bool hasDisplay() const override;
    bool canShowBalloons() const override;
    Host host() const override;
    std::optional<QRect> iconGeometry() const override;
    void setHostMenu(QMenu* menu) override;

private:
    void createIcon();
    void applyFields(const NotifyIconData& data);
    bool showBalloon(const NotifyIconData& data);
    bool notificationServiceExists() const;
    void sendNotification(const NotifyIconData& data, bool bodyMarkup);
    void watchScreen(QScreen* screen);
    void pollEmbeddedTray();
    void noteHost();

    std::unique_ptr<QSystemTrayIcon> m_icon;
    unsigned m_uID = 0;
    QPointer<QMenu> m_hostMenu;
    bool m_statusNotifierHost = false;
    bool m_protocolKnown = false;
    bool m_watcherOwned = false;
    bool m_embeddedTray = false;
    Host m_lastHost = Host::None;
    QDBusServiceWatcher m_watcher;
    QTimer m_embeddedPoll;
    struct WaitingNotification {
        NotifyIconData data;
        bool bodyMarkup;
    };
    unsigned m_lastNotification = 0;
    bool m_notificationPending = false;
    std::deque<WaitingNotification> m_waitingNotifications;
};
