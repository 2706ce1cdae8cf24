/*
 * Checks which bytes a serial link sends and how it sets up its port, at two levels. On a
 * pseudo-terminal the link opens the slave through the termios device, while the test reads the
 * bytes at the master and the settings at the slave. On a fake device the tests stall the port,
 * limit what it takes at once and count the calls. A link has to be opened before it can send;
 * when the display stalls it holds the bytes and delivers them in a later send, in pump() or in
 * Close().
 */
#include "display/CSerial.h"
#include "display/TermiosBaudRate.h"
#include "display/TermiosSerialDevice.h"
#include "fakes/FakeSerialDevice.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>

#include <chrono>
#include <functional>
#include <future>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A pseudo-terminal pair of the test's own: the link opens the slave by its
// path, the test reads what arrives at the master.
class PseudoTerminal {
public:
    // A constructor cannot report a failed assertion, so failure leaves both descriptors at -1 for
    // valid() to show. The master is non-blocking so that a read without data returns at once.
    PseudoTerminal() {
        char name[256] = {};
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0) {
            m_path = QString::fromLocal8Bit(name);
            ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        }
    }
    ~PseudoTerminal() {
        closeMaster();
        if (m_slave >= 0) {
            ::close(m_slave);
        }
    }
    // A copy would close the same descriptors a second time.
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool valid() const { return m_master >= 0 && m_slave >= 0; }
    const QString& path() const { return m_path; }
    // The test keeps its own slave descriptor open, so it can set and read the line settings
    // before, during and after the link's use of the port.
    int slave() const { return m_slave; }
    // May be called before the destructor, which calls it again; the -1 keeps the same number from
    // being closed twice, when it might already belong to another file.
    void closeMaster() {
        if (m_master >= 0) {
            ::close(m_master);
            m_master = -1;
        }
    }

    // The next count bytes from the master, or fewer if they do not come
    // within a generous time.
    QByteArray read(qsizetype count) {
        QByteArray got;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            // Waits at most 100 ms at a time, so the deadline is checked even when nothing
            // arrives.
            pollfd waiter{m_master, POLLIN, 0};
            if (::poll(&waiter, 1, 100) <= 0) {
                continue;
            }
            char buffer[256];
            // Asks for no more than is still missing, so surplus bytes stay in the terminal for
            // the next call: with 3 of 12 bytes received, at most 9 are read.
            const ssize_t n =
                ::read(m_master, buffer, std::min<qsizetype>(sizeof buffer, count - got.size()));
            if (n > 0) {
                got.append(buffer, n);
            }
        }
        return got;
    }

    termios slaveSettings() const {
        // Zeroed first, so a failing tcgetattr gives empty settings rather than random ones.
        termios tio{};
        ::tcgetattr(m_slave, &tio);
        return tio;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};

// Passes everything to the real device and keeps the outcome of every write.
class RecordingDevice : public SerialDevice {
public:
    // Keeps a reference, so the inner device must outlive this one.
    explicit RecordingDevice(SerialDevice& inner) : m_inner(inner) {}
    bool open(const QString& portName, const LineSettings& settings) override {
        return m_inner.open(portName, settings);
    }
    void close() override { m_inner.close(); }
    // Stores the result before returning it, so the test sees outcomes that the link does not pass
    // on to its caller.
    WriteResult writeByte(std::uint8_t byte, std::chrono::milliseconds wait) override {
        results.push_back(m_inner.writeByte(byte, wait));
        return results.back();
    }
    int pendingOutput() override { return m_inner.pendingOutput(); }
    // Takes nothing at once, so that every byte goes through writeByte and is recorded.
    std::ptrdiff_t writeAvailable(const std::uint8_t*, std::ptrdiff_t) override { return 0; }

    std::vector<WriteResult> results;

private:
    SerialDevice& m_inner;
};

// None of the texts sent over the pseudo-terminal contains this byte, so at the end of a read it
// can be nothing but the closing mark.
const unsigned char kSentinel = 0x7E;

