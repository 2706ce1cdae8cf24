/*
 * Drives one tray icon through ShellTray. m_iconData is the shared record: calls fill in a part,
 * name that part in uFlags and hand the record over. Create comes first; until it finds a display,
 * the icon and tooltip setters answer false. The flags it used are kept, so that sendAdd can add
 * an icon that is not hidden again when a host appears or the work area changes. Mouse events come
 * back through OnTrayNotification, which opens a menu from the factory or sends a command id to
 * the sink.
 */
#include "tray/CSystemTray.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QWidget>

namespace {

// Cuts text to at most limit UTF-16 units without splitting a surrogate pair,
// which would reach the desktop as a replacement character.
QString cut(const QString& text, qsizetype limit) {
    if (text.size() <= limit) {
        return text;
    }
    // A high surrogate in the last kept place has its partner beyond the cut, so both go: a pair
    // at units 126 and 127 with limit 127 leaves 126 units.
    if (limit > 0 && text.at(limit - 1).isHighSurrogate()) {
        --limit;
    }
    return text.left(limit);
}

constexpr qsizetype kMaxInfoLength = 255;
constexpr qsizetype kMaxInfoTitleLength = 63;

}  // namespace

CSystemTray::CSystemTray(ShellTray& shell, QObject* parent) : QObject(parent), m_shell(shell) {
    Initialise();
    connect(&m_shell, &ShellTray::hostAppeared, this, [this] { OnTaskbarCreated(); });
    connect(&m_shell, &ShellTray::hostGone, this, &CSystemTray::iconLost);
    connect(&m_shell, &ShellTray::workAreaChanged, this,
            [this] { OnSettingChange(SPI_SETWORKAREA); });
    connect(&m_shell, &ShellTray::mouseEvent, this,
            [this](unsigned uID, unsigned lEvent) { OnTrayNotification(uID, lEvent); });
}

CSystemTray::~CSystemTray() {
    RemoveIcon();
    // The shell was handed a plain pointer to the menu m_hostMenu owns, so it must let go before
    // the members are destroyed.
    m_shell.setHostMenu(nullptr);
}

// Starts as not enabled and removed, so RemoveIcon before Create succeeds without calling the
// shell. The default item is the menu's first action.
void CSystemTray::Initialise() {
    m_iconData = {};
    m_bEnabled = false;
    m_bHidden = true;
    m_bRemoved = true;
    m_bAddPending = false;
    m_uDefaultItem = 0;
    m_bDefaultItemByPos = true;
    m_uAddFlags = 0;
    m_bBalloonsSupported = m_shell.canShowBalloons();
}

// The host's menu is built in Create, so a factory set after that reaches the host only through
// refreshMenu().
void CSystemTray::setMenuFactory(MenuFactory factory) {
    m_menuFactory = std::move(factory);
}

void CSystemTray::setCommandSink(CommandSink sink) {
    m_commandSink = std::move(sink);
}

bool CSystemTray::Create(unsigned uCallbackMessage, const QString& szTip, const QIcon& icon,
                         unsigned uID, bool bHidden, const std::optional<QString>& szBalloonTip,
                         const std::optional<QString>& szBalloonTitle, unsigned dwBalloonIcon,
                         unsigned uBalloonTimeout) {
    m_bEnabled = m_shell.hasDisplay();
    if (!m_bEnabled) {
        return false;
    }
    m_nMaxTooltipLength = 128;

    m_iconData.uID = uID;
    m_iconData.uCallbackMessage = uCallbackMessage;
    m_iconData.hIcon = icon;
    m_iconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    // The limit leaves one unit of the length unused: at most 127 of 128.
    m_iconData.szTip = cut(szTip, m_nMaxTooltipLength - 1);

    const bool withBalloon = m_bBalloonsSupported && szBalloonTip.has_value();
    if (withBalloon) {
        m_iconData.uFlags |= NIF_INFO;
        m_iconData.szInfo = cut(*szBalloonTip, kMaxInfoLength);
        m_iconData.szInfoTitle = cut(szBalloonTitle.value_or(QString()), kMaxInfoTitleLength);
        m_iconData.uTimeout = uBalloonTimeout * 1000;
        m_iconData.dwInfoFlags = dwBalloonIcon;
    }

    m_bHidden = bHidden;
    if (m_bBalloonsSupported && bHidden) {
        m_iconData.uFlags = NIF_STATE;
        m_iconData.dwState = NIS_HIDDEN;
        m_iconData.dwStateMask = NIS_HIDDEN;
    }
    // The setters overwrite uFlags, so the flags of the first add are kept for sendAdd.
    m_uAddFlags = m_iconData.uFlags;
    // Needs uID, which loadPopup passes to the factory, and comes before the add so that the menu
    // is in place when the icon appears.
    updateHostMenu();

    bool result = true;
    if (!bHidden || m_bBalloonsSupported) {
        result = m_shell.add(m_iconData);
        m_bHidden = m_bRemoved = m_bAddPending = !result;
    }
    if (withBalloon) {
        // The saved flags may include NIF_INFO; with the text gone, a later sendAdd does not
        // repeat the balloon.
        m_iconData.szInfo.clear();
    }
    return result;
}

