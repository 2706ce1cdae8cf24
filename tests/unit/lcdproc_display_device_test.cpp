/*
 * Runs an LcdprocDisplayDevice against a fake display server on the loopback address and compares
 * the command lines the server receives with the expected text. The helpers settle() and idle()
 * call service() and pump() in turn, which carries data between the two. Intervals and timeouts
 * are measured on a fake clock, so a test steps over them with advance() and then settles. The
 * usual order is open, wait for registration, feed text, advance, settle, compare.
 */
#include "display/CSerial.h"
#include "display/LcdprocDisplayDevice.h"
#include "fakes/FakeMonotonicClock.h"
#include "support/FakeLcdServer.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The device on a clock the test moves, against a fake server in the same
// thread: settle() runs both until a condition holds.
class LcdprocDevice : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listening()); }

    QString portName() const { return QStringLiteral("lcdproc://127.0.0.1:%1").arg(server.port()); }
    // With 1 ms of sleep a round, 5000 rounds give up after five seconds or more of real time. The
    // fake clock stands still meanwhile, so anything that waits for an interval needs
    // clock.advance() before the call.
    bool settle(const std::function<bool()>& done) {
        for (int round = 0; round < 5000; ++round) {
            device.service();
            server.pump();
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
    // A few rounds in which nothing is expected to happen.
    void idle() {
        for (int round = 0; round < 20; ++round) {
            device.service();
            server.pump();
            std::this_thread::sleep_for(1ms);
        }
    }
    void feed(const QByteArray& bytes) {
        for (const char byte : bytes) {
            ASSERT_EQ(device.writeByte(static_cast<std::uint8_t>(byte), 1000ms),
                      SerialDevice::WriteResult::Written);
        }
    }
    // Also waits for the first picture, one widget_set for each of the four rows. Tests that count
    // later updates start from 4.
    bool openAndRegister() {
        return device.open(portName(), {}) && settle([&] {
                   return device.isRegistered() && server.received("widget_set").size() == 4;
               });
    }
    // A closed connection stays in the list with a negative fd, so the count grows with each
    // reconnect.
    qsizetype connectionCount() const { return server.connections().size(); }

    FakeLcdServer server;
    // Members are destroyed in reverse order, so the device goes first, while clock and server
    // still exist. The first three durations it is given are the ones the tests advance by: 100 ms
    // between pictures, 3000 ms before the next connection, 5000 ms without a reply.
    FakeMonotonicClock clock;
    // A name under .invalid never resolves, without asking the network.
    LcdprocDisplayDevice device{
        {100ms, 3000ms, 5000ms, 0ms}, clock, [](const LcdprocAddress& address) {
            // An empty list means that the name has no address; other hosts go to the real
            // resolver.
            return address.host.endsWith(QLatin1String(".invalid"))
                       ? std::vector<LcdprocSocketAddress>{}
                       : lcdprocResolve(address);
        }};
};

const QByteArray kBlank = "\"                    \"";

TEST_F(LcdprocDevice, RegistersAForegroundScreenAndSendsThePicture) {
    ASSERT_TRUE(openAndRegister());
    // The whole exchange is compared, so a missing, extra or reordered command fails. In
    // widget_set the column comes before the row, both from 1: "l3 1 3" starts at the left of the
    // third row.
    EXPECT_EQ(server.connections().back().lines,
              QList<QByteArray>(
                  {"hello", "client_set -name Orvanta", "screen_add orvanta",
                   "screen_set orvanta -heartbeat off -priority foreground",
                   "widget_add orvanta l1 string", "widget_add orvanta l2 string",
                   "widget_add orvanta l3 string", "widget_add orvanta l4 string",
                   "widget_set orvanta l1 1 1 " + kBlank, "widget_set orvanta l2 1 2 " + kBlank,
                   "widget_set orvanta l3 1 3 " + kBlank, "widget_set orvanta l4 1 4 " + kBlank}));
}

// The link maps text to the display's cells before the server sees it, as it
// does for a serial port.
TEST_F(LcdprocDevice, TextFromTheLinkArrivesAsTheDisplaysCells) {
    CSerial link{device};
    ASSERT_TRUE(link.Open(portName(), QStringLiteral("9600"), QStringLiteral("8"),
                          QStringLiteral("1"), QStringLiteral("n")));
    ASSERT_TRUE(
        settle([&] { return device.isRegistered() && server.received("widget_set").size() == 4; }));
    // The Cyrillic word, the long dash and the accented letter become 11 plain characters. Centred
    // in 20 columns they leave 9 blanks, 4 before and 5 after.
    link.sendTextCentered(QStringLiteral("\u041A\u0438\u043D\u043E \u2013 \u010Cech"));
    clock.advance(100ms);
    ASSERT_TRUE(settle([&] { return server.received("widget_set").size() == 5; }));
    EXPECT_EQ(server.received("widget_set").back(),
              QByteArray("widget_set orvanta l1 1 1 \"    Kino - Cech     \""));
}

TEST_F(LcdprocDevice, SendsChangedLinesOnlyAndAtMostOncePerInterval) {
    ASSERT_TRUE(openAndRegister());
    feed("\r\n\r\n\r\nHello");
    idle();
    EXPECT_EQ(server.received("widget_set").size(), 4) << "sent within the interval";

    clock.advance(100ms);
    ASSERT_TRUE(settle([&] { return server.received("widget_set").size() == 5; }));
    EXPECT_EQ(server.received("widget_set").back(),
              QByteArray("widget_set orvanta l4 1 4 \"Hello               \""));

    // Each carriage return goes back to the first column, so the row reads Hello, Jello, Mello.
    // The line end on the bottom row then scrolls Mello up to l3. Jello must not be sent.
    feed("\rJ");
    feed("\rM\n");
    idle();
    clock.advance(100ms);
    // The two lines may arrive in different rounds: this catches the first, and idle() collects
    // the rest along with anything surplus.
    ASSERT_TRUE(settle([&] { return server.received("widget_set").size() > 5; }));
    idle();
    // The changes in one interval go out as one picture: the line that
    // scrolled up and the new empty bottom line, not the bytes in between.
    EXPECT_EQ(server.received("widget_set").mid(5),
              QList<QByteArray>({"widget_set orvanta l3 1 3 \"Mello               \"",
                                 "widget_set orvanta l4 1 4 " + kBlank}));
}

TEST_F(LcdprocDevice, ReconnectsAfterTheServerClosesAndRedrawsThePicture) {
    ASSERT_TRUE(openAndRegister());
    server.closeConnections();
    ASSERT_TRUE(settle([&] { return !device.isRegistered(); }));
    feed("\r\n\r\n\r\nBack again");
    idle();
    EXPECT_EQ(connectionCount(), 1) << "reconnected before the interval";

    clock.advance(3000ms);
    ASSERT_TRUE(settle([&] { return connectionCount() == 2 && device.isRegistered(); }));
    // received() answers for the newest connection, so the count is 4 again, not 8. The unchanged
    // blank rows come too, because the new session has nothing on its screen yet.
    ASSERT_TRUE(settle([&] { return server.received("widget_set").size() == 4; }));
    EXPECT_EQ(server.received("screen_add"), QList<QByteArray>({"screen_add orvanta"}));
    EXPECT_EQ(server.received("widget_set").back(),
              QByteArray("widget_set orvanta l4 1 4 \"Back again          \""));
}

TEST_F(LcdprocDevice, KeepsTryingWhileNoServerListens) {
    server.stopListening();
    // A server that is not there does not make open() fail; text written meanwhile still goes into
    // the device's picture.
    ASSERT_TRUE(device.open(portName(), {}));
    feed("\r\nStill writing");
    idle();
    EXPECT_FALSE(device.isRegistered());
    EXPECT_EQ(device.display().line(1), QByteArray("Still writing       "));
}

TEST_F(LcdprocDevice, AGreetingThatNeverComesIsGivenUpAndTriedAgain) {
    server.answerHello = false;
    ASSERT_TRUE(device.open(portName(), {}));
    ASSERT_TRUE(settle([&] { return server.received("hello").size() == 1; }));
    idle();
    EXPECT_EQ(server.connections().back().lines, QList<QByteArray>({"hello"}));

    testing::internal::CaptureStderr();
    clock.advance(5000ms);
    ASSERT_TRUE(settle([&] { return server.connections().back().fd < 0; }));
    testing::internal::GetCapturedStderr();
    // Two separate waits: 5000 ms end the silent connection, 3000 ms more make the next attempt
    // due.
    clock.advance(3000ms);
    server.answerHello = true;
    ASSERT_TRUE(settle([&] { return connectionCount() == 2 && device.isRegistered(); }));
}

TEST_F(LcdprocDevice, CommandsThatAreNeverAnsweredDropTheConnection) {
    // The greeting is still answered, so registration succeeds although no command gets a reply.
    // The missing replies count once 5000 ms have passed.
    server.answer = [](const QByteArray&) { return QByteArray(); };
    ASSERT_TRUE(openAndRegister());
    testing::internal::CaptureStderr();
    clock.advance(5000ms);
    ASSERT_TRUE(settle([&] { return !device.isRegistered(); }));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no reply"), std::string::npos);
}

TEST_F(LcdprocDevice, AcceptsTheServersOwnMessages) {
    ASSERT_TRUE(openAndRegister());
    // Five lines in one send, none of which may end the connection. The single connection counted
    // below shows that the device did not drop and reconnect unnoticed.
    server.send("listen orvanta\nkey Enter\nmenuevent select x\nignore orvanta\nsuccess\n");
    idle();
    feed("\r\n\r\n\r\nStill here");
    clock.advance(100ms);
    ASSERT_TRUE(settle([&] { return server.received("widget_set").size() == 5; }));
    EXPECT_TRUE(device.isRegistered());
    EXPECT_EQ(connectionCount(), 1);
}

TEST_F(LcdprocDevice, ARefusalOrAnUnreadableReplyClosesAndIsLoggedEscaped) {
    ASSERT_TRUE(openAndRegister());
    // An overlong line, control bytes, a zero byte inside a word, and a farewell. The third needs
    // its length of 9, since a plain literal would end at the zero byte.
    const QByteArray replies[] = {QByteArray(600, 'x') + "\n", "huh? bad \x1b[31mcolour\x07\n",
                                  QByteArray("succ\0ess\n", 9), "bye\n"};
    for (const QByteArray& reply : replies) {
        testing::internal::CaptureStderr();
        server.send(reply);
        // The result is stored so that the capture ends before anything is asserted, and the log
        // can be shown with a failure.
        const bool dropped = settle([&] { return server.connections().back().fd < 0; });
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(dropped) << reply.left(12).toStdString() << log;
        EXPECT_FALSE(device.isRegistered());
        EXPECT_NE(log.find("unexpected reply"), std::string::npos) << log;
        // Line feed and 0x20 to 0x7E pass, so the escape byte 0x1B and the bell 0x07 have to be
        // written in another form.
        for (const char c : log) {
            EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << log;
        }
        clock.advance(3000ms);
        ASSERT_TRUE(settle([&] { return device.isRegistered(); }));
    }
}

TEST_F(LcdprocDevice, TheSameRefusalAtEveryReconnectIsLoggedOnce) {
    server.answer = [](const QByteArray& line) {
        return line.startsWith("screen_set") ? QByteArray("huh? unknown option\n")
                                             : QByteArray("success\n");
    };
    testing::internal::CaptureStderr();
    ASSERT_TRUE(device.open(portName(), {}));
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // Each pass waits for one more connection to be refused and closed, then makes the next
        // attempt due. The exact comparison below allows one line of log for three refusals.
        ASSERT_TRUE(settle(
            [&] { return connectionCount() == attempt && server.connections().back().fd < 0; }));
        clock.advance(3000ms);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "orvanta: lcdproc: unexpected reply \"huh? unknown option\"\n");
}

