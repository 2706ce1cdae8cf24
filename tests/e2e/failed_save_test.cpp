/*
 * Checks that a quit whose save fails still tells the user and still ends the process. The test
 * writes both settings files, starts the program, lowers its file-size limit, and then sends the
 * quit key. From there it follows the error box, the exit status and the bytes left on disk. The
 * order matters, because the limit must arrive after startup and before the key.
 */
#include "support/DesktopSession.h"
#include "support/E2eHarness.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

// The real program on a private X display, quit with Ctrl+Q while a file-size
// limit, standing in for a full disk, makes every save fail.
TEST(FailedSave, PastAFileSizeLimitTheQuitSaysSoAndStillEnds) {
    DesktopSession desktop;
    ASSERT_EQ(desktop.error(), QString());
    E2eSandbox sandbox{&desktop};
    ASSERT_EQ(sandbox.error(), QString());
    const QByteArray stations = E2eSandbox::stationsBytes(
        {{QStringLiteral("Nowhere"), QStringLiteral("http://127.0.0.1:9/x.pls")}});
    const QByteArray settings = E2eSandbox::settingsBytes(0, false, true);
    ASSERT_TRUE(sandbox.writeFile(QStringLiteral("Stations.settings"), stations));
    ASSERT_TRUE(sandbox.writeFile(QStringLiteral("Settings.settings"), settings));

    QProcess* process = sandbox.startRunningCopy();
    ASSERT_NE(process, nullptr);
    const QString window = sandbox.findMainWindow();
    ASSERT_FALSE(window.isEmpty()) << "no main window";
    // Soft and hard limit are both 8 bytes, so a write past that offset fails. prlimit applies it
    // to the child alone, so the test's own writes stay unaffected.
    const rlimit limit{8, 8};
    ASSERT_EQ(::prlimit(static_cast<pid_t>(process->processId()), RLIMIT_FSIZE, &limit, nullptr),
              0);

    sandbox.pressKey(window, QStringLiteral("ctrl+q"));
    QString box;
    ASSERT_TRUE(E2eSandbox::waitFor(
        [&] {
            const QStringList boxes = desktop.windowsNamed(QStringLiteral("^Error!$"));
            box = boxes.isEmpty() ? QString() : boxes.front();
            // A program that has already ended also stops the wait, so a crash is reported at once
            // instead of after the timeout.
            return !box.isEmpty() || process->state() != QProcess::Running;
        },
        kE2eStartMs));
    ASSERT_FALSE(box.isEmpty()) << "no box; the program ended with "
                                << (process->exitStatus() == QProcess::CrashExit ? "a crash"
                                                                                 : "an exit")
                                << " " << sandbox.output(*process).toStdString();
    sandbox.pressKey(box, QStringLiteral("Return"));

    ASSERT_TRUE(process->waitForFinished(kE2eStartMs)) << "the quit did not end the program";
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process->exitCode(), 0) << sandbox.output(*process).toStdString();
    // The old file must survive byte for byte: a save that truncated it before failing would show
    // up here.
    EXPECT_EQ(sandbox.readFile(QStringLiteral("Settings.settings")), settings);
}

}  // namespace
