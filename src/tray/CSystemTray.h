#pragma once

#include "tray/ShellTray.h"

#include <QIcon>
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QWidget;

// The program's one icon in the notification area. It keeps the record the
// shell gets with every request and the flags saying whether the icon is
// shown, out of the tray or waiting to be added again, and turns the icon's
// mouse events into the popup menu and the default command of the window that
// owns it. It knows nothing of what the program does: the menu comes from a
// factory and chosen commands go to a sink, both handed in by the owner.
//
// Invariant: while m_bHidden is true, icon and tooltip changes stay in the
// record and reach the shell with the next add; balloons always go out.
// User-interface thread only.
class CSystemTray : public QObject {
    Q_OBJECT
public:
    // The popup of a menu resource, or null when there is none.
    using MenuFactory = std::function<std::unique_ptr<QMenu>(int id)>;
    // Posts a command id to the owning window.
    using CommandSink = std::function<void(int id)>;

    static constexpr unsigned SPI_SETWORKAREA = 0x2F;

    explicit CSystemTray(ShellTray& shell, QObject* parent = nullptr);
    ~CSystemTray() override;

    void setMenuFactory(MenuFactory factory);
    void setCommandSink(CommandSink sink);

    bool Create(unsigned uCallbackMessage, const QString& szTip, const QIcon& icon, unsigned uID,
                bool bHidden, const std::optional<QString>& szBalloonTip = std::nullopt,
                const std::optional<QString>& szBalloonTitle = std::nullopt,
                unsigned dwBalloonIcon = NIIF_NONE, unsigned uBalloonTimeout = 10);
    bool RemoveIcon();
    bool SetIcon(const QIcon& icon);
    bool SetTooltipText(const QString& pszTooltipText);
    bool ShowBalloon(const QString& szText, const QString& szTitle, unsigned dwIcon,
                     unsigned uTimeout, const QString& image = QString());
    // Builds the menu again, for a host that shows it itself, after what the
    // menu factory makes has changed.
    void refreshMenu();

    long OnTrayNotification(unsigned uID, unsigned lEvent);
    long OnTaskbarCreated();
    void OnSettingChange(unsigned uFlags);

    QRect GetTrayWndRect() const;
    static bool RemoveTaskbarIcon(QWidget* pWnd);
    static void MaximiseFromTray(QWidget* pWnd);

    // The icon is on screen, so a window hidden to it can be brought back.
    bool isIconShown() const;

    bool enabled() const { return m_bEnabled; }
    bool hidden() const { return m_bHidden; }
    bool removed() const { return m_bRemoved; }
    bool addPending() const { return m_bAddPending; }
    bool balloonsSupported() const { return m_bBalloonsSupported; }
    const NotifyIconData& iconData() const { return m_iconData; }
    // The popup menu while it is open, else null.
    QMenu* openMenu() const { return m_openMenu.get(); }

Q_SIGNALS:
    // The tray host went away: nothing on screen shows the icon any more.
    void iconLost();

private:
    void Initialise();
    std::unique_ptr<QMenu> loadPopup();
    bool sendAdd();
    void updateHostMenu();

    ShellTray& m_shell;
    NotifyIconData m_iconData;
    bool m_bEnabled = false;
    bool m_bHidden = true;
    bool m_bRemoved = true;
    bool m_bAddPending = false;
    bool m_bBalloonsSupported = false;
    unsigned m_uDefaultItem = 0;
    bool m_bDefaultItemByPos = true;
    unsigned m_uAddFlags = 0;
    unsigned m_nMaxTooltipLength = 128;

    MenuFactory m_menuFactory;
    CommandSink m_commandSink;
    std::unique_ptr<QMenu> m_openMenu;
    std::unique_ptr<QMenu> m_hostMenu;
};
