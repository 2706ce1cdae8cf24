#include "support/DesktopSession.h"
#include "support/E2eHarness.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <csignal>

namespace dp = displayProtocol;

namespace {

// The real program on a private X display, quit and started again the way a
// user does it, with a pseudo-terminal as its display.
class QuitRestartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(desktop.error(), QString());
        ASSERT_EQ(station.error(), QString());
        ASSERT_EQ(sandbox.error(), QString());
        mp3Tracks = station.titles(QStringLiteral("MP3_TITLES"));
        // A non-ASCII name: the file is never rewritten, so its Latin-1 byte stays.
        stations = E2eSandbox::stationsBytes(
            {{QStringLiteral("Loopback MP3"), station.value(QStringLiteral("PLS_MP3"))},
             {QStringLiteral("Ondes L\u00e9g\u00e8res"),
              station.value(QStringLiteral("PLS_OGG"))}});
        ASSERT_TRUE(sandbox.writeFile(QStringLiteral("Stations.settings"), stations));
    }

    // Starts a copy that must become the running one and play the MP3 station.
    QProcess* startPlaying() {
        const qsizetype mark = sandbox.display().size();
        QProcess* process = sandbox.startRunningCopy();
        if (process == nullptr) {
            return nullptr;
        }
        EXPECT_TRUE(sandbox.waitForDisplay(
            mark,
            [&](const QByteArray& bytes) { return dp::trackShown(bytes, mp3Tracks).has_value(); },
            kE2ePlayMs))
            << dp::readable(sandbox.display().bytesFrom(mark));
        return process;
    }

    DesktopSession desktop;
    LocalStation& station = LocalStation::shared();
    E2eSandbox sandbox{&desktop};
    QStringList mp3Tracks;
    QByteArray stations;
};

TEST_F(QuitRestartTest, CtrlQQuitsSavingBothFilesAndTheNextStartResumesTheStation) {
    // Lone LFs and an unknown word: only a rewrite gives the bytes expected below.
    ASSERT_TRUE(sandbox.writeFile(QStringLiteral("Settings.settings"),
                                  "0\nPlaying\nno balloons\nStart Normally\nExtended Stop\nTime "
                                  "Only\n"));
    QProcess* first = startPlaying();
    ASSERT_NE(first, nullptr);
    ASSERT_FALSE(HasFailure());
    const QString window = sandbox.findMainWindow();
    ASSERT_FALSE(window.isEmpty()) << "no main window";

    const qsizetype mark = sandbox.display().size();
    sandbox.pressKey(window, QStringLiteral("ctrl+q"));
    ASSERT_TRUE(first->waitForFinished(kE2eStartMs)) << "Ctrl+Q did not quit";
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0) << sandbox.output(*first).toStdString();

    EXPECT_EQ(sandbox.readFile(QStringLiteral("Settings.settings")),
              QByteArray("0\r\nPlaying\r\n\r\nStart Normally\r\nExtended Stop\r\nTime Only\r\n"));
    EXPECT_EQ(sandbox.readFile(QStringLiteral("Stations.settings")), stations);
    // The four line feeds end the stream, after the lines of the track playing.
    const QByteArray all = sandbox.display().bytes();
    EXPECT_TRUE(all.endsWith("\n\n\n\n")) << dp::readable(all);
    EXPECT_GE(all.size() - 4, mark) << dp::readable(all);
    EXPECT_NE(all.at(all.size() - 5), '\n') << dp::readable(all);

    QProcess* second = startPlaying();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(sandbox.findMainWindow().isEmpty());
    EXPECT_EQ(second->state(), QProcess::Running);
}

TEST_F(QuitRestartTest, AfterKill9TheNextStartBecomesTheRunningCopyAndPlays) {
    ASSERT_TRUE(sandbox.writeFile(QStringLiteral("Settings.settings"),
                                  E2eSandbox::settingsBytes(0, true, false)));
    QProcess* killed = startPlaying();
    ASSERT_NE(killed, nullptr);
    ASSERT_FALSE(HasFailure());
    ::kill(static_cast<pid_t>(killed->processId()), SIGKILL);
    ASSERT_TRUE(killed->waitForFinished(kE2eStartMs));
    sandbox.display().releaseExclusive();

    // Its command line is a remote word, but the role is free, so it runs.
    const qsizetype mark = sandbox.display().size();
    QProcess* next = sandbox.startRunningCopy({QStringLiteral("STOP")});
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(sandbox.findMainWindow().isEmpty()) << "no main window";
    EXPECT_TRUE(sandbox.waitForDisplay(
        mark, [&](const QByteArray& bytes) { return dp::trackShown(bytes, mp3Tracks).has_value(); },
        kE2ePlayMs))
        << dp::readable(sandbox.display().bytesFrom(mark));
}

}  // namespace
