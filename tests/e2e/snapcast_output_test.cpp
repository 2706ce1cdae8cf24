/*
 * Plays a local station through a Snapcast server to two clients and judges the sound by the PCM
 * files that the clients write. SetUp brings up the server and then the clients, startOnSnapcast
 * writes the preferences and settings before it starts the program, and the tests change the
 * output by replacing the preferences file while the program runs. Audio goes from the program to
 * sourcePort and from the server's streamPort to the clients. The checks poll the end of each
 * file, the display and the station's listener count.
 */
#include "support/E2eHarness.h"
#include "support/RecordedAudio.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dp = displayProtocol;

namespace {

// 48000 frames a second, two channels, two bytes a sample: 192000 bytes, which makes kWindow 38400
// bytes or 9600 frames. The functions below assume this format of the clients' files.
constexpr qsizetype kBytesPerSecond = 48000 * 2 * 2;
// A fifth of a second of the clients' PCM, long enough to tell a tone.
constexpr qsizetype kWindow = kBytesPerSecond / 5;

// A port of loopback nobody listens on now.
quint16 freePort() {
    // Port 0 lets the kernel choose, and getsockname reads the choice back. The socket is closed
    // so that the server can bind the port, which is not reserved in between. Returns 0 when a
    // step fails.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return bound ? ntohs(address.sin_port) : 0;
}

// The power of one frequency in 16-bit stereo PCM, left channel (Goertzel).
double powerAt(const QByteArray& pcm, double hz) {
    // Runs a recurrence over the even samples and takes the squared magnitude from its last two
    // states. Dividing by the frames squared removes the length: a steady sine of amplitude 1000
    // gives about 250000, a quarter of its square. At least one frame is needed; hearsStation
    // returns earlier on an empty tail.
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    const qsizetype frames = pcm.size() / 4;
    const double k = 2 * std::cos(2 * M_PI * hz / 48000);
    double s1 = 0;
    double s2 = 0;
    for (qsizetype i = 0; i < frames; ++i) {
        const double s = samples[2 * i] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / static_cast<double>(frames * frames);
}

// Root mean square over both channels, in sample units: a sine of amplitude 1000 in both gives
// about 707. Empty input gives 0.
double rms(const QByteArray& pcm) {
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    const qsizetype count = pcm.size() / 2;
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        sum += double(samples[i]) * samples[i];
    }
    return count > 0 ? std::sqrt(sum / static_cast<double>(count)) : 0;
}

// A Snapcast client writing what it plays to a file.
struct Client {
    QString path;
    std::unique_ptr<QProcess> process;

    QByteArray tail(qsizetype size) const {
        QFile file(path);
        // Empty means that a full window is not there yet; callers count that as neither station
        // nor silence.
        if (!file.open(QIODevice::ReadOnly) || file.size() < size) {
            return {};
        }
        // Whole frames only.
        file.seek((file.size() - size) & ~qint64(3));
        // The offset was rounded down to a multiple of 4 so that left and right stay in place.
        // With 38403 bytes in the file and 38400 asked for, offset 3 becomes 0 and the last 3
        // bytes are left out.
        return file.read(size);
    }
    qint64 size() const { return QFileInfo(path).size(); }
};

// The real program playing the local station's MP3 mount into a real
// Snapcast server, on loopback, heard by two real clients.
class SnapcastOutputTest : public ::testing::Test {
protected:
    // Titles that change every two seconds show that the station plays on.
    static void SetUpTestSuite() {
        s_station = std::make_unique<LocalStation>(LocalStation::Tracks::Short);
    }
    static void TearDownTestSuite() { s_station.reset(); }