// True when there is nothing to remove. If the shell refuses, the flags stay as they are and a
// later call tries again.
bool CSystemTray::RemoveIcon() {
    m_bAddPending = false;
    if (!m_bEnabled || m_bRemoved) {
        return true;
    }
    m_iconData.uFlags = 0;
    if (m_shell.remove(m_iconData)) {
        m_bHidden = true;
        m_bRemoved = true;
    }
    return m_bRemoved;
}

bool CSystemTray::SetIcon(const QIcon& icon) {
    if (icon.isNull() || !m_bEnabled) {
        return false;
    }
    m_iconData.uFlags = NIF_ICON;
    m_iconData.hIcon = icon;
    // While hidden, only the record changes and that counts as success. The icon stays in the
    // record, so a later add carries the latest one.
    return m_bHidden || m_shell.modify(m_iconData);
}

bool CSystemTray::SetTooltipText(const QString& pszTooltipText) {
    if (!m_bEnabled) {
        return false;
    }
    m_iconData.uFlags = NIF_TIP;
    m_iconData.szTip = cut(pszTooltipText, m_nMaxTooltipLength - 1);
    return m_bHidden || m_shell.modify(m_iconData);
}

bool CSystemTray::ShowBalloon(const QString& szText, const QString& szTitle, unsigned dwIcon,
                              unsigned uTimeout, const QString& image) {
    if (!m_bBalloonsSupported) {
        return false;
    }
    m_iconData.uFlags = NIF_INFO;
    m_iconData.szInfo = cut(szText, kMaxInfoLength);
    m_iconData.szInfoTitle = cut(szTitle, kMaxInfoTitleLength);
    m_iconData.dwInfoFlags = dwIcon;
    // Seconds become milliseconds: 10 is passed on as 10000.
    m_iconData.uTimeout = uTimeout * 1000;
    m_iconData.infoImage = image;
    const bool result = m_shell.modify(m_iconData);
    // Text and image belong to this one balloon and must not go out with the next use of the
    // record.
    m_iconData.szInfo.clear();
    m_iconData.infoImage.clear();
    return result;
}

// Builds a new menu on each call and gives it to the caller to own; null without a factory or when
// the factory returns none.
std::unique_ptr<QMenu> CSystemTray::loadPopup() {
    if (!m_menuFactory) {
        return nullptr;
    }
    std::unique_ptr<QMenu> menu = m_menuFactory(static_cast<int>(m_iconData.uID & 0xFFFF));
    if (!menu) {
        return nullptr;
    }
    const QList<QAction*> actions = menu->actions();
    if (m_bDefaultItemByPos && m_uDefaultItem < static_cast<unsigned>(actions.size())) {
        QAction* item = actions.at(static_cast<qsizetype>(m_uDefaultItem));
        menu->setDefaultAction(item);
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
    }
    // The sink is looked up when an action fires, so one set after the menu was built still gets
    // the command, whose id is the action's data.
    connect(menu.get(), &QMenu::triggered, this, [this](QAction* action) {
        if (m_commandSink) {
            m_commandSink(action->data().toInt());
        }
    });
    return menu;
}

void CSystemTray::updateHostMenu() {
    // The host lets go of the old menu before it is deleted.
    std::unique_ptr<QMenu> fresh = loadPopup();
    m_shell.setHostMenu(fresh.get());
    m_hostMenu = std::move(fresh);
}

void CSystemTray::refreshMenu() {
    // Before a successful Create there is no icon for the menu to belong to; Create builds the
    // first menu itself.
    if (m_bEnabled) {
        updateHostMenu();
    }
}