class PtyLink : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running on a terminal that was not made.
    void SetUp() override { ASSERT_TRUE(pty.valid()); }

    bool open(const QString& baud = QStringLiteral("9600"),
              const QString& stop = QStringLiteral("1")) {
        return link.Open(pty.path(), baud, QStringLiteral("8"), stop, QStringLiteral("n"));
    }
    // Everything the link wrote since the last call, closed by a sentinel
    // byte so that a stray extra byte shows.
    QByteArray written(qsizetype expected) {
        link.WriteCommByte(kSentinel);
        // Reads one byte more than expected, for the sentinel. If 1 byte is expected but "AB" was
        // sent, the read stops at "AB", finds no sentinel at the end and returns "AB<missing>". If
        // a byte is lacking, the read runs to its deadline and returns the shorter text.
        const QByteArray got = pty.read(expected + 1);
        return got.endsWith(static_cast<char>(kSentinel)) ? got.chopped(1) : got + "<missing>";
    }

    // The order matters: the link is destroyed first and closes its port through the device, which
    // must still exist then.
    PseudoTerminal pty;
    TermiosSerialDevice device;
    CSerial link{device};
};

QByteArray spaces(int n) {
    return QByteArray(n, ' ');
}

// One text with the bytes expected from sendTextCentered() and from sendText(). The label also
// serves as the test's name.
struct TextCase {
    const char* label;
    QString text;
    QByteArray centered;
    QByteArray plain;
};

// Longer than a display line, so left(n) can cut texts just below, at and above the 19 characters
// that are sent.
const QString k30 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");

// A text is cut to 19 cells. Centred, it starts with a carriage return and half of what is missing
// to 20 cells, rounded down, in spaces: 4 cells give 8 spaces, 9 give 5 and 19 give none. Nothing
// is padded on the right. Accented letters within Latin-1 go out as one byte, such as E9 for the
// last letter of the "eacute" case.
std::vector<TextCase> textCases() {
    return {
        {"empty", QString(), "\r" + spaces(10), ""},
        {"one", QStringLiteral("A"), "\r" + spaces(9) + "A", "A"},
        {"two", QStringLiteral("AB"), "\r" + spaces(9) + "AB", "AB"},
        {"eighteen", k30.left(18), "\r" + spaces(1) + "ABCDEFGHIJKLMNOPQR", "ABCDEFGHIJKLMNOPQR"},
        {"nineteen", k30.left(19), "\rABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQRS"},
        {"twentyfive", k30.left(25), "\rABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQRS"},
        {"thirty", k30, "\rABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQRS"},
        {"eacute", QStringLiteral("caf\u00E9"), "\r" + spaces(8) + "caf\xE9", "caf\xE9"},
        // Beyond Latin-1, letters are written in Latin ones; Latin-1's own stay.
        {"lstroke", QStringLiteral("\u0141\u00F3d\u017A \u0142"),
         "\r" + spaces(7) +
             "L\xF3"
             "dz l",
         "L\xF3"
         "dz l"},
        // Centred by its cells: the two characters take nine.
        {"tokyo", QStringLiteral("\u6771\u4EAC"), "\r" + spaces(5) + "dong jing", "dong jing"},
    };
}

// PtyLink already brings ::testing::Test, so the parameter interface alone is added; TestWithParam
// would bring in a second Test base.
class TextOnPty : public PtyLink, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextOnPty, SendsExactBytes) {
    ASSERT_TRUE(open());
    EXPECT_TRUE(link.sendTextCentered(GetParam().text));
    EXPECT_EQ(written(GetParam().centered.size()), GetParam().centered);
    // Goes out on the same open link, so a byte left over from the centred text would show up
    // here.
    EXPECT_TRUE(link.sendText(GetParam().text));
    EXPECT_EQ(written(GetParam().plain.size()), GetParam().plain);
}

// The label becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Lines, TextOnPty, ::testing::ValuesIn(textCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(PtyLink, CrAndLfReachTheWireUnchanged) {
    // A fresh pty translates LF to CR LF, as a serial port usually does.
    ASSERT_NE(pty.slaveSettings().c_oflag & ONLCR, 0u);
    // Opening has to switch the translation off; otherwise each line feed would arrive as two
    // bytes.
    ASSERT_TRUE(open());
    link.WriteCommByte(0x0D);
    link.WriteCommByte(0x0A);
    // Inside a text they are spaces: only the line protocol moves the cursor.
    link.sendText(QStringLiteral("x\ny\r"));
    for (int i = 0; i < 4; ++i) {
        link.WriteCommByte(0x0A);
    }
    // Ten bytes: the two control bytes, the four of "x y " with both breaks turned into spaces,
    // and four line feeds.
    EXPECT_EQ(written(10), QByteArray("\r\nx y \n\n\n\n"));
}

