/*
 * Checks what the user is told when a station cannot be played. The first test plays a station
 * whose server refuses connections and reads the window's texts through the accessibility bus,
 * walking the tree of widgets with blocking D-Bus calls until the state, the reason and the row's
 * description are all there. The second types the address of a web page into the window with
 * synthetic keys, waits for the error box, closes it and checks that the program still responds.
 * Waits that watch for a message also end when the program exits, so a check for that follows each
 * of them.
 */
#include "support/DesktopSession.h"
#include "support/E2eHarness.h"
#include "support/LoopbackHttpServer.h"
#include "support/QtPrinters.h"
#include "ui/Resources.h"

#include <gtest/gtest.h>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <vector>

namespace {

// One node of the program's accessibility tree as a screen reader sees it.
struct AccessibleNode {
    QString role;
    QString name;
    // For the failed server's row this holds the reason, a blank line, then the player's own
    // words.
    QString description;
};

// Reads what the program's widgets tell the desktop's accessibility bus.
class AccessibilityReader {
public:
    explicit AccessibilityReader(DesktopSession& desktop) {
        // Asking for the address starts the accessibility bus on the private session bus.
        const QDBusMessage reply = desktop.bus().call(QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        // On an error reply m_bus stays unconnected, which the test finds out through connected().
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            m_bus = QDBusConnection::connectToBus(reply.arguments().front().toString(),
                                                  QStringLiteral("e2e-accessibility"));
        }
    }
    ~AccessibilityReader() {
        // Qt keeps connections by name, so this closes the one opened under the same name in the
        // constructor.
        QDBusConnection::disconnectFromBus(QStringLiteral("e2e-accessibility"));
    }
    // A copy's destructor would close the connection the other reader still uses, as both go by
    // the one name.
    AccessibilityReader(const AccessibilityReader&) = delete;
    AccessibilityReader& operator=(const AccessibilityReader&) = delete;

    bool connected() const { return m_bus.isConnected(); }

    // Every node of every application registered on the bus.
    std::vector<AccessibleNode> nodes() {
        // The walk takes several calls for each node while the program keeps running, so the
        // result is not one consistent moment. Callers read again until they find what they want.
        std::vector<AccessibleNode> found;
        // The children of the registry's root are the applications, each on a bus name of its own.
        // That is why a node is addressed by service and path together.
        for (const auto& [service, path] :
             children(QStringLiteral("org.a11y.atspi.Registry"),
                      QStringLiteral("/org/a11y/atspi/accessible/root"))) {
            collect(service, path, 0, found);
        }
        return found;
    }

private:
    using Child = std::pair<QString, QString>;

    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        // Waits up to five seconds. A timeout or a refusal comes back as an error message, not as
        // an exception, so callers have to look at what they got.
        return m_bus.call(message, QDBus::Block, 5000);
    }

    std::vector<Child> children(const QString& service, const QString& path) {
        const QDBusMessage reply = call(service, path, QStringLiteral("org.a11y.atspi.Accessible"),
                                        QStringLiteral("GetChildren"));
        std::vector<Child> result;
        // A node that fails to answer, perhaps because its widget has just gone, counts as having
        // no children, and the walk goes on.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return result;
        }
        // The reply is an array of (service, path) structures, unpacked by hand. The const
        // matters: it selects the reading overloads of beginStructure() and its like instead of
        // the writing ones.
        const QDBusArgument list = reply.arguments().front().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString childService;
            QDBusObjectPath childPath;
            list.beginStructure();
            list >> childService >> childPath;
            list.endStructure();
            result.emplace_back(childService, childPath.path());
        }
        list.endArray();
        return result;
    }

    QString property(const QString& service, const QString& path, const QString& name) {
        const QDBusMessage reply =
            call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                 QStringLiteral("Get"), {QStringLiteral("org.a11y.atspi.Accessible"), name});
        // Get wraps the value in a D-Bus variant, hence the two steps of unwrapping. A reply that
        // holds no variant gives an empty string.
        return reply.arguments().isEmpty()
                   ? QString()
                   : reply.arguments().front().value<QDBusVariant>().variant().toString();
    }

    // Adds the node itself before its children, so parents precede their descendants in found.
    void collect(const QString& service, const QString& path, int depth,
                 std::vector<AccessibleNode>& found) {
        const QDBusMessage role = call(service, path, QStringLiteral("org.a11y.atspi.Accessible"),
                                       QStringLiteral("GetRoleName"));
        found.push_back(
            {role.arguments().isEmpty() ? QString() : role.arguments().front().toString(),
             property(service, path, QStringLiteral("Name")),
             property(service, path, QStringLiteral("Description"))});
        // Applications are at depth 0, and nodes at depth 8 are still recorded but not asked for
        // children. The bound limits the number of calls and ends the walk even if a node listed
        // one of its ancestors.
        if (depth < 8) {
            for (const auto& [childService, childPath] : children(service, path)) {
                collect(childService, childPath, depth + 1, found);
            }
        }
    }

    // QDBusConnection has no default constructor; an empty name gives an unconnected one until the
    // constructor assigns the real one.
    QDBusConnection m_bus{QString()};
};