    // The ports come first, since the configuration names them, and the clients only once the
    // server accepts streams. A failed assertion skips the test body, but TearDown still runs and
    // finds only the clients that started.
    void SetUp() override {
        ASSERT_EQ(station.error(), QString());
        ASSERT_EQ(sandbox.error(), QString());
        tones = station.tones(QStringLiteral("MP3_TONES"));
        ASSERT_FALSE(tones.isEmpty());
        for (quint16* port : {&sourcePort, &streamPort, &controlPort}) {
            *port = freePort();
            ASSERT_NE(*port, 0);
        }
        // With mode=server the Snapcast server listens on sourcePort and the program connects to
        // it, so writePreferences names the same port.
        ASSERT_TRUE(sandbox.writeFile(
            QStringLiteral("snapserver.conf"),
            QStringLiteral("[server]\ndatadir = %1\n"
                           "[http]\nenabled = false\n"
                           "[tcp]\nenabled = true\nbind_to_address = 127.0.0.1\nport = %2\n"
                           "[stream]\nbind_to_address = 127.0.0.1\nport = %3\n"
                           "source = tcp://127.0.0.1:%4?name=Orvanta&mode=server\n"
                           "[logging]\nsink = stderr\n")
                .arg(sandbox.workPath(QString()))
                .arg(controlPort)
                .arg(streamPort)
                .arg(sourcePort)
                .toUtf8()));
        server.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // No announcement on the network: the zeroconf daemon is not found.
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + sandbox.workPath(QStringLiteral("none")));
        server.setProcessEnvironment(environment);
        server.start(QStringLiteral("snapserver"),
                     {QStringLiteral("-c"), sandbox.workPath(QStringLiteral("snapserver.conf"))});
        ASSERT_TRUE(server.waitForStarted(kE2eStartMs));
        QByteArray log;
        ASSERT_TRUE(E2eSandbox::waitFor(
            [&] {
                log += server.readAll();
                return log.contains("Creating stream acceptor") ||
                       server.state() != QProcess::Running;
            },
            kE2eStartMs))
            << log.toStdString();
        ASSERT_EQ(server.state(), QProcess::Running) << log.toStdString();
        for (int i = 0; i < 2; ++i) {
            Client client;
            client.path = sandbox.workPath(QStringLiteral("room%1.pcm").arg(i));
            client.process = std::make_unique<QProcess>();
            client.process->setProcessChannelMode(QProcess::MergedChannels);
            // Both clients run on one host, so each gets its own host ID and instance number:
            // room0 has 1, room1 has 2.
            client.process->start(
                QStringLiteral("snapclient"),
                {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                 QString::number(streamPort), QStringLiteral("--hostID"),
                 QStringLiteral("room%1").arg(i), QStringLiteral("-i"), QString::number(i + 1),
                 QStringLiteral("--player"), QStringLiteral("file:filename=") + client.path,
                 QStringLiteral("--logsink"), QStringLiteral("stderr")});
            ASSERT_TRUE(client.process->waitForStarted(kE2eStartMs));
            clients.push_back(std::move(client));
        }
    }

    void TearDown() override {
        for (Client& client : clients) {
            client.process->kill();
            client.process->waitForFinished();
        }
        server.kill();
        server.waitForFinished();
    }

    // Writes the file aside and renames it over the old one, so a running program reads either the
    // old or the new text, never half of it. A failed assertion returns only from here, so
    // startOnSnapcast asks HasFatalFailure afterwards.
    void writePreferences(const QString& kind) {
        ASSERT_TRUE(sandbox.writeFile(
            QStringLiteral("orvanta.conf.new"),
            QStringLiteral("[Output]\nKind=%1\nSnapcastHost=127.0.0.1\nSnapcastPort=%2\n")
                .arg(kind)
                .arg(sourcePort)
                .toUtf8()));
        const QString target = sandbox.configPath(QStringLiteral("orvanta/orvanta.conf"));
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(std::rename(qPrintable(sandbox.workPath(QStringLiteral("orvanta.conf.new"))),
                                qPrintable(target)) == 0);
    }

