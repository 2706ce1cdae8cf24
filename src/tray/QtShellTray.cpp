/*
 * Turns requests on the icon record into calls on a QSystemTrayIcon and into notifications on the
 * session bus. add() makes the icon when there is none, modify() changes only an icon that exists,
 * and remove() destroys it while the choice of protocol stays. Whether a host is present is learnt
 * from the bus watcher or, for an XEmbed tray, from a timer; both end in noteHost(), which
 * compares with the last known host and signals a loss. Balloons run asynchronously: the server's
 * capabilities are asked first, then notifications go out one at a time through a queue.
 */
#include "tray/QtShellTray.h"

#include "tray/TrayText.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QUrl>

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kNotificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

// QSystemTrayIcon has no signal for a tray that comes or goes, so an XEmbed tray is asked for at
// this interval.
constexpr int kEmbeddedPollMs = 1000;

// Gives 0 for an activation without a matching mouse event; createIcon() then emits nothing.
unsigned mouseEventOf(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Context:
            return WM_RBUTTONUP;
        case QSystemTrayIcon::DoubleClick:
            return WM_LBUTTONDBLCLK;
        case QSystemTrayIcon::Trigger:
            return WM_LBUTTONUP;
        case QSystemTrayIcon::MiddleClick:
            return WM_MBUTTONUP;
        case QSystemTrayIcon::Unknown:
            break;
    }
    return 0;
}

// Gives an empty name for NIIF_NONE and unknown flags, and sendNotification() then leaves out the
// image hint.
QString notificationIconName(unsigned flags) {
    switch (flags) {
        case NIIF_INFO:
            return QStringLiteral("dialog-information");
        case NIIF_WARNING:
            return QStringLiteral("dialog-warning");
        case NIIF_ERROR:
            return QStringLiteral("dialog-error");
        default:
            return {};
    }
}

QSystemTrayIcon::MessageIcon messageIconOf(unsigned flags) {
    switch (flags) {
        case NIIF_INFO:
            return QSystemTrayIcon::Information;
        case NIIF_WARNING:
            return QSystemTrayIcon::Warning;
        case NIIF_ERROR:
            return QSystemTrayIcon::Critical;
        default:
            return QSystemTrayIcon::NoIcon;
    }
}

}  // namespace

QtShellTray::QtShellTray(QObject* parent)
    : ShellTray(parent),
      m_watcher(kWatcherService, QDBusConnection::sessionBus(),
                QDBusServiceWatcher::WatchForOwnerChange) {
    // The watcher reports only later changes of owner, so the state at the start is asked for
    // once. Without a session bus there is no interface and the flag stays false.
    if (QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface()) {
        m_watcherOwned = bus->isServiceRegistered(kWatcherService);
    }
    connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                // An empty new owner means that the service has left the bus. The flag is set
                // before the signal, so that a slot calling host() already sees the new state.
                m_watcherOwned = !newOwner.isEmpty();
                if (m_watcherOwned) {
                    Q_EMIT hostAppeared();
                }
                noteHost();
            });

    // Screens present now send no screenAdded, so they are connected here and later ones through
    // the signal.
    for (QScreen* screen : QGuiApplication::screens()) {
        watchScreen(screen);
    }
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &QtShellTray::watchScreen);

    m_embeddedPoll.setInterval(kEmbeddedPollMs);
    connect(&m_embeddedPoll, &QTimer::timeout, this, &QtShellTray::pollEmbeddedTray);
}

QtShellTray::~QtShellTray() = default;

void QtShellTray::watchScreen(QScreen* screen) {
    connect(screen, &QScreen::availableGeometryChanged, this, &QtShellTray::workAreaChanged);
}

bool QtShellTray::hasDisplay() const {
    // The offscreen and minimal platforms can have a primary screen and still show nothing, so the
    // screen alone does not decide.
    const QString platform = QGuiApplication::platformName();
    return QGuiApplication::primaryScreen() != nullptr && platform != QLatin1String("offscreen") &&
           platform != QLatin1String("minimal");
}

bool QtShellTray::canShowBalloons() const {
    return hasDisplay() || notificationServiceExists();
}

ShellTray::Host QtShellTray::host() const {
    // Before the first icon the watcher's present state decides; afterwards the protocol fixed by
    // createIcon() does. An icon made for a StatusNotifierItem host therefore gets None when the
    // watcher leaves, even if an XEmbed tray is there.
    const bool statusNotifier = m_protocolKnown ? m_statusNotifierHost : m_watcherOwned;
    if (statusNotifier) {
        return m_watcherOwned ? Host::StatusNotifier : Host::None;
    }
    // Asking Qt before the icon exists would fix the protocol too early.
    if (!m_protocolKnown) {
        return Host::None;
    }
    return QSystemTrayIcon::isSystemTrayAvailable() ? Host::Embedded : Host::None;
}

