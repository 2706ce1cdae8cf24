/*
 * Plays a station with the display output sent to a real LCDd server and reads the picture back
 * from the frames that its text driver prints. Lcdd writes a configuration into a temporary
 * directory, runs the server and cuts the latest whole frame out of its output. showsTrack then
 * compares the lower two rows of that frame with the station's known titles. The test restarts the
 * server on the same port while the program keeps running, so the second match shows that the
 * program connected again by itself.
 */
#include "support/E2eHarness.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <random>

namespace dp = displayProtocol;

namespace {

// The folder of LCDd's drivers, wherever the system's architecture puts it.
QByteArray driverPath() {
    // Looks one level below /usr/lib for a folder holding the text driver, and falls back to the
    // plain path if none has it.
    for (const QString& lib : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs)) {
        const QString path = QStringLiteral("/usr/lib/%1/lcdproc/").arg(lib);
        if (QFile::exists(path + QStringLiteral("text.so"))) {
            return QFile::encodeName(path);
        }
    }
    return "/usr/lib/lcdproc/";
}

// A loopback port that was free a moment ago, below the kernel's range for
// outgoing connections: the test stops and starts LCDd on it again, and the
// tests beside it connect from ports of that range all the while.
std::uint16_t freeLoopbackPort() {
    std::mt19937 random(std::random_device{}());
    // The range ends below 32768, where Linux by default starts to hand out ports for outgoing
    // connections.
    std::uniform_int_distribution<int> ports(20000, 31999);
    for (int tries = 0; tries < 1000; ++tries) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return 0;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const auto port = static_cast<std::uint16_t>(ports(random));
        address.sin_port = htons(port);
        // A successful bind proves that the port is free. The socket is closed again at once so
        // that LCDd can take the port, and a port in use leads to another random try.
        const bool bound =
            ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (bound) {
            return port;
        }
    }
    // 0 stands for failure, here as well as when no socket could be made; SetUp refuses to go on
    // with it.
    return 0;
}

// LCDd with its text driver at 20x4 on a loopback port, in the foreground,
// printing each frame it draws on its standard output.
class Lcdd {
public:
    Lcdd() {
        m_program = QStandardPaths::findExecutable(QStringLiteral("LCDd"));
        if (m_program.isEmpty()) {
            // Many systems leave /usr/sbin out of an ordinary user's search path, so it is tried
            // separately.
            m_program = QStandardPaths::findExecutable(QStringLiteral("LCDd"),
                                                       {QStringLiteral("/usr/sbin")});
        }
        // Chosen once and written into the configuration, so a restart comes back on the port that
        // the program was told to use.
        port = freeLoopbackPort();
        const passwd* user = ::getpwuid(::getuid());
        QFile config(m_dir.filePath(QStringLiteral("LCDd.conf")));
        if (!config.open(QIODevice::WriteOnly) || user == nullptr) {
            return;
        }
        // The file object closes at the end of the constructor, so the text is on disk before
        // start hands its path to LCDd.
        config.write("[server]\nDriverPath=" + driverPath() +
                     "\nDriver=text\nBind=127.0.0.1\nPort=" + QByteArray::number(port) +
                     "\nReportToSyslog=no\nReportLevel=2\nWaitTime=5\nServerScreen=no\n"
                     "Foreground=yes\nUser=" +
                     QByteArray(user->pw_name) + "\n[text]\nSize=20x4\n");
    }
    // Runs before the members are destroyed, so the server has ended by the time its configuration
    // directory is removed.
    ~Lcdd() { stop(); }

    bool start() {
        // Frames of an earlier run are thrown away. Otherwise the old picture would satisfy the
        // wait after a restart, even if the program had not reconnected.
        m_output.clear();
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::SeparateChannels);
        m_process->start(m_program, {QStringLiteral("-f"), QStringLiteral("-c"),
                                     m_dir.filePath(QStringLiteral("LCDd.conf"))});
        return !m_program.isEmpty() && m_process->waitForStarted(kE2eStartMs);
    }
    void stop() {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            // Asks the server to end first and kills it after the timeout. Nothing happens if it
            // was not started or has already ended.
            m_process->terminate();
            if (!m_process->waitForFinished(kE2eStartMs)) {
                m_process->kill();
                m_process->waitForFinished(kE2eStartMs);
            }
        }
    }
    bool running() const { return m_process && m_process->state() == QProcess::Running; }

    // The last complete frame printed: four lines of 20 bytes.
    std::optional<QList<QByteArray>> lastFrame() {
        if (!m_process) {
            return std::nullopt;
        }
        // A read returns just the bytes that are new since the last one, so they are collected
        // here; a frame may arrive in pieces.
        m_output += m_process->readAllStandardOutput();
        const QList<QByteArray> lines = m_output.split('\n');
        const QByteArray border = "+" + QByteArray(20, '-') + "+";
        for (qsizetype end = lines.size() - 1; end >= 5; --end) {
            if (lines[end] != border || lines[end - 5] != border) {
                continue;
            }
            QList<QByteArray> frame;
            for (qsizetype i = end - 4; i < end; ++i) {
                // A row is 20 cells between two bars, 22 bytes in all. A row of another shape
                // leaves the frame short of four, and the search goes on to older output.
                if (lines[i].size() != 22 || !lines[i].startsWith('|') || !lines[i].endsWith('|')) {
                    break;
                }
                frame.append(lines[i].mid(1, 20));
            }
            if (frame.size() == 4) {
                return frame;
            }
        }
        return std::nullopt;
    }
    // Reading empties the buffer, so a second call returns just what the server has written since.
    QString log() {
        return m_process ? QString::fromLocal8Bit(m_process->readAllStandardError()) : QString();
    }

    std::uint16_t port = 0;

