/*
 * An end-to-end check of what a screen reader gets from the program. The test prepares settings
 * and an environment of its own, starts the program in a desktop session, then runs a Python
 * client with a script of steps that open, show and close windows. The client's output, one line
 * per node, is parsed into a flat list, and the checks run on that list after the client has
 * ended. The accessibility bus must be up before the program starts, and the settings files must
 * be written before it reads them.
 */
#include "support/DesktopSession.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include <iostream>
#include <vector>

namespace {

// Limits the client's whole run through all the steps, not a single step.
constexpr int kWaitMs = 120000;

// One node of a window's accessibility tree, as the AT-SPI client prints it.
struct Node {
    // Title of the window the node belongs to; the checks tell equal names in different windows
    // apart by it.
    QString window;
    // 0 marks the window itself, anything else a node inside it.
    int depth = 0;
    QString role;
    QString name;
    QString description;
    QStringList states;
    QStringList labels;
};

// Takes one node per line with seven tab-separated fields. A line with another count fails the
// test but is skipped, so the remaining nodes are still checked. A depth that is not a number
// becomes 0 and would be taken for a window.
std::vector<Node> parseTree(const QString& out) {
    std::vector<Node> nodes;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() != 7) {
            ADD_FAILURE() << "not a node: " << line.toStdString();
            continue;
        }
        // States are split at spaces but labels at '|', so a label can hold several words. Empty
        // parts are dropped, which leaves an empty list for a node without labels.
        nodes.push_back({fields[0], fields[1].toInt(), fields[2], fields[3], fields[4],
                         fields[5].split(QLatin1Char(' '), Qt::SkipEmptyParts),
                         fields[6].split(QLatin1Char('|'), Qt::SkipEmptyParts)});
    }
    return nodes;
}

// Returns void because ASSERT_TRUE needs that; a failure leaves only this function, and the
// calling test goes on.
void writeFile(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

}  // namespace