TEST_F(LcdprocDevice, AGreetingWithoutASizeIsUnreadable) {
    server.connectLine = "connect LCDproc 0.5.9 lcd wid 0\n";
    testing::internal::CaptureStderr();
    ASSERT_TRUE(device.open(portName(), {}));
    ASSERT_TRUE(settle([&] { return connectionCount() == 1 && server.connections()[0].fd < 0; }));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("unexpected reply"), std::string::npos);
    EXPECT_FALSE(device.isRegistered());
}

TEST_F(LcdprocDevice, ASmallerPanelGetsTheBottomLines) {
    server.connectLine =
        "connect LCDproc 0.5.9 protocol 0.3 lcd wid 16 hgt 2 cellwid 5 cellhgt 8\n";
    ASSERT_TRUE(device.open(portName(), {}));
    // The last line end scrolls, so the artist is in the third row and the title in the fourth.
    // These become l1 and l2 of the small panel, without their two leading blanks and filled up to
    // 16 columns.
    feed("\r\n\r\n\r\n  Artist Name\r\n  The Title");
    ASSERT_TRUE(settle([&] { return server.received("widget_set").size() == 2; }));
    EXPECT_EQ(server.received("widget_add").size(), 2);
    EXPECT_EQ(server.received("widget_set"),
              QList<QByteArray>({"widget_set orvanta l1 1 1 \"Artist Name     \"",
                                 "widget_set orvanta l2 1 2 \"The Title       \""}));
}

