/*
 * Checks what the tray sends to the desktop's notification service when it is given balloon data.
 * A global environment starts a private D-Bus bus and points the process at it; for each test the
 * fixture then puts a recording server on that bus. A test passes balloons to modify(), waits
 * until the server has recorded enough of them, and compares the texts, ids and hints that
 * arrived.
 */
#include "tray/QtShellTray.h"

#include "support/DesktopSession.h"
#include "support/PrivateBus.h"
#include "support/QtPrinters.h"
#include "support/RecordingNotificationServer.h"

#include <gtest/gtest.h>
#include <QGuiApplication>

#include <memory>

namespace {

// The tray reaches the notification service through the process's session
// bus, which Qt connects once: one private bus serves the whole process.
class SessionBusEnvironment : public ::testing::Environment {
public:
    // Runs before the first test, and so before a tray makes Qt connect to the session bus; an
    // address set after that connection would have no effect.
    void SetUp() override {
        bus = std::make_unique<PrivateBus>();
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
    }
    void TearDown() override { bus.reset(); }

    std::unique_ptr<PrivateBus> bus;
};

// Registered during static initialisation, ahead of the test run. GoogleTest owns and deletes the
// object; the cast back to its own type lets the fixture reach the bus.
SessionBusEnvironment* const environment = dynamic_cast<SessionBusEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new SessionBusEnvironment));

NotifyIconData balloon(const QString& title, const QString& text, unsigned icon = NIIF_NONE) {
    NotifyIconData data;
    // Marks the balloon fields as filled in, in the manner of the Windows shell structure.
    data.uFlags = NIF_INFO;
    data.szInfoTitle = title;
    data.szInfo = text;
    data.dwInfoFlags = icon;
    data.uTimeout = 10000;
    return data;
}

class QtShellTrayNotificationTest : public ::testing::Test {
protected:
    // A failed assertion here skips the test body, but TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(environment->bus->error().isEmpty()) << environment->bus->error().toStdString();
        // A fresh server per test: its name must be free again afterwards.
        ASSERT_TRUE(server.serveOn(environment->bus->bus(serverConnection())));
        // Process-wide, hence the reset in TearDown. The tests expect this name as the icon and as
        // the desktop-entry hint.
        QGuiApplication::setDesktopFileName(QStringLiteral("org.orvanta.Orvanta"));
    }
    void TearDown() override {
        QDBusConnection::disconnectFromBus(environment->bus->bus(serverConnection()).name());
        QGuiApplication::setDesktopFileName({});
    }

    // Named after the running test, so each test has a connection of its own and TearDown can
    // close it without touching the others.
    static QString serverConnection() {
        return QStringLiteral("-notifications-") +
               QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    // The count is a minimum; assert the result before indexing, as the list may be shorter after
    // a timeout.
    bool waitForNotifications(std::size_t count) {
        return DesktopSession::waitFor([&] { return server.notifications.size() >= count; });
    }

    RecordingNotificationServer server;
};