// The text calls return false on a closed link, but WriteCommByte() and Close() return true. Their
// result therefore does not tell whether a byte went out.
TEST_F(PtyLink, ClosedLinkWritesNothingAndSaysSo) {
    EXPECT_FALSE(link.sendText(QStringLiteral("lost")));
    EXPECT_FALSE(link.sendTextCentered(QStringLiteral("lost")));
    EXPECT_TRUE(link.WriteCommByte('L'));
    EXPECT_TRUE(link.Close());

    ASSERT_TRUE(open());
    EXPECT_TRUE(link.Close());
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(link.sendText(QStringLiteral("lost")));
    EXPECT_TRUE(link.WriteCommByte('L'));
    EXPECT_TRUE(link.Close());

    ASSERT_TRUE(open());
    // Nothing but the sentinel arrives, so what was sent while closed was dropped and not kept for
    // the next opening.
    EXPECT_EQ(written(0), QByteArray());
}

TEST_F(PtyLink, OpeningAnOpenLinkKeepsItsSettings) {
    ASSERT_TRUE(open(QStringLiteral("19200")));
    // Returns true without trying the new name, which could not be opened. The rate read back is
    // still 19200 and the text still reaches the first port.
    EXPECT_TRUE(link.Open(QStringLiteral("/nonexistent"), QStringLiteral("56600"),
                          QStringLiteral("8"), QStringLiteral("1"), QStringLiteral("n")));
    EXPECT_EQ(readBaudRate(pty.slave()), 19200);
    link.sendText(QStringLiteral("ok"));
    EXPECT_EQ(written(2), QByteArray("ok"));
}

TEST_F(PtyLink, PortIsExclusiveWhileOpen) {
    ASSERT_TRUE(open());
    // The second link gets a device object of its own, so the refusal has to come from the port
    // and not from state the two links share.
    TermiosSerialDevice otherDevice;
    CSerial other(otherDevice);
    EXPECT_FALSE(other.Open(pty.path(), QStringLiteral("9600"), QStringLiteral("8"),
                            QStringLiteral("1"), QStringLiteral("n")));
    link.Close();
    EXPECT_TRUE(other.Open(pty.path(), QStringLiteral("9600"), QStringLiteral("8"),
                           QStringLiteral("1"), QStringLiteral("n")));
}

