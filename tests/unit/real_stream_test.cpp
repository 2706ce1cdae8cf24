#include "display/TermiosSerialDevice.h"
#include "playback/CurlDownloader.h"
#include "playback/GstPlayer.h"
#include "support/E2eHarness.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestAudio.h"
#include "support/ToneStation.h"
#include "support/WindowFixture.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

// The whole path of a play request on real parts: a playlist and an Ogg
// stream served over loopback HTTP, the libcurl download, playbin, the poller
// and the termios link to a pseudo-terminal.
TEST(RealStreamTest, PlaylistPlaysAndTheTitlesReachTheDisplay) {
    QString error;
    std::unique_ptr<MediaPlayer> player = createGstPlayer(testAudioSink(), &error);
    ASSERT_TRUE(player) << error.toStdString();

    QTemporaryDir media;
    LoopbackHttpServer server;
    // Returns an error text, so an empty string means success and a failure prints its reason.
    ASSERT_EQ(serveToneStation(server, media.filePath(QStringLiteral("tone.ogg")), 6.0,
                               QStringLiteral("Test Artist"), QStringLiteral("Quiet Signal"),
                               "/tone.ogg", "/station.pls"),
              QString());

    DisplayPty display;
    ASSERT_EQ(display.error(), QString());

    WindowFixture f;
    CurlDownloader downloader;
    TermiosSerialDevice serialDevice;
    // Must come before OnInitDialog, which opens the saved port.
    ConfigurationManager(f.registry).savePortNameString(display.portName());
    Platform platform{*player,       downloader,    f.worker, serialDevice,  f.registry,
                      f.serialPorts, f.shellTray,   f.modal,  f.power,       f.clock,
                      f.inbox,       f.preferences, f.tone,   f.steadyClock, f.directory,
                      f.network,     f.recorder,    f.files,  f.logos};
    // Declared last, so it is destroyed before the parts that platform refers to.
    COrvantaDlg dlg(platform);
    dlg.OnInitDialog();
    ASSERT_TRUE(dlg.serial().isOpen());

    addressEdit(dlg)->setText(server.url("/station.pls"));
    dlg.OnBnClickedPlay();
    // Checked without spinning the event loop, so the playlist has to be fetched and parsed by the
    // time the click handler returns.
    EXPECT_EQ(dlg.tuner().servers(), QStringList{server.url("/tone.ogg")});

    const QByteArray expected =
        displayProtocol::nowPlaying(QStringLiteral("Test Artist - Quiet Signal"));
    // Searches within all bytes received, since other messages may surround the title.
    const bool shown =
        WindowFixture::spinUntil([&] { return display.bytes().contains(expected); }, 30000);
    EXPECT_TRUE(shown) << "display got: " << display.bytes().toStdString();
    EXPECT_EQ(label(dlg, res::IDC_STATE)->text(), QStringLiteral("Playing"));
    EXPECT_EQ(label(dlg, res::IDC_CONNECTION)->text(), server.url("/tone.ogg"));
    EXPECT_EQ(label(dlg, res::IDC_NOWPLAYING)->text(),
              QStringLiteral("Test Artist - Quiet Signal"));

    dlg.OnBnClickedStop();
    ASSERT_TRUE(WindowFixture::spinUntil(
        [&] { return label(dlg, res::IDC_STATE)->text() == QStringLiteral("Stopped"); }, 10000));
    EXPECT_EQ(label(dlg, res::IDC_CONNECTION)->text(), QStringLiteral("Not connected"));
}

}  // namespace