TEST_F(QtShellTrayNotificationTest, EachNotificationReplacesTheOneBefore) {
    QtShellTray tray;
    ASSERT_TRUE(tray.modify(
        balloon(QStringLiteral("Now playing:"), QStringLiteral("Band\nFirst <b>Song</b> & more"))));
    ASSERT_TRUE(waitForNotifications(1));
    ASSERT_TRUE(tray.modify(balloon(QStringLiteral("Now playing:"), QStringLiteral("Band\nTwo"))));
    ASSERT_TRUE(waitForNotifications(2));
    ASSERT_TRUE(
        tray.modify(balloon(QStringLiteral("Orvanta is stopped."), QStringLiteral("Stopped"))));
    ASSERT_TRUE(waitForNotifications(3));

    const auto& sent = server.notifications;
    // In the notification protocol 0 replaces nothing and asks for a new notification. The later
    // ones both name the first id, because a replacement keeps the id it replaces.
    EXPECT_EQ(sent[0].replacesId, 0u);
    EXPECT_EQ(sent[1].replacesId, sent[0].id);
    EXPECT_EQ(sent[2].replacesId, sent[0].id);
    // Texts as given; the server reads no markup, so nothing is escaped.
    EXPECT_EQ(sent[0].summary, QStringLiteral("Now playing:"));
    EXPECT_EQ(sent[0].body, QStringLiteral("Band\nFirst <b>Song</b> & more"));
    EXPECT_EQ(sent[2].summary, QStringLiteral("Orvanta is stopped."));
    EXPECT_EQ(sent[2].body, QStringLiteral("Stopped"));
    for (const auto& notification : sent) {
        EXPECT_EQ(notification.appIcon, QStringLiteral("org.orvanta.Orvanta"));
        EXPECT_EQ(notification.hints.value(QStringLiteral("desktop-entry")).toString(),
                  QStringLiteral("org.orvanta.Orvanta"));
        EXPECT_FALSE(notification.hints.contains(QStringLiteral("image-path")));
        EXPECT_EQ(notification.timeout, 10000);
    }
}

TEST_F(QtShellTrayNotificationTest, NotificationsSentTogetherStillReplaceEachOther) {
    // Neither answer is back when the next is sent: the later ones wait for
    // the id instead of stacking beside the first.
    QtShellTray tray;
    for (const char* text : {"One", "Two", "Three"}) {
        ASSERT_TRUE(
            tray.modify(balloon(QStringLiteral("Now playing:"), QString::fromLatin1(text))));
    }
    ASSERT_TRUE(waitForNotifications(3));
    const auto& sent = server.notifications;
    EXPECT_EQ(sent[0].body, QStringLiteral("One"));
    EXPECT_EQ(sent[1].body, QStringLiteral("Two"));
    EXPECT_EQ(sent[2].body, QStringLiteral("Three"));
    EXPECT_EQ(sent[1].replacesId, sent[0].id);
    EXPECT_EQ(sent[2].replacesId, sent[0].id);
}

TEST_F(QtShellTrayNotificationTest, AMarkupServerGetsTheTextEscapedAndABalloonIconAsImage) {
    // Set before the tray exists, so the answer is right whenever the tray asks for it.
    server.capabilities << QStringLiteral("body-markup");
    QtShellTray tray;
    ASSERT_TRUE(tray.modify(
        balloon(QStringLiteral("Now playing:"), QStringLiteral("A & B <i>"), NIIF_WARNING)));
    ASSERT_TRUE(waitForNotifications(1));
    EXPECT_EQ(server.notifications[0].body, QStringLiteral("A &amp; B &lt;i&gt;"));
    EXPECT_EQ(server.notifications[0].hints.value(QStringLiteral("image-path")).toString(),
              QStringLiteral("dialog-warning"));
    EXPECT_EQ(server.notifications[0].appIcon, QStringLiteral("org.orvanta.Orvanta"));
}

// A logo takes precedence over the NIIF_INFO icon. Its path must be encoded: a bare # would start
// the URL's fragment and cut the name to "a b", so it becomes %23 and the blank %20. The test
// creates no such file, so the hint must not depend on one.
TEST_F(QtShellTrayNotificationTest, AStationsLogoIsTheImageAsAFileUrl) {
    QtShellTray tray;
    NotifyIconData data =
        balloon(QStringLiteral("Now playing:"), QStringLiteral("Band\nSong"), NIIF_INFO);
    data.infoImage = QStringLiteral("/cache/orvanta/logos/a b#1.png");
    ASSERT_TRUE(tray.modify(data));
    ASSERT_TRUE(waitForNotifications(1));
    EXPECT_EQ(server.notifications[0].hints.value(QStringLiteral("image-path")).toString(),
              QStringLiteral("file:///cache/orvanta/logos/a%20b%231.png"));
}

}  // namespace
