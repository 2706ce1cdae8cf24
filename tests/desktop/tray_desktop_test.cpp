/*
 * Runs the Orvanta binary in a desktop session of the test's own and checks its tray icon over two
 * protocols: StatusNotifierItem on D-Bus, and XEmbed in a trayer panel. The fixture serves a tone
 * station on loopback, writes the settings files, starts the program and keeps the main window's X
 * id, which later clicks and visibility checks depend on. For D-Bus, the test plays the watcher
 * and the host itself, decoding the tooltip and the menu from raw arguments. Both tests bring up
 * their tray before they start the program, then minimize the window and bring it back through the
 * icon.
 */
#include "support/DesktopSession.h"
#include "support/LoopbackHttpServer.h"
#include "support/QtPrinters.h"
#include "support/ToneStation.h"
#include "ui/Resources.h"

#include <gtest/gtest.h>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>

#include <optional>

namespace {

// One minute, as an upper limit for waits on a condition; the direct D-Bus calls below have 5000
// ms instead.
constexpr int kWaitMs = 60000;
const QString kArtist = QStringLiteral("Tray Test Artist");
// The ampersand matters: the tooltip must carry it as it is, while a notification body with markup
// must carry it escaped.
const QString kTitle = QStringLiteral("Rock & Roll Tone");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");

}  // namespace

// The StatusNotifierWatcher a desktop panel runs: items register with it and
// hosts find them through it. This one also counts itself as a host.
class TestStatusNotifierWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    QStringList items() const { return m_items; }
    // True from the start, because the test reads the item itself, as a host would, without
    // registering as one.
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public Q_SLOTS:
    // Works only when called over D-Bus, since message() belongs to the call being handled. An
    // item at :1.7 that passes "/StatusNotifierItem" is stored as ":1.7"; one that passes its own
    // service name is stored under that name.
    void RegisterStatusNotifierItem(const QString& service) {
        // An item may name its object path alone; the sender is then its service.
        m_items << (service.startsWith(QLatin1Char('/')) ? message().service() : service);
        // Listeners get the entry just stored, so they see a service name even when the caller
        // passed a path.
        Q_EMIT StatusNotifierItemRegistered(m_items.back());
    }
    // Accepted without effect, as hostRegistered() is already true; a host that calls it gets a
    // normal reply and not an unknown method error.
    void RegisterStatusNotifierHost(const QString&) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList m_items;
};

namespace {

// GoogleTest builds a new fixture for each test, so the session, the server and the start count
// are not shared. The session is declared first and therefore destroyed last. The window id stays
// empty until startOrvanta() finds the window, which is why the tests assert on it before using
// it.
class TrayDesktopTest : public ::testing::Test {
protected:
    DesktopSession session;
    LoopbackHttpServer http;
    QString dialog;  // the main window's X id

    // An empty error text means the session came up. A fatal failure here keeps the test body from
    // running.
    void SetUp() override { ASSERT_EQ(session.error(), QString()); }

    // Starts Orvanta in the working directory with one station, playing it
    // from the start when asked to; waits for its main window.
    QProcess& startOrvanta(bool playing) {
        // An empty string means success. EXPECT is used throughout this method because it returns
        // a reference, and the ASSERT macros need a function returning void.
        EXPECT_EQ(
            serveToneStation(http, QDir::current().absoluteFilePath(QStringLiteral("tone.ogg")),
                             120, kArtist, kTitle, "/stream.ogg", "/station.pls"),
            QString());
        // The station is a name line followed by its address line, both ended by CRLF.
        writeFile(QStringLiteral("Stations.settings"),
                  "Tray Test FM\r\n" + http.url("/station.pls").toUtf8() + "\r\n");
        // Just the second line depends on the argument. Starting from a QByteArray makes the +
        // signs join text; two plain character pointers could not be added.
        writeFile(QStringLiteral("Settings.settings"),
                  QByteArray("0\r\n") + (playing ? "Playing" : "Stopped") +
                      "\r\nShowBaloons\r\nStart Normally\r\nNot Extended Stop\r\nTime Only\r\n");

        // A runtime directory of its own: this copy must not meet an earlier one.
        const QString runtime =
            QDir::current().absoluteFilePath(QStringLiteral("run-%1").arg(++m_starts));
        QDir().mkpath(runtime);
        // The XDG rules want the runtime directory open to its owner alone, mode 0700, and these
        // three flags give exactly that.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        // The working directory is the one the two settings files were just written to, so they
        // have to exist before this call.
        QProcess& orvanta =
            session.start(QStringLiteral(ORVANTA_BINARY), {}, QDir::currentPath(), extra);

        // The application's own windows share its name; the main window is the big one.
        EXPECT_TRUE(session.waitFor(
            [&] {
                // A listed window may have no geometry by the time it is asked for, hence the
                // optional. A window that is too narrow or not yet viewable is passed over and
                // looked at again on the next poll. The id is stored only when all the conditions
                // hold, so it stays empty after a timeout.
                for (const QString& window : session.windowsNamed(kMainWindowTitle)) {
                    const std::optional<QRect> rect = session.geometry(window);
                    if (rect && rect->width() > 200 && session.isViewable(window)) {
                        dialog = window;
                        return true;
                    }
                }
                return false;
            },
            kWaitMs))
            << "no main window";
        return orvanta;
    }

