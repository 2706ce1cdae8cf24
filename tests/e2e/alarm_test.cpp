/*
 * Checks the alarm of the running program from outside, over a private session bus. The fixture
 * writes an alarm for a coming minute into orvanta.conf, starts the program and reads volume,
 * status and title through playerctl. One test follows the rising volume of a station that
 * answers; the other uses an address where nothing listens and expects the alarm tone in its
 * place. The bus address is put into the environment before the program starts and replaced by the
 * saved value afterwards.
 */
#include "support/E2eHarness.h"
#include "support/PrivateBus.h"
#include "support/QtPrinters.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <iostream>

namespace dp = displayProtocol;

namespace {

// Keeps playerctl to this program, whatever other players are on the bus.
const QString kPlayer = QStringLiteral("--player=orvanta");

// An address on loopback where nothing answers: a port just given up.
QString deadAddress() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which makes bind() pick a free one. getsockname() writes that port back
    // into the structure, where it is still readable after the socket is closed.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // The port is stored in network byte order; without ntohs(), port 8080 would come out as 36895
    // on a little-endian machine.
    return QStringLiteral("http://127.0.0.1:%1/station.pls").arg(ntohs(address.sin_port));
}

// The real program with an alarm set in its preferences file for the coming
// minute, on a session bus of the test's own; the volume and the title are
// read through the desktop media controls.
class AlarmTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(bus.error(), QString());
        ASSERT_EQ(station.error(), QString());
        ASSERT_EQ(sandbox.error(), QString());
        m_savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        // A process learns its session bus from this variable, so it is set before any test starts
        // the program.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    }
    void TearDown() override { qputenv("DBUS_SESSION_BUS_ADDRESS", m_savedBus); }

    // Starts the program with the alarm 30 to 90 seconds ahead at 80 %;
    // returns when the alarm time is.
    QDateTime startWithAlarm(const QString& address) {
        const QDateTime now = QDateTime::currentDateTime();
        // Goes 90 seconds ahead and cuts back to the full minute, since the file stores only hours
        // and minutes. From 10:00:20 that is 10:01:50 and then 10:01:00, 40 seconds away.
        const QDateTime ring = now.addSecs(90).addSecs(-now.addSecs(90).time().second());
        const QString conf = sandbox.configPath(QStringLiteral("orvanta/orvanta.conf"));
        QDir().mkpath(QFileInfo(conf).absolutePath());
        QSaveFile file(conf);
        // The normal volume of 30 and the alarm volume of 80 differ on purpose: the tests read
        // them as 0.3 and 0.8 and so can tell which one is in force.
        const QByteArray text = "[Audio]\nVolume=30\n[Alarm]\nEnabled=true\nTime=" +
                                ring.time().toString(u"HH:mm").toLatin1() +
                                "\nStation=" + address.toUtf8() + "\nVolume=80\n";
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size() &&
                    file.commit());
        QProcess* process = sandbox.startRunningCopy({{QStringLiteral("Wake"), address}},
                                                     E2eSandbox::settingsBytes(0, false, false));
        EXPECT_NE(process, nullptr);
        // playerctl succeeds once the program's media controls are on the bus; until then the
        // reads in the tests would have nothing to answer them.
        EXPECT_TRUE(E2eSandbox::waitFor(
            [this] { return playerctl({QStringLiteral("status")}).exitCode == 0; }, kE2eStartMs));
        return ring;
    }

    PrivateBus::Result playerctl(const QStringList& arguments) {
        return bus.run(QStringLiteral("playerctl"), QStringList{kPlayer} + arguments);
    }
    QString read(const QStringList& arguments) { return playerctl(arguments).out.trimmed(); }
    // A fraction, so 30 % reads as 0.3. Output that is not a number becomes 0.
    double volume() { return read({QStringLiteral("volume")}).toDouble(); }

    PrivateBus bus;
    // Shared between the tests, while the bus and the sandbox are new for each.
    LocalStation& station = LocalStation::shared();
    E2eSandbox sandbox;