// The real program on a private X display, told to play a station whose only
// server refuses: once the tuner gives up, the window says so and why, and
// the failed server's row holds the reason and under it the player's own
// words, for the mouse as a tooltip and for a screen reader as the row's
// description.
TEST(ReasonsTest, TheOnlyServerDeadTheWindowShowsTheStateAndTheReason) {
    LocalStation& station = LocalStation::shared();
    ASSERT_EQ(station.error(), QString());
    DesktopSession desktop;
    ASSERT_EQ(desktop.error(), QString());
    // Made before the program starts, so that the accessibility bus is already there for it to
    // register on.
    AccessibilityReader reader(desktop);
    ASSERT_TRUE(reader.connected()) << "no accessibility bus";

    const QString deadPort = station.value(QStringLiteral("DEAD_PORT"));
    const QString deadServer = QStringLiteral("http://127.0.0.1:%1/").arg(deadPort);
    const QString refused = QStringLiteral("Connection refused (127.0.0.1:%1)").arg(deadPort);
    E2eSandbox sandbox(&desktop);
    ASSERT_EQ(sandbox.error(), QString());
    // Makes Qt publish its widgets although no screen reader is running to ask for them.
    sandbox.setVariable(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    QProcess* process = sandbox.startRunningCopy(
        {{QStringLiteral("Dead Air"), station.value(QStringLiteral("PLS_DEAD"))}},
        E2eSandbox::settingsBytes(0, true, false));
    ASSERT_NE(process, nullptr);
    ASSERT_FALSE(sandbox.findMainWindow().isEmpty()) << "no main window";

    std::vector<AccessibleNode> nodes;
    bool stateShown = false;
    bool reasonShown = false;
    QString reason;
    const auto read = [&] {
        nodes = reader.nodes();
        // Every try starts afresh, so all three findings must come from the same walk, and the
        // checks after the wait see the last one.
        stateShown = reasonShown = false;
        reason.clear();
        for (const AccessibleNode& node : nodes) {
            if (node.role == QLatin1String("label")) {
                stateShown = stateShown || node.name == QLatin1String("No server could be played");
                // The reason stands in the line under the state.
                reasonShown = reasonShown || node.name == refused;
            }
            // Only the start of the name is compared, so the row may show more after the address.
            if (node.role == QLatin1String("list item") && node.name.startsWith(deadServer)) {
                reason = node.description;
            }
        }
        // The bus may tell the row's description a moment after the labels.
        return stateShown && reasonShown && reason.contains(QLatin1String("\n\n"));
    };
    EXPECT_TRUE(E2eSandbox::waitFor([&] { return read() || process->state() != QProcess::Running; },
                                    kE2ePlayMs))
        << "the window never said so";
    // The wait above also succeeds when the program ends, so this tells an exit from a found
    // message.
    ASSERT_EQ(process->state(), QProcess::Running) << sandbox.output(*process).toStdString();

    EXPECT_TRUE(stateShown);
    EXPECT_TRUE(reasonShown) << "no label says " << refused.toStdString();
    // The row says why, then what the player said about its server.
    const QStringList paragraphs = reason.split(QStringLiteral("\n\n"));
    // Must stop the test here, since the lines below index both parts. An empty description splits
    // into one empty part, not none.
    ASSERT_EQ(paragraphs.size(), 2) << reason.toStdString();
    EXPECT_EQ(paragraphs[0], refused);
    EXPECT_TRUE(paragraphs[1].startsWith(deadServer)) << reason.toStdString();
    EXPECT_TRUE(sandbox.output(*process).contains(refused)) << "standard error says it too";
}

// The real program on a private X display: an address that answers with a
// web page, typed and entered, brings the "Error!" box, and the program goes
// on; Enter in the address box plays rather than quits.
TEST(ReasonsTest, AWebPageAddressEnteredGetsTheErrorBox) {
    DesktopSession desktop;
    ASSERT_EQ(desktop.error(), QString());
    LoopbackHttpServer http;
    http.route("/page", {200,
                         "<!DOCTYPE html>\n<html><head><title>Radio</title></head>"
                         "<body>Listen live!</body></html>\n",
                         {"Content-Type: text/html; charset=utf-8"},
                         true,
                         false});
    E2eSandbox sandbox(&desktop);
    ASSERT_EQ(sandbox.error(), QString());
    // With no station listed, the address typed below is all there is to play.
    QProcess* process = sandbox.startRunningCopy({}, E2eSandbox::settingsBytes(0, false, false));
    ASSERT_NE(process, nullptr);
    const QString window = sandbox.findMainWindow();
    ASSERT_FALSE(window.isEmpty()) << "no main window";
    const std::optional<QPoint> address = sandbox.controlCentre(window, res::IDC_ADDRESS);
    ASSERT_TRUE(address.has_value());

    // Without a window argument, xdotool types into whatever has the focus, so the window and then
    // the address box must get it first.
    desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), window});
    desktop.click(*address);
    desktop.run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                            QStringLiteral("20"), http.url("/page")});
    sandbox.pressKey(window, QStringLiteral("Return"));

    QString box;
    ASSERT_TRUE(E2eSandbox::waitFor(
        [&] {
            // The pattern is anchored, so a window that merely has the word in a longer title does
            // not match.
            const QStringList boxes = desktop.windowsNamed(QStringLiteral("^Error!$"));
            box = boxes.isEmpty() ? QString() : boxes.front();
            return !box.isEmpty() || process->state() != QProcess::Running;
        },
        kE2eStartMs))
        << "no box within the bound";
    // An empty name here means the wait ended because the program did, not because a box came.
    ASSERT_FALSE(box.isEmpty()) << "the program ended: " << sandbox.output(*process).toStdString();
    sandbox.pressKey(box, QStringLiteral("Return"));
    EXPECT_TRUE(E2eSandbox::waitFor(
        [&] { return desktop.windowsNamed(QStringLiteral("^Error!$")).isEmpty(); }, kE2eStartMs));
    EXPECT_EQ(process->state(), QProcess::Running);
    EXPECT_TRUE(desktop.isViewable(window));

    // Quitting by key also shows that the main window takes input again once the box is closed.
    sandbox.pressKey(window, QStringLiteral("ctrl+q"));
    EXPECT_TRUE(process->waitForFinished(kE2eStartMs)) << "Ctrl+Q did not quit";
}

}  // namespace