    // Clicks the window's "Minimize" button, found through the dialog template.
    void clickMinimize() {
        // A failed ASSERT leaves this helper but not the calling test; the caller then notices
        // that the window did not hide.
        const std::optional<QRect> window = session.geometry(dialog);
        ASSERT_TRUE(window.has_value());
        const DialogSpec& mainTemplate = res::dialog(res::IDD_ORVANTA_DIALOG);
        QRect button;
        for (const ControlSpec& control : mainTemplate.controls) {
            if (control.id == res::IDC_MINIMIZE) {
                button = control.rect;
            }
        }
        const QPoint centre = button.center();
        // Scales from template units to pixels, multiplying first so that integer division loses
        // little. With a template 300 wide, a window 600 wide and a button centre at 250, the
        // click lands 250 * 600 / 300 = 500 pixels from the window's left edge.
        session.click({window->x() + centre.x() * window->width() / mainTemplate.size.width(),
                       window->y() + centre.y() * window->height() / mainTemplate.size.height()});
    }

    // A relative name lands in the test's current directory, the same one startOrvanta() gives the
    // program. The file is closed, and so flushed, when the QFile goes out of scope.
    static void writeFile(const QString& name, const QByteArray& bytes) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

private:
    // Raised before use, so the first start in a test gets run-1 and a second one would get run-2.
    int m_starts = 0;
};

// The tooltip of a StatusNotifierItem: icon name, pixmaps, title, text.
std::optional<QString> toolTipOf(QDBusConnection bus, const QString& service) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kItemInterface << QStringLiteral("ToolTip");
    // Get wraps the property in a variant. An error or no answer within five seconds becomes
    // nullopt, which a polling caller takes as "not yet".
    const QDBusReply<QDBusVariant> reply = bus.call(get, QDBus::Block, 5000);
    if (!reply.isValid()) {
        return std::nullopt;
    }
    // The property is a structure without a registered Qt type, so it is taken apart by hand in
    // its wire order. The argument must be const: the const overloads of beginStructure() and
    // beginArray() read, the others write.
    const QDBusArgument argument = reply.value().variant().value<QDBusArgument>();
    QString iconName;
    QString title;
    QString text;
    argument.beginStructure();
    argument >> iconName;
    argument.beginArray();
    // The pixmaps are read and dropped. Reading is strictly sequential, so title and text can be
    // reached only after the whole array is consumed.
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray pixels;
        argument.beginStructure();
        argument >> width >> height >> pixels;
        argument.endStructure();
    }
    argument.endArray();
    argument >> title >> text;
    argument.endStructure();
    // Joined without a separator, so a comparison holds whether the program puts its words in the
    // title or in the text.
    return title + text;
}

// One entry of a menu as the tray host reads it over com.canonical.dbusmenu.
struct HostMenuItem {
    QString label;  // empty for a separator
    bool checked = false;
    QList<HostMenuItem> children;
};