std::optional<QRect> QtShellTray::iconGeometry() const {
    if (!m_icon) {
        return std::nullopt;
    }
    const QRect geometry = m_icon->geometry();
    // An empty rectangle means that the place is unknown, and is not passed on as a position.
    if (geometry.isEmpty()) {
        return std::nullopt;
    }
    return geometry;
}

void QtShellTray::setHostMenu(QMenu* menu) {
    // Kept even while there is no icon, so that createIcon() can hand it over later. The QPointer
    // turns null by itself when the owner destroys the menu.
    m_hostMenu = menu;
    // An XEmbed tray reports the right button only; the owner opens its menu
    // then, so Qt must not open a second one.
    if (m_icon && m_statusNotifierHost) {
        m_icon->setContextMenu(menu);
    }
}

void QtShellTray::createIcon() {
    // Runs once in the object's lifetime: remove() leaves both flags alone, so an icon made again
    // speaks the same protocol as the first.
    if (!m_protocolKnown) {
        m_protocolKnown = true;
        m_statusNotifierHost = m_watcherOwned;
    }
    m_icon = std::make_unique<QSystemTrayIcon>();
    connect(m_icon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // m_uID is read at the time of the click, so the event carries the id of the
                // latest add().
                if (const unsigned event = mouseEventOf(reason)) {
                    Q_EMIT mouseEvent(m_uID, event);
                }
            });
    if (m_statusNotifierHost) {
        m_icon->setContextMenu(m_hostMenu);
    } else {
        // The present state is noted before polling starts; otherwise the first poll would
        // announce a tray that was there all along.
        m_embeddedTray = QSystemTrayIcon::isSystemTrayAvailable();
        m_embeddedPoll.start();
    }
    // Gives noteHost() its starting point. If None were left here, the loss of this host before
    // another check would go unnoticed.
    m_lastHost = host();
}

// Needs an existing icon; both callers see to that. A field without its flag in uFlags keeps its
// value. The image is set before the visibility, since Qt needs one to show the icon.
void QtShellTray::applyFields(const NotifyIconData& data) {
    if (data.uFlags & NIF_ICON) {
        m_icon->setIcon(data.hIcon);
    }
    if (data.uFlags & NIF_TIP) {
        // A StatusNotifierItem host takes the tooltip's title as plain text already.
        m_icon->setToolTip(m_statusNotifierHost ? data.szTip : tipShownAsWritten(data.szTip));
    }
    // Visibility changes only when dwStateMask names NIS_HIDDEN too; dwState alone has no effect.
    if ((data.uFlags & NIF_STATE) && (data.dwStateMask & NIS_HIDDEN)) {
        m_icon->setVisible(!(data.dwState & NIS_HIDDEN));
    }
}

bool QtShellTray::add(const NotifyIconData& data) {
    if (!hasDisplay()) {
        return false;
    }
    if (!m_icon) {
        createIcon();
    }
    m_uID = data.uID;
    applyFields(data);
    // True only when flag, mask and state all say hidden. Such an add succeeds even without an
    // image, and the icon stays invisible until a later request shows it.
    const bool hiddenState =
        (data.uFlags & NIF_STATE) && (data.dwStateMask & NIS_HIDDEN) && (data.dwState & NIS_HIDDEN);
    if (!hiddenState) {
        // Qt shows no icon without an image, so such an add is refused.
        if (m_icon->icon().isNull()) {
            // The icon object stays after this refusal, so a later add() with an image uses it
            // again.
            return false;
        }
        m_icon->setVisible(true);
    }
    // The balloon's outcome does not change the answer, which is about the icon alone.
    if ((data.uFlags & NIF_INFO) && !data.szInfo.isEmpty()) {
        showBalloon(data);
    }
    return true;
}

// A request with only NIF_INFO needs no icon. When icon fields come along and there is no icon,
// the answer is false, but the balloon is still tried.
bool QtShellTray::modify(const NotifyIconData& data) {
    bool accepted = true;
    if (data.uFlags & (NIF_ICON | NIF_TIP | NIF_STATE)) {
        if (m_icon) {
            applyFields(data);
        } else {
            accepted = false;
        }
    }
    if ((data.uFlags & NIF_INFO) && !data.szInfo.isEmpty()) {
        // showBalloon() stands first so that an earlier refusal cannot short-circuit it away.
        accepted = showBalloon(data) && accepted;
    }
    return accepted;
}

bool QtShellTray::remove(const NotifyIconData&) {
    if (!m_icon) {
        return false;
    }
    // The poll serves only an existing icon; createIcon() starts it again for an XEmbed tray.
    m_embeddedPoll.stop();
    m_icon.reset();
    return true;
}

bool QtShellTray::notificationServiceExists() const {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus) {
        return false;
    }
    if (bus->isServiceRegistered(kNotificationsService)) {
        return true;
    }
    // A service that is not running but can be activated counts too: the bus starts it when the
    // first call reaches it.
    const QDBusReply<QStringList> activatable = bus->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kNotificationsService);
}