// Starts Orvanta with accessibility on, on a desktop with an accessibility
// bus, and reads its windows through AT-SPI as a screen reader does: the main
// window, and each window opened from it with a button, a key or its context menu.
TEST(AccessibleTreeDesktopTest, EveryControlOfEveryWindowHasANameAndTheMainWindowIsAFrame) {
    DesktopSession session;
    ASSERT_EQ(session.error(), QString());
    ASSERT_TRUE(session.startAccessibilityBus()) << "no accessibility bus";

    // Station names and addresses alternate, one per line. The file name is relative, so it lands
    // in the current directory, the same one passed to the program below.
    writeFile(QStringLiteral("Stations.settings"),
              "First FM\r\nhttp://127.0.0.1:9/first.pls\r\nSecond FM\r\n"
              "http://127.0.0.1:9/second.pls\r\n");
    writeFile(
        QStringLiteral("Settings.settings"),
        "0\r\nStopped\r\nShowBaloons\r\nStart Normally\r\nNot Extended Stop\r\nTime Only\r\n");
    const QString here = QDir::currentPath();
    const QString runtime = here + QStringLiteral("/run");
    QDir().mkpath(runtime);
    // The runtime directory has to be accessible to its owner alone, as the XDG rules demand,
    // whatever the umask gave it on creation.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment extra;
    // Makes Qt export its accessibility tree without waiting for an assistive tool to be announced
    // on the desktop.
    extra.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    extra.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // Configuration and cache go below the test's directory, so the user's own files neither
    // influence the run nor get changed by it.
    extra.insert(QStringLiteral("XDG_CONFIG_HOME"), here + QStringLiteral("/config"));
    extra.insert(QStringLiteral("XDG_CACHE_HOME"), here + QStringLiteral("/cache"));
    extra.insert(QStringLiteral("ORVANTA_DIRECTORY"), QStringLiteral("http://127.0.0.1:9/"));
    extra.insert(QStringLiteral("ORVANTA_AUDIO_SINK"), QStringLiteral("fakesink"));
    session.start(QStringLiteral(ORVANTA_BINARY), {}, here, extra);

    // Order matters: each window is opened from the main one, shown, and closed by its own button
    // before the next is opened. The order of the show steps is also the order of titles expected
    // further down, so a new window needs an entry in both places.
    const QStringList steps = {
        QStringLiteral("show:Orvanta"),
        QStringLiteral("press:Orvanta>New..."),
        QStringLiteral("show:Add/Edit station..."),
        QStringLiteral("close:Add/Edit station...>Cancel"),
        QStringLiteral("press:Orvanta>Serial port settings..."),
        QStringLiteral("show:Configuration"),
        QStringLiteral("close:Configuration>Cancel"),
        QStringLiteral("keys:Orvanta>ctrl+f"),
        QStringLiteral("show:Find stations"),
        QStringLiteral("close:Find stations>Close"),
        QStringLiteral("keys:Orvanta>ctrl+h"),
        QStringLiteral("show:History"),
        QStringLiteral("close:History>Close"),
        QStringLiteral("keys:Orvanta>ctrl+t"),
        QStringLiteral("show:Sleep timer"),
        QStringLiteral("close:Sleep timer>Close"),
        QStringLiteral("keys:Orvanta>ctrl+l"),
        QStringLiteral("show:Alarm"),
        QStringLiteral("close:Alarm>Cancel"),
        QStringLiteral("keys:Orvanta>F1"),
        QStringLiteral("show:About Orvanta"),
        QStringLiteral("close:About Orvanta>OK"),
    };
    // Debian's own interpreter, which has the AT-SPI bindings.
    QProcess& reader = session.start(
        QStringLiteral("/usr/bin/python3"),
        QStringList{QStringLiteral(ORVANTA_SOURCE_DIR "/tests/desktop/accessible_tree.py"),
                    QStringLiteral("Orvanta")} +
            steps);
    // On a timeout the test ends here, before the output is read or parsed.
    ASSERT_TRUE(
        DesktopSession::waitFor([&] { return reader.state() == QProcess::NotRunning; }, kWaitMs));
    const QString out = DesktopSession::output(reader);
    EXPECT_EQ(reader.exitCode(), 0) << out.toStdString();
    const std::vector<Node> nodes = parseTree(out);

    QStringList windows;
    for (const Node& node : nodes) {
        if (node.depth == 0) {
            windows << node.window;
            EXPECT_EQ(node.role, node.window == QLatin1String("Orvanta") ? QStringLiteral("frame")
                                                                         : QStringLiteral("dialog"))
                << node.window.toStdString();
            continue;
        }
        // Only nodes that can take the focus and are showing need a name; a hidden control or a
        // plain container may go without.
        const bool focusable = node.states.contains(QStringLiteral("focusable")) &&
                               node.states.contains(QStringLiteral("showing"));
        EXPECT_TRUE(!focusable || !node.name.isEmpty())
            << node.role.toStdString() << " without a name in " << node.window.toStdString();
        // A drop-down list's name is the value it shows; its label comes through a relation.
        EXPECT_TRUE(node.role != QLatin1String("combo box") || !node.labels.isEmpty())
            << "combo box " << node.name.toStdString() << " without a label in "
            << node.window.toStdString();
    }
    // The comparison covers order as well as content, so a missing, extra or repeated window
    // fails. It also catches empty output, for which the loop above would have checked nothing.
    EXPECT_EQ(windows,
              (QStringList{QStringLiteral("Orvanta"), QStringLiteral("Add/Edit station..."),
                           QStringLiteral("Configuration"), QStringLiteral("Find stations"),
                           QStringLiteral("History"), QStringLiteral("Sleep timer"),
                           QStringLiteral("Alarm"), QStringLiteral("About Orvanta")}));

    // The controls that had no name at all.
    struct Expected {
        const char* window;
        const char* role;
        const char* name;
    };
    // Window, role and name must all match exactly on one node. The window is part of the match
    // because "Address" and "Station name" each occur in two windows.
    for (const Expected& expected : std::initializer_list<Expected>{
             {"Orvanta", "text", "Address"},
             {"Orvanta", "list", "Radio stations"},
             {"Orvanta", "list", "Servers list"},
             {"Orvanta", "slider", "Volume"},
             {"Add/Edit station...", "text", "Station name"},
             {"Add/Edit station...", "text", "Address"},
             {"Find stations", "text", "Station name"},
             {"Find stations", "text", "Country code"},
             {"Find stations", "text", "Language"},
             {"Find stations", "text", "Tag"},
             {"Find stations", "text", "Codec"},
             {"Find stations", "table", "Stations found"},
         }) {
        const bool found = std::any_of(nodes.begin(), nodes.end(), [&](const Node& node) {
            return node.window == QLatin1String(expected.window) &&
                   node.role == QLatin1String(expected.role) &&
                   node.name == QLatin1String(expected.name);
        });
        EXPECT_TRUE(found) << expected.window << ": no " << expected.role << " named "
                           << expected.name;
    }
    // The raw tree is printed only after a failure, including the non-fatal ones above, to show
    // what the client really saw.
    if (::testing::Test::HasFailure()) {
        std::cout << out.toStdString();
    }
}
