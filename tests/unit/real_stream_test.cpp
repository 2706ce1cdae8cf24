#include "display/TermiosSerialDevice.h"
#include "playback/CurlDownloader.h"
#include "playback/GstPlayer.h"
#include "support/LoopbackHttpServer.h"
#include "support/ToneFile.h"
#include "support/WindowFixture.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace {

// A pseudo-terminal whose serial side the program opens by name and whose
// master side the test reads.
class PtyDisplay {
public:
    PtyDisplay() {
        char name[256] = {};
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0) {
            ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
            m_path = QString::fromLocal8Bit(name);
        }
    }
    ~PtyDisplay() {
        ::close(m_master);
        ::close(m_slave);
    }
    PtyDisplay(const PtyDisplay&) = delete;
    PtyDisplay& operator=(const PtyDisplay&) = delete;

    const QString& path() const { return m_path; }
    const QByteArray& received() {
        char buffer[512];
        ssize_t n;
        while ((n = ::read(m_master, buffer, sizeof buffer)) > 0) {
            m_received.append(buffer, n);
        }
        return m_received;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
    QByteArray m_received;
};

QByteArray centred(const QByteArray& text) {
    return '\r' + QByteArray((20 - text.size()) / 2, ' ') + text;
}

// The whole path of a play request on real parts: a playlist and an Ogg
// stream served over loopback HTTP, the libcurl download, playbin, the poller
// and the termios link to a pseudo-terminal.
TEST(RealStreamTest, PlaylistPlaysAndTheTitlesReachTheDisplay) {
    QString error;
    std::unique_ptr<MediaPlayer> player = createGstPlayer(&error);
    ASSERT_TRUE(player) << error.toStdString();

    QTemporaryDir media;
    const QString tone = media.filePath(QStringLiteral("tone.ogg"));
    ASSERT_EQ(
        writeToneFile(tone, 6.0, QStringLiteral("Test Artist"), QStringLiteral("Quiet Signal")),
        QString());
    QFile toneFile(tone);
    ASSERT_TRUE(toneFile.open(QIODevice::ReadOnly));

    LoopbackHttpServer server;
    // Served as a radio stream is: no length, so the player does not try to seek.
    LoopbackHttpServer::Response stream;
    stream.body = toneFile.readAll();
    stream.headers = {"Content-Type: audio/ogg"};
    stream.withLength = false;
    server.route("/tone.ogg", stream);
    LoopbackHttpServer::Response playlist;
    playlist.body =
        "[playlist]\r\nNumberOfEntries=1\r\nFile1=" + server.url("/tone.ogg").toLatin1() +
        "\r\nTitle1=Tone\r\n";
    server.route("/station.pls", playlist);

    PtyDisplay display;
    ASSERT_FALSE(display.path().isEmpty());

    WindowFixture f;
    CurlDownloader downloader;
    TermiosSerialDevice serialDevice;
    ConfigurationManager(f.registry).savePortNameString(display.path());
    Platform platform{player.get(), downloader, serialDevice, f.registry, f.serialPorts,
                      f.shellTray,  f.modal,    f.power,      f.clock};
    COrvantaDlg dlg(platform);
    dlg.OnInitDialog();
    ASSERT_TRUE(dlg.m_serial.isOpen());

    dlg.m_editAddress->setText(server.url("/station.pls"));
    dlg.OnBnClickedPlay();
    EXPECT_EQ(dlg.m_servers, QStringList{server.url("/tone.ogg")});

    const QByteArray expected = "\r\n" + centred("Test Artist") + "\r\n" + centred("Quiet Signal");
    const bool shown =
        WindowFixture::spinUntil([&] { return display.received().contains(expected); }, 30000);
    EXPECT_TRUE(shown) << "display got: " << display.received().toStdString();
    EXPECT_EQ(dlg.m_staticState->text(), QStringLiteral("Playing"));
    EXPECT_EQ(dlg.m_staticConnection->text(), server.url("/tone.ogg"));
    EXPECT_EQ(dlg.m_staticNowPlaying->text(), QStringLiteral("Test Artist - Quiet Signal"));

    dlg.OnBnClickedStop();
    ASSERT_TRUE(WindowFixture::spinUntil(
        [&] { return dlg.m_staticState->text() == QStringLiteral("Stopped"); }, 10000));
    EXPECT_EQ(dlg.m_staticConnection->text(), QStringLiteral("Not connected"));
}

}  // namespace