// True means that the balloon was handed on, not that it was seen: on the bus path the answer
// comes before the server has replied.
bool QtShellTray::showBalloon(const NotifyIconData& data) {
    if (notificationServiceExists()) {
        QDBusMessage capabilities = QDBusMessage::createMethodCall(
            kNotificationsService, kNotificationsPath, kNotificationsService,
            QStringLiteral("GetCapabilities"));
        auto* pending = new QDBusPendingCallWatcher(
            QDBusConnection::sessionBus().asyncCall(capabilities), this);
        // The lambda holds its own copy of the record, since the reply comes after this method has
        // returned. A failed reply counts as no markup, so the text then goes out unescaped.
        connect(pending, &QDBusPendingCallWatcher::finished, this,
                [this, data](QDBusPendingCallWatcher* call) {
                    call->deleteLater();
                    const QDBusPendingReply<QStringList> reply = *call;
                    const bool markup =
                        !reply.isError() && reply.value().contains(QStringLiteral("body-markup"));
                    sendNotification(data, markup);
                });
        return true;
    }
    if (m_icon && m_icon->isVisible() && QSystemTrayIcon::supportsMessages()) {
        if (!data.infoImage.isEmpty()) {
            m_icon->showMessage(data.szInfoTitle, data.szInfo, QIcon(data.infoImage),
                                static_cast<int>(data.uTimeout));
        } else {
            m_icon->showMessage(data.szInfoTitle, data.szInfo, messageIconOf(data.dwInfoFlags),
                                static_cast<int>(data.uTimeout));
        }
        return true;
    }
    return false;
}

void QtShellTray::sendNotification(const NotifyIconData& data, bool bodyMarkup) {
    // Until the server has answered with the id of the last notification, a
    // new one waits, so that it replaces the last instead of standing beside it.
    if (m_notificationPending) {
        // The markup answer is kept with the record, so a waiting notification needs no second
        // query.
        m_waitingNotifications.push_back({data, bodyMarkup});
        return;
    }
    m_notificationPending = true;

    // Texts come from stream metadata; a server reading markup must show them as written.
    const QString body = bodyMarkup ? data.szInfo.toHtmlEscaped() : data.szInfo;
    // A timeout of 0 becomes -1, which leaves the duration to the server; a 0 sent as it is would
    // mean that the notification never expires.
    const int timeout = data.uTimeout > 0 ? static_cast<int>(data.uTimeout) : -1;
    const QString application = QGuiApplication::desktopFileName();
    QVariantMap hints;
    if (!application.isEmpty()) {
        hints.insert(QStringLiteral("desktop-entry"), application);
    }
    // An image file wins over the icon of dwInfoFlags. Both use the same hint, the file as a URL
    // and the icon by its theme name.
    if (!data.infoImage.isEmpty()) {
        hints.insert(QStringLiteral("image-path"),
                     QUrl::fromLocalFile(data.infoImage).toString(QUrl::FullyEncoded));
    } else if (const QString image = notificationIconName(data.dwInfoFlags); !image.isEmpty()) {
        hints.insert(QStringLiteral("image-path"), image);
    }
    QDBusMessage notify = QDBusMessage::createMethodCall(
        kNotificationsService, kNotificationsPath, kNotificationsService, QStringLiteral("Notify"));
    // The second argument is the id to replace, and 0 asks for a new notification. If the server
    // answers the first call with 7, the next call carries 7 and takes its place.
    notify << QGuiApplication::applicationDisplayName() << m_lastNotification << application
           << data.szInfoTitle << body << QStringList() << hints << timeout;
    auto* pending =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(notify), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<unsigned> reply = *call;
                // After an error the old id stays, so the next notification still replaces the
                // last one that was accepted.
                if (!reply.isError()) {
                    m_lastNotification = reply.value();
                }
                // Cleared before the next one is sent, or sendNotification() would put it back in
                // the queue. The front entry is copied because pop_front() destroys it.
                m_notificationPending = false;
                if (!m_waitingNotifications.empty()) {
                    const WaitingNotification next = m_waitingNotifications.front();
                    m_waitingNotifications.pop_front();
                    sendNotification(next.data, next.bodyMarkup);
                }
            });
}

void QtShellTray::pollEmbeddedTray() {
    const bool present = QSystemTrayIcon::isSystemTrayAvailable();
    // Only the step from absent to present is announced; a tray that was there at the last poll
    // causes no signal.
    if (present && !m_embeddedTray) {
        m_embeddedTray = true;
        Q_EMIT hostAppeared();
    }
    m_embeddedTray = present;
    noteHost();
}

void QtShellTray::noteHost() {
    const Host now = host();
    if (now == Host::None && m_lastHost != Host::None) {
        // Stored before the signal, so a slot that leads back here finds None and the loss is not
        // reported twice.
        m_lastHost = now;
        Q_EMIT hostGone();
        return;
    }
    m_lastHost = now;
}