TEST_F(LcdprocDevice, CloseSendsTheLastPictureAndRemovesTheScreen) {
    ASSERT_TRUE(openAndRegister());
    feed("\r\n\r\n\r\nBye");
    // The clock has not moved since the text was fed, so the send interval is still running and
    // close() itself has to send the last row, before screen_del.
    device.close();
    ASSERT_TRUE(settle([&] { return server.connections().back().fd < 0; }));
    EXPECT_EQ(server.received("widget_set").back(),
              QByteArray("widget_set orvanta l4 1 4 \"Bye                 \""));
    EXPECT_EQ(server.connections().back().lines.back(), QByteArray("screen_del orvanta"));
    EXPECT_EQ(device.writeByte('x', 1000ms), SerialDevice::WriteResult::Failed);
}

TEST_F(LcdprocDevice, ANameThatIsNoAddressDoesNotOpen) {
    // A name of the wrong form is refused at once, unlike a well-formed one that does not resolve,
    // for which open() succeeds.
    EXPECT_FALSE(device.open(QStringLiteral("lcdproc://no_where.example"), {}));
    EXPECT_EQ(device.writeByte('x', 1000ms), SerialDevice::WriteResult::Failed);
}

TEST_F(LcdprocDevice, AHostNameIsResolvedWhenTheLinkOpens) {
    ASSERT_TRUE(device.open(QStringLiteral("lcdproc://localhost:%1").arg(server.port()), {}));
    ASSERT_TRUE(
        settle([&] { return device.isRegistered() && server.received("widget_set").size() == 4; }));
    EXPECT_EQ(server.received("screen_add"), QList<QByteArray>({"screen_add orvanta"}));
}

TEST_F(LcdprocDevice, ANameThatDoesNotResolveIsToldOnceAndTriedAgain) {
    testing::internal::CaptureStderr();
    ASSERT_TRUE(device.open(QStringLiteral("lcdproc://display.invalid:%1").arg(server.port()), {}));
    feed("\r\nStill writing");
    ASSERT_TRUE(settle([&] { return !device.isResolving(); }));
    clock.advance(3000ms);
    // One call has to start the second lookup; further rounds could finish it before isResolving()
    // is checked.
    device.service();
    EXPECT_TRUE(device.isResolving());
    ASSERT_TRUE(settle([&] { return !device.isResolving(); }));
    const std::string log = testing::internal::GetCapturedStderr();
    // Two lookups have failed by now, and the exact comparison allows a single message.
    EXPECT_EQ(log, "orvanta: lcdproc: display.invalid does not resolve\n");
    EXPECT_FALSE(device.isRegistered());
    EXPECT_EQ(connectionCount(), 0);
    EXPECT_EQ(device.display().line(1), QByteArray("Still writing       "));
}

}  // namespace