private:
    QTemporaryDir m_dir;
    QString m_program;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
};

// The centred line as it fills the display's 20 columns.
QByteArray shownLine(const QString& text) {
    // Drops the first byte of the centred text and fills up on the right: 15 remaining bytes get 5
    // spaces.
    QByteArray line = dp::centred(text).mid(1);
    return line + QByteArray(20 - line.size(), ' ');
}

// Whether the frame's two bottom lines show one of the tracks: the centred
// artist, and the centred title or a window of the scrolling one.
bool showsTrack(const QList<QByteArray>& frame, const QStringList& tracks) {
    for (const QString& track : tracks) {
        const QString artist = track.section(QStringLiteral(" - "), 0, 0);
        const QString title = dp::titleOf(track);
        // The third row has to match the artist exactly before the title is looked at, so a title
        // beside another artist does not count.
        if (frame[2] != shownLine(artist)) {
            continue;
        }
        if (frame[3] == shownLine(title)) {
            return true;
        }
        // Joins the title to itself as the scrolling text does, so a window across the seam is
        // found too. With a title of 25 characters, the window at offset 20 holds its last 5, the
        // 5 of the separator and its first 9.
        const QByteArray endless = dp::cells(title + QStringLiteral(" >>> ") + title);
        // Compares 19 of the 20 columns, and just for titles of at least 19 characters; a shorter
        // one has to match in its centred form above.
        if (title.size() >= 19 && endless.contains(frame[3].left(19))) {
            return true;
        }
    }
    return false;
}

class LcdprocOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(station.error(), QString());
        ASSERT_EQ(sandbox.error(), QString());
        ASSERT_NE(lcdd.port, 0);
        tracks = station.titles(QStringLiteral("MP3_TITLES"));
        ASSERT_TRUE(sandbox.writeFile(
            QStringLiteral("Stations.settings"),
            E2eSandbox::stationsBytes(
                {{QStringLiteral("Loopback MP3"), station.value(QStringLiteral("PLS_MP3"))}})));
        ASSERT_TRUE(sandbox.writeFile(QStringLiteral("Settings.settings"),
                                      E2eSandbox::settingsBytes(0, true, true)));
        // Points the program at the port in the LCDd configuration, in place of a serial port.
        ASSERT_TRUE(sandbox.setPortName(QStringLiteral("lcdproc://127.0.0.1:%1").arg(lcdd.port)));
    }

    bool waitForTrack() {
        return E2eSandbox::waitFor(
            [&] {
                // No whole frame yet counts as not shown, so the wait simply tries again.
                const std::optional<QList<QByteArray>> frame = lcdd.lastFrame();
                return frame && showsTrack(*frame, tracks);
            },
            kE2ePlayMs);
    }
    std::string lastFrameText() {
        const std::optional<QList<QByteArray>> frame = lcdd.lastFrame();
        return frame ? frame->join('\n').toStdString() : std::string("no frame");
    }

    LocalStation& station = LocalStation::shared();
    E2eSandbox sandbox;
    Lcdd lcdd;
    QStringList tracks;
};

TEST_F(LcdprocOutputTest, ThePlayingTrackAppearsAndComesBackAfterTheServerRestarts) {
    ASSERT_TRUE(lcdd.start()) << "LCDd did not start";
    QProcess* orvanta = sandbox.startRunningCopy();
    ASSERT_NE(orvanta, nullptr);
    EXPECT_TRUE(waitForTrack()) << lastFrameText() << "\n" << lcdd.log().toStdString();

    // The program is left running and gets no signal that the server has gone.
    lcdd.stop();
    ASSERT_FALSE(lcdd.running());
    ASSERT_TRUE(lcdd.start()) << "LCDd did not start again";
    // The output was cleared on the restart, so this track must come from a frame drawn by the new
    // server.
    EXPECT_TRUE(waitForTrack()) << lastFrameText() << "\n" << lcdd.log().toStdString();
    EXPECT_EQ(orvanta->state(), QProcess::Running) << sandbox.output(*orvanta).toStdString();
    // The serial side was never opened.
    EXPECT_EQ(sandbox.display().size(), 0);
}

}  // namespace