// A node is an id, a property map and an array of children, each child being a variant around
// another such node. The recursion therefore ends at entries with an empty array, and the children
// keep the order in which they were sent.
HostMenuItem readLayout(const QDBusArgument& argument) {
    HostMenuItem item;
    int id = 0;
    QVariantMap properties;
    argument.beginStructure();
    argument >> id >> properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        item.children.append(readLayout(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    // dbusmenu leaves out properties that have their default value, so a missing "visible" means
    // shown. A hidden entry keeps its place in the list but with an empty label, just like a
    // separator.
    if (properties.value(QStringLiteral("visible"), true).toBool()) {
        item.label = properties.value(QStringLiteral("label")).toString();
        // 1 is ticked and 0 is not; a missing property converts to 0 and so counts as not ticked.
        item.checked = properties.value(QStringLiteral("toggle-state")).toInt() == 1;
    }
    return item;
}

// The item's menu as its host reads it, or nothing when it cannot be read.
std::optional<HostMenuItem> hostMenuOf(QDBusConnection bus, const QString& service) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kItemInterface << QStringLiteral("Menu");
    // The menu is reached in two steps: this property gives its object path, and GetLayout is then
    // called on that path of the same service.
    const QDBusReply<QDBusVariant> path = bus.call(get, QDBus::Block, 5000);
    if (!path.isValid()) {
        return std::nullopt;
    }
    QDBusMessage layout = QDBusMessage::createMethodCall(
        service, path.value().variant().value<QDBusObjectPath>().path(),
        QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
    // Parent 0 is the root, depth -1 asks for the whole tree, and an empty name list asks for all
    // properties.
    layout << 0 << -1 << QStringList();
    const QDBusMessage reply = bus.call(layout, QDBus::Block, 5000);
    // GetLayout answers with a revision number and then the layout, so a usable reply has at least
    // two arguments and the tree is at index 1. An error arrives as a different message type.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
        return std::nullopt;
    }
    return readLayout(reply.arguments().at(1).value<QDBusArgument>());
}

// The watcher, the notification daemon and the monitor are all ready before the program starts, so
// neither its registration nor its first notification can slip by.
TEST_F(TrayDesktopTest, StatusNotifierHostShowsTheIconFollowingTheMusic) {
    QDBusConnection bus = session.bus();
    TestStatusNotifierWatcher watcher;
    // The object is exported before the service name is taken, so a client that sees the name also
    // finds the object behind it.
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                   QDBusConnection::ExportAllSlots |
                                       QDBusConnection::ExportAllSignals |
                                       QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));

    session.start(QStringLiteral("dunst"), {});
    ASSERT_TRUE(session.waitFor(
        [&] {
            // Owning this name is the sign that dunst can receive notifications; a running process
            // alone would not show it.
            return bus.interface()->isServiceRegistered(
                QStringLiteral("org.freedesktop.Notifications"));
        },
        kWaitMs))
        << "dunst did not take the notification service";
    // dbus-monitor drops its bus names once it listens; only then is nothing missed.
    QProcess& monitor = session.start(
        QStringLiteral("dbus-monitor"),
        {QStringLiteral("--address"), session.busAddress(),
         QStringLiteral("type='method_call',interface='org.freedesktop.Notifications',"
                        "member='Notify'")});
    ASSERT_TRUE(session.waitFor(
        [&] { return DesktopSession::output(monitor).contains(QLatin1String("NameLost")); },
        kWaitMs));

    startOrvanta(true);
    // startOrvanta() records a missing window without stopping the test, so it is stopped here.
    ASSERT_FALSE(dialog.isEmpty());
    ASSERT_TRUE(session.waitFor([&] { return !watcher.items().isEmpty(); }, kWaitMs))
        << "the icon never registered";
    // The newest registration; the tooltip, menu and Activate calls below all go to this service.
    const QString item = watcher.items().back();

    const QString playing =
        QStringLiteral("Tray Test FM \u2014 ") + kArtist + QStringLiteral(" - ") + kTitle;
    // Polled, because the artist and title are known only once the stream plays. An empty optional
    // does not equal a string, so a failed read simply leads to another try.
    ASSERT_TRUE(session.waitFor([&] { return toolTipOf(bus, item) == playing; }, kWaitMs))
        << "tooltip: " << toolTipOf(bus, item).value_or(QStringLiteral("(none)")).toStdString();

    // The text's items, then the stations (the one playing ticked), the
    // outputs, the sleep timer, Record and Quit.
    const std::optional<HostMenuItem> menu = hostMenuOf(bus, item);
    ASSERT_TRUE(menu.has_value()) << "the host could not read the menu";
    QStringList labels;
    for (const HostMenuItem& entry : menu->children) {
        labels << entry.label;
    }
    // An underscore marks the access key of an entry, and an empty string stands for a separator.
    // Only the top level is compared here, so the contents of "Stations" are checked separately.
    EXPECT_EQ(labels,
              QStringList({QStringLiteral("_Show window"), QString(), QStringLiteral("_Play"),
                           QStringLiteral("_Stop"), QStringLiteral("_Next station"),
                           QStringLiteral("P_revious station"), QString(),
                           QStringLiteral("Orvanta 1.0, free internet radio"), QString(),
                           QStringLiteral("Stations"), QStringLiteral("Output"),
                           QStringLiteral("Sleep timer..."), QStringLiteral("Record"), QString(),
                           QStringLiteral("Quit")}));
    // The comparison above does not stop the test, so the size is checked before indexing.
    // Counting from 0 with separators included, "Stations" is entry 9 of the 15.
    if (menu->children.size() == 15) {
        const QList<HostMenuItem>& stations = menu->children.at(9).children;
        ASSERT_EQ(stations.size(), 1);
        EXPECT_EQ(stations.front().label, QStringLiteral("Tray Test FM"));
        EXPECT_TRUE(stations.front().checked);
    }

    // The daemon reads markup, so the title's ampersand must arrive escaped.
    const QDBusReply<QStringList> capabilities =
        bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                QStringLiteral("/org/freedesktop/Notifications"),
                                                QStringLiteral("org.freedesktop.Notifications"),
                                                QStringLiteral("GetCapabilities")),
                 QDBus::Block, 5000);
    ASSERT_TRUE(capabilities.isValid());
    // A daemon without this capability shows the body as plain text, where an escaped ampersand
    // would appear as literal characters.
    const bool markup = capabilities.value().contains(QStringLiteral("body-markup"));
    const QString body = kArtist + QLatin1Char('\n') + (markup ? kTitle.toHtmlEscaped() : kTitle);
    // dbus-monitor prints string arguments on lines of their own, indented by three spaces, so
    // this matches the summary directly followed by the body. The closing quote makes sure that
    // nothing comes after the title.
    const QString notify =
        QStringLiteral("string \"Now playing:\"\n   string \"") + body + QLatin1Char('"');
    ASSERT_TRUE(
        session.waitFor([&] { return DesktopSession::output(monitor).contains(notify); }, kWaitMs))
        << DesktopSession::output(monitor).toStdString();

    clickMinimize();
    ASSERT_TRUE(session.waitFor([&] { return !session.isViewable(dialog); }, kWaitMs))
        << "Minimize did not hide the window";
    // Read once and not polled: the tooltip has to be up to date by the time the window is gone.
    EXPECT_EQ(toolTipOf(bus, item), QStringLiteral("Orvanta is minimized."));

    QDBusMessage activate = QDBusMessage::createMethodCall(
        item, QStringLiteral("/StatusNotifierItem"), kItemInterface, QStringLiteral("Activate"));
    // Activate takes a screen position as two integers; the test passes 0, 0.
    activate << 0 << 0;
    // An error reply has another message type, so this tells a refused call from a window that
    // failed to appear.
    ASSERT_EQ(bus.call(activate, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(session.waitFor([&] { return session.isViewable(dialog); }, kWaitMs))
        << "activating the icon did not bring the window back";
    EXPECT_EQ(toolTipOf(bus, item), QStringLiteral("Orvanta is shown."));
}

// No StatusNotifierWatcher is registered in this test, and the icon is expected in the X tray that
// trayer provides. The panel is started first, so it is there when the program looks for a tray.
TEST_F(TrayDesktopTest, XEmbedTrayEmbedsTheIconAndADoubleClickBringsTheWindowBack) {
    QString panel;
    QProcess& trayer = session.startTrayPanel(&panel, kWaitMs);
    ASSERT_FALSE(panel.isEmpty()) << "trayer did not start";

    startOrvanta(false);
    ASSERT_FALSE(dialog.isEmpty());

    QRect icon;
    ASSERT_TRUE(session.waitFor(
        [&] {
            const std::optional<QRect> embedded = session.embeddedIcon(panel);
            // Written on each poll, so after success it holds the rectangle that the double click
            // below aims at.
            icon = embedded.value_or(QRect());
            return embedded.has_value();
        },
        kWaitMs))
        << "the icon was not embedded:\n"
        << session.tree(panel).toStdString();

    clickMinimize();
    ASSERT_TRUE(session.waitFor([&] { return !session.isViewable(dialog); }, kWaitMs))
        << "Minimize did not hide the window";

    // The icon's place was read before the window was minimized, so the panel must not have moved
    // it since.
    session.click(icon.center(), 1, 2);
    ASSERT_TRUE(session.waitFor([&] { return session.isViewable(dialog); }, kWaitMs))
        << "a double click on the icon did not bring the window back";

    // With the tray gone a hidden window would be lost; it comes back instead.
    clickMinimize();
    ASSERT_TRUE(session.waitFor([&] { return !session.isViewable(dialog); }, kWaitMs))
        << "Minimize did not hide the window";
    // The window has to be hidden at this point, otherwise the check below would pass without
    // proving anything.
    DesktopSession::stop(trayer);
    EXPECT_TRUE(session.waitFor([&] { return session.isViewable(dialog); }, kWaitMs))
        << "the window stayed hidden after the tray went away";
}

}  // namespace

#include "tray_desktop_test.moc"