    // The program on the station, its output the Snapcast server; playing
    // from the start, or stopped. Null when it did not start.
    QProcess* startOnSnapcast(bool playing) {
        writePreferences(QStringLiteral("snapcast"));
        if (HasFatalFailure() ||
            !sandbox.writeFile(
                QStringLiteral("Stations.settings"),
                E2eSandbox::stationsBytes({{QStringLiteral("Loopback MP3"),
                                            station.value(QStringLiteral("PLS_MP3"))}})) ||
            !sandbox.writeFile(QStringLiteral("Settings.settings"),
                               E2eSandbox::settingsBytes(0, playing, false))) {
            return nullptr;
        }
        QProcess& program = sandbox.start();
        if (!sandbox.becomesRunningCopy(program)) {
            ADD_FAILURE() << sandbox.output(program).toStdString();
            return nullptr;
        }
        return &program;
    }

    // A title comes on the display after mark: the station plays on here.
    bool titleShownAfter(qsizetype mark) {
        return sandbox.waitForDisplay(
            mark,
            [&](const QByteArray& bytes) {
                return dp::trackShown(bytes, station.titles(QStringLiteral("MP3_TITLES")))
                    .has_value();
            },
            kE2ePlayMs);
    }

    // The station's tone, loud, in the latest audio of the client.
    bool hearsStation(const Client& client) const {
        // The loudness check is needed because the ratio below says nothing about level: a faint
        // tone would pass it. A steady sine reaches 300 at an amplitude of about 425 of 32767.
        const QByteArray pcm = client.tail(kWindow);
        if (pcm.isEmpty() || rms(pcm) < 300) {
            return false;
        }
        // The strongest tone is compared with a point 12 Hz above the first. A window of 9600
        // frames resolves 5 Hz, so 12 Hz is 2.4 steps away and a pure tone leaks about a
        // sixty-third of its power there, which clears the factor of 20. A shorter window would
        // spread the tone wider. SetUp makes sure that tones is not empty.
        double strongest = 0;
        for (const int tone : tones) {
            strongest = std::max(strongest, powerAt(pcm, tone));
        }
        // Between two of the station's tones nothing sounds.
        return strongest > 20 * powerAt(pcm, tones.front() + 12.0);
    }
    bool hearsSilence(const Client& client) const {
        // This looks at the end of the file, not at the clock: a client that stopped writing would
        // still show its last sound, so quiet samples have to arrive first. Between 30 and 300
        // neither this nor hearsStation holds.
        const QByteArray pcm = client.tail(kWindow);
        return !pcm.isEmpty() && rms(pcm) < 30;
    }
    bool allHear(bool station) const {
        // allHear(false) is not the opposite of allHear(true): with one room playing and the other
        // silent, both are false.
        for (const Client& client : clients) {
            if (station ? !hearsStation(client) : !hearsSilence(client)) {
                return false;
            }
        }
        return true;
    }
    int listeners() const {
        return recordedAudio::listenersOn(station.value(QStringLiteral("ICECAST_PORT")),
                                          QStringLiteral("/demo.mp3"));
    }

    static std::unique_ptr<LocalStation> s_station;
    // Binds when the fixture is built, which googletest does after SetUpTestSuite, so s_station is
    // already set.
    LocalStation& station = *s_station;
    E2eSandbox sandbox;
    QList<int> tones;
    quint16 sourcePort = 0;
    quint16 streamPort = 0;
    quint16 controlPort = 0;
    QProcess server;
    std::vector<Client> clients;
};

std::unique_ptr<LocalStation> SnapcastOutputTest::s_station;