TEST_F(PtyLink, PortThatDoesNotExistLeavesTheLinkClosed) {
    // Three kinds of failure: a path that is missing, an empty name, and a device that can be
    // opened but is not a terminal.
    for (const QString& name : {QDir::currentPath() + QStringLiteral("/ttyMissing"), QString(),
                                QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(link.Open(name, QStringLiteral("9600"), QStringLiteral("8"),
                               QStringLiteral("1"), QStringLiteral("n")));
        EXPECT_FALSE(link.isOpen());
        EXPECT_FALSE(link.sendTextCentered(QStringLiteral("x")));
        EXPECT_TRUE(link.WriteCommByte('x'));
    }
}

TEST_F(PtyLink, RejectedSettingsFailOpenAndFreeThePort) {
    struct Rejected {
        const char* baud;
        const char* dataBits;
        const char* stopBits;
    };
    // A rate of 0, a rate without digits, a negative rate and 9 data bits are each refused. In the
    // first case the rate is what fails, since 1.5 stop bits are accepted elsewhere with a valid
    // rate.
    for (const Rejected& r :
         {Rejected{"0", "8", "1.5"}, Rejected{"0", "8", "1"}, Rejected{"fast", "8", "1"},
          Rejected{"9600", "9", "1"}, Rejected{"-9600", "8", "1"}}) {
        SCOPED_TRACE(std::string(r.baud) + " " + r.dataBits + " " + r.stopBits);
        EXPECT_FALSE(link.Open(pty.path(), QString::fromLatin1(r.baud),
                               QString::fromLatin1(r.dataBits), QString::fromLatin1(r.stopBits),
                               QStringLiteral("n")));
        EXPECT_FALSE(link.isOpen());
    }
    // The port is exclusive while open, so this succeeds only if each failed attempt gave it up
    // again.
    ASSERT_TRUE(open());
    link.sendText(QStringLiteral("free"));
    EXPECT_EQ(written(4), QByteArray("free"));
}

TEST_F(PtyLink, RatesOutsideTheStandardTableAreSet) {
    // The first three have no termios constant and must be set as plain numbers; 19200 has one,
    // and coming last it shows the way back to an ordinary rate.
    for (const char* rate : {"33600", "56600", "128000", "19200"}) {
        SCOPED_TRACE(rate);
        ASSERT_TRUE(open(QString::fromLatin1(rate)));
        // Compares the exact number, so rounding 56600 to the nearby standard 57600 would fail.
        EXPECT_EQ(readBaudRate(pty.slave()), QByteArray(rate).toLong());
        link.Close();
    }
}

TEST_F(PtyLink, OtherLineSettingsStayAsThePortHadThem) {
    termios tio = pty.slaveSettings();
    // Sets flow control and two stop bits before the link opens the port, so that a link resetting
    // them to defaults would be noticed.
    tio.c_cflag |= CRTSCTS | CSTOPB;
    tio.c_iflag |= IXON;
    ASSERT_EQ(::tcsetattr(pty.slave(), TCSANOW, &tio), 0);

    ASSERT_TRUE(open(QStringLiteral("9600"), QStringLiteral("1.0")));
    const termios after = pty.slaveSettings();
    EXPECT_NE(after.c_cflag & CRTSCTS, 0u);
    EXPECT_NE(after.c_iflag & IXON, 0u);
    EXPECT_NE(after.c_cflag & CSTOPB, 0u) << "an unknown stop-bits text keeps the port's";
    link.Close();

    // From here each opening starts from the opposite state: "1" has to clear the bit that was
    // set, and "2" has to set it again.
    ASSERT_TRUE(open(QStringLiteral("9600"), QStringLiteral("1")));
    EXPECT_EQ(pty.slaveSettings().c_cflag & CSTOPB, 0u);
    link.Close();
    ASSERT_TRUE(open(QStringLiteral("9600"), QStringLiteral("2")));
    EXPECT_NE(pty.slaveSettings().c_cflag & CSTOPB, 0u);
    link.Close();
    // Clears the bit once more; otherwise 1.5 would find it already set by "2" and the check would
    // prove nothing.
    ASSERT_TRUE(open(QStringLiteral("9600"), QStringLiteral("1")));
    link.Close();
    ASSERT_TRUE(open(QStringLiteral("9600"), QStringLiteral("1.5")));
    EXPECT_NE(pty.slaveSettings().c_cflag & CSTOPB, 0u) << "1.5 stop bits are sent as 2";
    link.sendText(QStringLiteral("lit"));
    EXPECT_EQ(written(3), QByteArray("lit"));
}

TEST_F(PtyLink, WritingAfterTheFarEndClosedDoesNotBlock) {
    // Sits between the link and the real device, so the result of each byte written can be
    // examined afterwards.
    RecordingDevice recording(device);
    CSerial watched(recording);
    ASSERT_TRUE(watched.Open(pty.path(), QStringLiteral("9600"), QStringLiteral("8"),
                             QStringLiteral("1"), QStringLiteral("n")));
    pty.closeMaster();

    // Runs on a thread of its own, so the test can measure from outside whether the writes finish
    // within a minute.
    auto writes = std::async(std::launch::async, [&watched] {
        watched.sendTextCentered(k30);
        for (int i = 0; i < 4; ++i) {
            watched.WriteCommByte(0x0A);
        }
        return watched.Close();
    });
    ASSERT_EQ(writes.wait_for(60s), std::future_status::ready);
    EXPECT_TRUE(writes.get());
    // Without this, the loop below would pass even if no byte had been tried.
    ASSERT_FALSE(recording.results.empty());
    // Finishing in time is not enough: a byte that waited and then gave up would also finish, but
    // with a result other than Failed.
    for (SerialDevice::WriteResult result : recording.results) {
        EXPECT_EQ(result, SerialDevice::WriteResult::Failed) << "a byte waited instead";
    }
}

// Settings as the link requests them, on the fake: a pty keeps only 8N1.
struct SettingsCase {
    const char* label;
    const char* baud;
    const char* dataBits;
    const char* stopBits;
    const char* parity;
    LineSettings expected;
};

class RequestedSettings : public ::testing::TestWithParam<SettingsCase> {};

// The fake does not judge the settings, so values a real port would refuse, such as a negative
// rate, can be seen as the link passes them on.
TEST_P(RequestedSettings, AreReadAsWritten) {
    FakeSerialDevice fake;
    CSerial link(fake);
    const SettingsCase& c = GetParam();
    ASSERT_TRUE(link.Open(QStringLiteral("/dev/ttyUSB0"), QString::fromUtf8(c.baud),
                          QString::fromUtf8(c.dataBits), QString::fromUtf8(c.stopBits),
                          QString::fromUtf8(c.parity)));
    EXPECT_EQ(fake.portName, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(fake.settings.baudRate, c.expected.baudRate);
    EXPECT_EQ(fake.settings.dataBits, c.expected.dataBits);
    EXPECT_EQ(fake.settings.parity, c.expected.parity);
    EXPECT_EQ(fake.settings.stopBits, c.expected.stopBits);
}

using P = LineSettings::Parity;
using S = LineSettings::StopBits;
// Numbers are read from the front: blanks are skipped, a sign counts, and the rest is ignored, so
// " 115200baud" gives 115200. Without digits the value is 0, and a rate too large for an int stops
// at 2147483647. Data bits keep the low byte: 264 - 256 = 8. Stop bits must match exactly, so "
// 2", "2 " and "1.0" keep the port's setting. Parity goes by lower-case words or their initials;
// "N" and an empty text keep it as well.
INSTANTIATE_TEST_SUITE_P(
    Strings, RequestedSettings,
    ::testing::Values(
        SettingsCase{"plain", "9600", "8", "1", "n", {9600, 8, P::None, S::One}},
        SettingsCase{"evenTwoStops", "19200", "7", "2", "e", {19200, 7, P::Even, S::Two}},
        SettingsCase{"oddOneAndHalf", "56600", "8", "1.5", "o", {56600, 8, P::Odd, S::OneAndHalf}},
        SettingsCase{"leadingDigitsAndLowByte",
                     " 115200baud",
                     "264",
                     "1",
                     "odd",
                     {115200, 8, P::Odd, S::One}},
        SettingsCase{"unknownKeep", "", "", "1.0", "N", {0, 0, P::Keep, S::Keep}},
        SettingsCase{"noDigits", "fast", "seven", "", "", {0, 0, P::Keep, S::Keep}},
        SettingsCase{"signs", "-1200", "+7", " 2", "even", {-1200, 7, P::Even, S::Keep}},
        SettingsCase{
            "clampedRate", "99999999999", "8", "2 ", "none", {2147483647, 8, P::None, S::Keep}}),
    [](const auto& info) { return std::string(info.param.label); });

// For links on the fake device, which opens no real port of this name. The result is returned so
// that the test can assert it.
bool openOn(CSerial& link) {
    return link.Open(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("9600"), QStringLiteral("8"),
                     QStringLiteral("1"), QStringLiteral("n"));
}

TEST(StalledDisplay, WaitsForOneByteThenHoldsWhatFollowsUntilItDrains) {
    FakeSerialDevice fake;
    CSerial link(fake);
    ASSERT_TRUE(openOn(link));
    link.sendText(QStringLiteral("ok"));
    fake.stall();

    // Succeeds although nothing arrives, because the bytes are held. Two write calls came from
    // "ok"; the third is the carriage return, which waits 1000 ms in vain.
    EXPECT_TRUE(link.sendTextCentered(QStringLiteral("scrolling title")));
    EXPECT_EQ(fake.writeCalls, 3) << "only the first byte after the stall may wait";
    EXPECT_EQ(fake.waits.back(), 1000ms);
    EXPECT_TRUE(link.WriteCommByte(0x0A));
    // While bytes are held, pump() asks the port how much output is pending instead of writing, so
    // the write count stays at 3.
    link.pump();
    EXPECT_EQ(fake.writeCalls, 3);
    EXPECT_GT(fake.pendingQueries, 0);
    EXPECT_EQ(fake.bytes, QByteArray("ok"));

    fake.drain();
    // A send delivers what is held before its own text, which keeps the order. The title has 15
    // characters, hence the 2 spaces before it.
    link.sendText(QStringLiteral("back"));
    EXPECT_EQ(fake.bytes, QByteArray("ok\r  scrolling title\nback"));
    EXPECT_EQ(link.heldBytes(), 0);
}

// What a stalled display gets once it drains: a newer scroller line replaces
// a held one, everything else arrives in order.
struct HeldCase {
    const char* label;
    // The calls made on the link between the stall and the drain.
    std::function<void(CSerial&)> whileStalled;
    bool closeAfter;  // drained by Close() rather than by the next tick
    QByteArray arrives;
};

class HeldBytes : public ::testing::TestWithParam<HeldCase> {};

TEST_P(HeldBytes, OnlyAHeldScrollerLineIsReplaced) {
    const HeldCase& c = GetParam();
    FakeSerialDevice fake;
    CSerial link(fake);
    ASSERT_TRUE(openOn(link));
    // Stalls before the first byte, so whatever arrives later was held first.
    fake.stall();
    c.whileStalled(link);
    // A pump during the stall must neither deliver nor lose anything.
    link.pump();
    EXPECT_EQ(fake.bytes, QByteArray());
    fake.drain();
    if (c.closeAfter) {
        // Close() has to hand over the held bytes itself, since no pump follows it.
        link.Close();
    } else {
        link.pump();
    }
    EXPECT_EQ(fake.bytes, c.arrives);
}

// A new line, the text centred with (20 - 13) / 2 = 3 spaces, and another new line: 21 bytes in
// all.
const QByteArray kStopBlock = "\r\n\r   Radio STOPPED\r\n";

// A line gives way to a newer one only while it is the last thing held. Anything sent after it, be
// it a line break, a text or a stop block, fixes it in place. Lines sent with sendLine() start
// with a carriage return and are not centred.
INSTANTIATE_TEST_SUITE_P(Stalled, HeldBytes,
                         ::testing::Values(HeldCase{"ScrollerLines",
                                                    [](CSerial& link) {
                                                        link.sendLine(u"one");
                                                        link.sendLine(u"two");
                                                        link.sendLine(u"three");
                                                    },
                                                    false, "\rthree"},
                                           HeldCase{"StopBlock",
                                                    [](CSerial& link) {
                                                        link.sendLine(u"one");
                                                        link.sendStopBlock(
                                                            QStringLiteral("Radio STOPPED"));
                                                        // "one" stays because the stop block follows it;
                                                        // "two" is last in the queue and gives way to
                                                        // "three".
                                                        link.sendLine(u"two");
                                                        link.sendLine(u"three");
                                                    },
                                                    false, "\rone" + kStopBlock + "\rthree"},
                                           HeldCase{"LineBreaks",
                                                    [](CSerial& link) {
                                                        link.sendLine(u"one");
                                                        link.sendNewLine();
                                                        link.sendLine(u"two");
                                                        // Lands behind "two", which therefore stays, and
                                                        // "three" is added after both.
                                                        link.sendText(u"more");
                                                        link.sendLine(u"three");
                                                    },
                                                    false, "\rone\r\n\rtwomore\rthree"},
                                           HeldCase{"ClosingLineFeeds",
                                                    [](CSerial& link) {
                                                        link.sendLine(u"one");
                                                        link.sendLine(u"two");
                                                        // "one" has already given way to "two"; the four
                                                        // line feeds follow it and go out with Close().
                                                        link.sendClosingLineFeeds();
                                                    },
                                                    true, "\rtwo\n\n\n\n"}),
                         [](const auto& info) { return std::string(info.param.label); });

// A line goes out in one write as far as the port takes it; the rest follows
// byte by byte with the byte wait, and after a stall all of it is held.
TEST(LineWrites, WhatThePortDoesNotTakeAtOnceFollowsByteByByte) {
    // The lines below have 20 and 19 bytes, so the values run from nothing taken at once to more
    // than a whole line.
    for (const int takeAtOnce : {0, 1, 7, 22, 23, 64}) {
        SCOPED_TRACE(takeAtOnce);
        FakeSerialDevice fake;
        fake.takeAtOnce = takeAtOnce;
        CSerial link(fake);
        ASSERT_TRUE(openOn(link));
        link.sendTextCentered(QStringLiteral("Lanterns on the Northern Canal"));
        EXPECT_EQ(fake.bytes, "\rLanterns on the Nor");
        // Starts afresh, so that the second line alone is counted.
        fake.bytes.clear();
        fake.writeCalls = 0;
        link.sendTextCentered(QStringLiteral("Slow Orbit ~ 14 c"));
        EXPECT_EQ(fake.bytes, "\r Slow Orbit ~ 14 c");
        // The line has 19 bytes: a carriage return, one space and 17 characters. With 7 taken at
        // once, 12 single writes follow; with 22 or more there are none, and max() keeps the
        // expected number from going negative.
        EXPECT_EQ(fake.writeCalls, std::max(0, 19 - takeAtOnce));
    }

    FakeSerialDevice stalling;
    stalling.takeAtOnce = 4;
    CSerial link(stalling);
    ASSERT_TRUE(openOn(link));
    // Fits into the 4 bytes taken at once, so it needs no single write and the count below belongs
    // to the stalled text alone.
    link.sendText(QStringLiteral("ok"));
    stalling.stall();
    link.sendText(QStringLiteral("scrolling title"));
    EXPECT_EQ(stalling.bytes, QByteArray("ok"));
    EXPECT_EQ(stalling.writeCalls, 1) << "only the first byte after the stall may wait";
    stalling.drain();
    link.sendText(QStringLiteral("back again"));
    EXPECT_EQ(stalling.bytes, QByteArray("okscrolling titleback again"));
}

TEST(StalledDisplay, PortThatCannotTellItsQueueIsTriedWithoutWaiting) {
    FakeSerialDevice fake;
    CSerial link(fake);
    ASSERT_TRUE(openOn(link));
    fake.stall();
    link.WriteCommByte('a');
    // From here the port cannot say whether it has drained, so the link has to find out by
    // writing. It does so with a wait of 0 ms, so a display that is still stalled costs no further
    // second.
    fake.queueUnknown = true;
    link.WriteCommByte('b');
    EXPECT_EQ(fake.writeCalls, 2);
    EXPECT_EQ(fake.waits.back(), 0ms);
    fake.drain();
    link.pump();
    // 'a' was held first and stays ahead of 'b'.
    EXPECT_EQ(fake.bytes, QByteArray("ab"));
}

TEST(StalledDisplay, ADisplayThatTakesNothingIsNotHeldForWithoutBound) {
    FakeSerialDevice fake;
    CSerial link(fake);
    ASSERT_TRUE(openOn(link));
    fake.stall();
    // A thousand blocks of 21 bytes come to 21000 bytes, all sent while the port takes nothing.
    for (int i = 0; i < 1000; ++i) {
        link.sendStopBlock(QStringLiteral("Radio STOPPED"));
    }
    EXPECT_LE(link.heldBytes(), CSerial::kHeldBound);
    // The held bytes end less than one block below the bound, so the space is used up and not
    // cleared on reaching the limit.
    EXPECT_GT(link.heldBytes(), CSerial::kHeldBound - kStopBlock.size());
    // After the first byte has waited in vain, none of the later blocks tries the port again, so a
    // long stall does not cost a wait per block.
    EXPECT_EQ(fake.writeCalls, 1);
}

TEST(LinkLifetime, OpenFailureAndCloseReachTheDevice) {
    FakeSerialDevice fake;
    fake.failOpen = true;
    {
        // The inner scope ends the link while the fake lives on, so the effect of the destructor
        // can be checked.
        CSerial link(fake);
        EXPECT_FALSE(link.Open(QStringLiteral("/dev/ttyS0"), QStringLiteral("9600"),
                               QStringLiteral("8"), QStringLiteral("1"), QStringLiteral("n")));
        EXPECT_FALSE(link.isOpen());
        EXPECT_TRUE(link.WriteCommByte('x'));
        // After a failed opening, a byte is accepted but does not reach the device.
        EXPECT_EQ(fake.writeCalls, 0);

        fake.failOpen = false;
        ASSERT_TRUE(link.Open(QStringLiteral("/dev/ttyS0"), QStringLiteral("9600"),
                              QStringLiteral("8"), QStringLiteral("1"), QStringLiteral("n")));
        EXPECT_EQ(fake.openCalls, 2);
    }
    // Two openings but one close: the failed one leaves nothing to close.
    EXPECT_EQ(fake.closeCalls, 1) << "the destructor closes an open link";
    EXPECT_FALSE(fake.isOpen);
}

}  // namespace