// Answers 0 for another icon's event, without a sink, or when the menu or default item needed is
// absent; otherwise 1, even for events that do nothing.
long CSystemTray::OnTrayNotification(unsigned uID, unsigned lEvent) {
    if (uID != m_iconData.uID || !m_commandSink) {
        return 0;
    }
    unsigned event = lEvent & 0xFFFF;
    // Such a host has no double click; its activation is what users click to
    // bring the window back.
    if (event == WM_LBUTTONUP && m_shell.host() == ShellTray::Host::StatusNotifier) {
        event = WM_LBUTTONDBLCLK;
    }

    if (event == WM_RBUTTONUP) {
        std::unique_ptr<QMenu> menu = loadPopup();
        if (!menu) {
            return 0;
        }
        const QPoint at = QCursor::pos();
        // A popup closes itself; it is let go once hidden, after its command.
        connect(menu.get(), &QMenu::aboutToHide, this, [this, popup = menu.get()] {
            // A second right click replaces m_openMenu and deletes the first popup. Should that
            // one hide while being deleted, the pointers differ and the new menu is kept.
            if (m_openMenu.get() == popup) {
                m_openMenu.release()->deleteLater();
            }
        });
        m_openMenu = std::move(menu);
        m_openMenu->popup(at);
        return 1;
    }

    if (event == WM_LBUTTONDBLCLK) {
        // The default item is a command id or a position. A position needs a menu built to look up
        // the id: 0 gives the first action's data.
        int id = static_cast<int>(m_uDefaultItem);
        if (m_bDefaultItemByPos) {
            const std::unique_ptr<QMenu> menu = loadPopup();
            if (!menu) {
                return 0;
            }
            const QList<QAction*> actions = menu->actions();
            if (m_uDefaultItem >= static_cast<unsigned>(actions.size())) {
                return 0;
            }
            id = actions.at(static_cast<qsizetype>(m_uDefaultItem))->data().toInt();
        }
        m_commandSink(id);
        return 1;
    }
    return 1;
}

// A new host does not know the icon, so it is added again; a hidden one is only marked as pending.
long CSystemTray::OnTaskbarCreated() {
    m_bAddPending = true;
    if (!m_bHidden) {
        sendAdd();
    }
    return 0;
}

void CSystemTray::OnSettingChange(unsigned uFlags) {
    if (uFlags != SPI_SETWORKAREA) {
        return;
    }
    m_bAddPending = !m_bHidden;
    if (!m_bHidden) {
        sendAdd();
    }
}

bool CSystemTray::sendAdd() {
    // uFlags still names the last part changed, say NIF_TIP, and the host would then be told of
    // the tooltip alone.
    m_iconData.uFlags = m_uAddFlags;
    const bool accepted = m_shell.add(m_iconData);
    // A refused add leaves the icon hidden, so isIconShown() answers false.
    m_bHidden = m_bAddPending = !accepted;
    return accepted;
}

bool CSystemTray::isIconShown() const {
    // The host is asked each time because losing it changes none of the flags; hostGone is only
    // passed on as iconLost.
    return m_bEnabled && !m_bHidden && !m_bRemoved && m_shell.host() != ShellTray::Host::None;
}

QRect CSystemTray::GetTrayWndRect() const {
    if (const std::optional<QRect> icon = m_shell.iconGeometry(); icon && !icon->isEmpty()) {
        return *icon;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return {};
    }
    const QRect work = screen->availableGeometry();
    // Without a known icon position this takes the bottom right corner of the work area: 1920 by
    // 1040 at the origin gives x 1770 and y 1010.
    return {work.x() + work.width() - 150, work.y() + work.height() - 30, 150, 30};
}

bool CSystemTray::RemoveTaskbarIcon(QWidget* pWnd) {
    if (!pWnd) {
        return false;
    }
    // Hiding the window is what takes its taskbar entry away.
    pWnd->hide();
    return true;
}

void CSystemTray::MaximiseFromTray(QWidget* pWnd) {
    if (!pWnd) {
        return;
    }
    // Only the minimized bit is cleared, so a maximized window comes back maximized; doing it
    // before show() keeps the window from appearing minimized.
    pWnd->setWindowState(pWnd->windowState() & ~Qt::WindowMinimized);
    pWnd->show();
    // Showing a window that is already visible does not bring it forward, hence the raise and the
    // activation.
    pWnd->raise();
    pWnd->activateWindow();
}