// Play sounds in both rooms within 10 s of PLAY, from the one connection
// to the station; STOP silences them; back on this computer the station
// plays on while the rooms fall silent.
TEST_F(SnapcastOutputTest, BothRoomsHearTheStationAndThisComputerTakesItBack) {
    QProcess* started = startOnSnapcast(false);
    ASSERT_NE(started, nullptr);
    QProcess& program = *started;

    QElapsedTimer sincePlay;
    sincePlay.start();
    ASSERT_TRUE(sandbox.run({QStringLiteral("PLAY")}).finished);
    std::vector<qint64> heardAfter(clients.size(), -1);
    EXPECT_TRUE(E2eSandbox::waitFor(
        [&] {
            bool all = true;
            // No early exit, so a late room 0 doesn't hold back the time noted for room 1. With
            // {2100, -1} the wait goes on for room 1 alone.
            for (std::size_t i = 0; i < clients.size(); ++i) {
                if (heardAfter[i] < 0 && hearsStation(clients[i])) {
                    heardAfter[i] = sincePlay.elapsed();
                }
                all = all && heardAfter[i] >= 0;
            }
            return all;
        },
        10000))
        << sandbox.output(program).toStdString();
    for (std::size_t i = 0; i < clients.size(); ++i) {
        std::printf("room %zu: sound %lld ms after PLAY\n", i,
                    static_cast<long long>(heardAfter[i]));
    }
    EXPECT_EQ(listeners(), 1);

    ASSERT_TRUE(sandbox.run({QStringLiteral("STOP")}).finished);
    EXPECT_TRUE(E2eSandbox::waitFor([&] { return allHear(false); }, kE2ePlayMs));

    // The rooms have to hear the station again first, or the silence left by STOP would pass for
    // the effect of the switch.
    ASSERT_TRUE(sandbox.run({QStringLiteral("PLAY")}).finished);
    ASSERT_TRUE(E2eSandbox::waitFor([&] { return allHear(true); }, kE2ePlayMs));
    QElapsedTimer sinceSwitch;
    sinceSwitch.start();
    const qsizetype mark = sandbox.display().size();
    writePreferences(QStringLiteral("local"));
    EXPECT_TRUE(E2eSandbox::waitFor([&] { return allHear(false); }, kE2ePlayMs));
    std::printf("rooms silent %lld ms after the switch to this computer\n",
                static_cast<long long>(sinceSwitch.elapsed()));
    // The station plays on here, on the connection it had.
    EXPECT_TRUE(titleShownAfter(mark))
        << dp::readable(sandbox.display().bytes()) << sandbox.output(program).toStdString();
    EXPECT_EQ(listeners(), 1);

    // And back to the rooms while it plays.
    sinceSwitch.restart();
    writePreferences(QStringLiteral("snapcast"));
    EXPECT_TRUE(E2eSandbox::waitFor([&] { return allHear(true); }, kE2ePlayMs));
    std::printf("rooms hear the station %lld ms after the switch to Snapcast\n",
                static_cast<long long>(sinceSwitch.elapsed()));
    EXPECT_EQ(listeners(), 1);
    EXPECT_EQ(program.state(), QProcess::Running);
}

// The server going away mid-play leaves the station playing here, on the
// connection it had, and the program says why.
TEST_F(SnapcastOutputTest, AServerThatGoesAwayGivesWayToThisComputer) {
    QProcess* started = startOnSnapcast(true);
    ASSERT_NE(started, nullptr);
    QProcess& program = *started;
    ASSERT_TRUE(E2eSandbox::waitFor([&] { return allHear(true); }, kE2ePlayMs));

    server.kill();
    server.waitForFinished();
    EXPECT_TRUE(E2eSandbox::waitFor(
        [&] {
            return sandbox.output(program).contains(
                QStringLiteral("The server closed the connection."));
        },
        kE2ePlayMs))
        << sandbox.output(program).toStdString();
    // Taken after the message, so the title has to come once the connection is lost; one shown
    // before would prove nothing.
    const qsizetype mark = sandbox.display().size();
    EXPECT_TRUE(titleShownAfter(mark))
        << dp::readable(sandbox.display().bytes()) << sandbox.output(program).toStdString();
    EXPECT_EQ(listeners(), 1);
    EXPECT_EQ(program.state(), QProcess::Running);
}

}  // namespace