private:
    QByteArray m_savedBus;
};

TEST_F(AlarmTest, PlaysTheStationWithRisingVolume) {
    const QStringList tracks = station.titles(QStringLiteral("MP3_TITLES"));
    // Remembers how much the display has received so far, so that the track search below looks
    // only at what comes after this point.
    const qsizetype mark = sandbox.display().size();
    startWithAlarm(station.value(QStringLiteral("PLS_MP3")));
    EXPECT_DOUBLE_EQ(volume(), 0.3);
    EXPECT_EQ(read({QStringLiteral("status")}), QStringLiteral("Stopped"));

    // The alarm begins below the normal volume, so the first drop under 0.3 marks the start of the
    // ramp.
    ASSERT_TRUE(E2eSandbox::waitFor([&] { return volume() < 0.3; }, kE2ePlayMs));
    // The ramp, sampled through the controls until it reaches the alarm's volume.
    QElapsedTimer clock;
    clock.start();
    // A sample is stored only when the volume differs from the last one. Repeated readings
    // therefore do not break the check for a strict rise, but a fall would be stored and fail it.
    std::vector<std::pair<qint64, double>> samples;
    E2eSandbox::waitFor(
        [&] {
            const double now = volume();
            if (samples.empty() || samples.back().second != now) {
                samples.emplace_back(clock.elapsed(), now);
            }
            return now >= 0.8;
        },
        kE2ePlayMs);
    std::cout << "ramp (ms, volume):";
    for (const auto& [ms, v] : samples) {
        std::cout << ' ' << ms << ':' << v;
    }
    std::cout << '\n';
    // At least five different volumes, so that a jump straight to the target does not count as a
    // ramp.
    ASSERT_GE(samples.size(), 5u);
    EXPECT_LE(samples.front().second, 0.1);
    EXPECT_DOUBLE_EQ(samples.back().second, 0.8);
    for (std::size_t i = 1; i < samples.size(); ++i) {
        EXPECT_GT(samples[i].second, samples[i - 1].second);
    }
    // About a minute: bounds far from any machine's speed.
    EXPECT_GT(samples.back().first, 30000);
    EXPECT_TRUE(sandbox.waitForDisplay(
        mark, [&](const QByteArray& bytes) { return dp::trackShown(bytes, tracks).has_value(); },
        kE2ePlayMs))
        << dp::readable(sandbox.display().bytesFrom(mark));
    EXPECT_EQ(read({QStringLiteral("status")}), QStringLiteral("Playing"));
}

TEST_F(AlarmTest, ADeadStationSoundsTheTone) {
    startWithAlarm(deadAddress());
    ASSERT_TRUE(E2eSandbox::waitFor(
        [&] {
            return read({QStringLiteral("metadata"), QStringLiteral("title")}) ==
                   QStringLiteral("Alarm");
        },
        kE2ePlayMs + 60000));
    // The wait above has a minute added because the alarm itself may be up to 90 seconds away when
    // it begins.
    EXPECT_EQ(read({QStringLiteral("status")}), QStringLiteral("Playing"));
    EXPECT_DOUBLE_EQ(volume(), 0.8);

    ASSERT_EQ(playerctl({QStringLiteral("stop")}).exitCode, 0);
    EXPECT_TRUE(E2eSandbox::waitFor(
        [&] { return read({QStringLiteral("status")}) == QStringLiteral("Stopped"); },
        kE2eStartMs));
    // After the stop, both the tone's title and the alarm's volume must be gone, with the volume
    // back at the 30 from the preferences file.
    EXPECT_NE(read({QStringLiteral("metadata"), QStringLiteral("title")}), QStringLiteral("Alarm"));
    EXPECT_DOUBLE_EQ(volume(), 0.3);
}

}  // namespace
