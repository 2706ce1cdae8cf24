/*
 * Drives the program on an X display with xdotool, xprop and ImageMagick's import, and checks what
 * a user would see: window size, menu, title, recording folder and sleep timer. Both tests create
 * a desktop session, then a sandbox on it, and write the station and settings files before
 * starting the program. Steps are followed by waits on a visible result; the two fixed pauses
 * serve only the pictures, which are saved when an environment variable names a directory. The
 * first test reads orvanta.conf after the program has quit, the second fills it before the start.
 */
#include "support/DesktopSession.h"
#include "support/E2eHarness.h"
#include "support/LoopbackHttpServer.h"
#include "support/QtPrinters.h"
#include "support/ToneStation.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QSettings>

#include <optional>

namespace {

// The program's viewable windows, the main one and any menu open over it.
QStringList programWindows(DesktopSession& desktop, const QProcess& process) {
    // xdotool prints one window id per line. Skipping empty parts makes no match an empty list and
    // not a list with one empty string, which matters because the callers count the entries: 1 is
    // the main window alone, 2 or more means a menu is open.
    return desktop
        .run(QStringLiteral("xdotool"),
             {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
              QString::number(process.processId())})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Where the README's pictures go when $ORVANTA_SCREENSHOT_DIR is set.
void keep(const QImage& image, const QString& name) {
    // An unset variable and an empty one both mean that no picture is kept.
    const QString directory = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (!directory.isEmpty()) {
        // The format follows from the name's suffix. Saving a null image fails, so a screenshot
        // that could not be taken is reported here.
        EXPECT_TRUE(image.save(QDir(directory).filePath(name))) << name.toStdString();
    }
}

// The program on an X display: its window takes any size from its template
// size up, Alt opens the menu bar's menus, and the size and place are in
// orvanta.conf after Quit.
TEST(WindowDesktopTest, TheWindowGrowsItsMenuBarOpensAndItsSizeIsKept) {
    // The sandbox gets a pointer to the session, so the session is declared first and outlives it.
    DesktopSession desktop;
    ASSERT_EQ(desktop.error(), QString());
    E2eSandbox sandbox(&desktop);
    ASSERT_EQ(sandbox.error(), QString());
    // The addresses are all on loopback, so this test needs no outside network.
    ASSERT_TRUE(sandbox.writeFile(
        QStringLiteral("Stations.settings"),
        E2eSandbox::stationsBytes(
            {{QStringLiteral("Loopback FM (MP3)"), QStringLiteral("http://127.0.0.1:9/a.pls")},
             {QStringLiteral("Ondes L\u00e9g\u00e8res, the long evening programme of chansons"),
              QStringLiteral("http://127.0.0.1:9/b.pls")},
             {QStringLiteral("Morning Radio"), QStringLiteral("http://127.0.0.1:9/c.pls")}})));
    ASSERT_TRUE(sandbox.writeFile(QStringLiteral("Settings.settings"),
                                  E2eSandbox::settingsBytes(1, false, false)));
    QProcess& process = sandbox.start();
    ASSERT_TRUE(sandbox.becomesRunningCopy(process)) << sandbox.output(process).toStdString();
    const QString window = sandbox.findMainWindow();
    ASSERT_FALSE(window.isEmpty()) << "the main window was not shown";
    // Taken before any resizing, so the size at first start is what the smallest-size hint below
    // has to equal.
    const std::optional<QRect> smallest = desktop.geometry(window);
    ASSERT_TRUE(smallest.has_value());

    // The window manager is told a smallest size and no largest one.
    const QString hints = desktop.run(QStringLiteral("xprop"), {QStringLiteral("-id"), window,
                                                                QStringLiteral("WM_NORMAL_HINTS")});
    // For "minimum size: 640 by 480" the two captures give QSize(640, 480).
    const QRegularExpressionMatch minimum =
        QRegularExpression(QStringLiteral("minimum size: (\\d+) by (\\d+)")).match(hints);
    ASSERT_TRUE(minimum.hasMatch()) << hints.toStdString();
    EXPECT_EQ(QSize(minimum.captured(1).toInt(), minimum.captured(2).toInt()), smallest->size());
    EXPECT_FALSE(hints.contains(QLatin1String("maximum size"))) << hints.toStdString();

    // Captures the whole screen and cuts the area out of it. A menu is a window of its own, so a
    // capture of the main window alone would miss it. The same file is overwritten on each call.
    const auto shoot = [&](const QRect& area) {
        const QString screen = sandbox.workPath(QStringLiteral("screen.png"));
        desktop.run(QStringLiteral("import"),
                    {QStringLiteral("-window"), QStringLiteral("root"), screen});
        return QImage(screen).copy(area);
    };
    keep(shoot(*smallest), QStringLiteral("orvanta-window-smallest.png"));

    // xdotool sends keys to whichever window has the focus, so the focus is set first.
    desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), window});
    desktop.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+p")});
    ASSERT_TRUE(E2eSandbox::waitFor([&] { return programWindows(desktop, process).size() >= 2; },
                                    kE2eStartMs))
        << "Alt+P opened no menu";
    // Starts from the main window and grows to cover the open menus, which may reach beyond its
    // edges.
    QRect shown = *smallest;
    for (const QString& id : programWindows(desktop, process)) {
        // A window that closes between the listing and this query gives a null rectangle, which
        // leaves the union unchanged.
        shown |= desktop.geometry(id).value_or(QRect());
    }
    keep(shoot(shown), QStringLiteral("orvanta-menu.png"));
    desktop.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    // Waits until the main window is alone again, so that the menu is gone before the window is
    // moved and resized.
    ASSERT_TRUE(E2eSandbox::waitFor([&] { return programWindows(desktop, process).size() == 1; },
                                    kE2eStartMs))
        << "the menu stayed open";

    // Within the 1024 x 768 screen, so that the picture shows all of it.
    const QSize larger = smallest->size().expandedTo(QSize(980, 700));
    // With the corner at 10, 20, a window of 980 by 700 ends at 990 and 720, still inside the
    // screen. The same two numbers are looked up in orvanta.conf at the end.
    desktop.run(QStringLiteral("xdotool"),
                {QStringLiteral("windowmove"), window, QStringLiteral("10"), QStringLiteral("20")});
    // The new size takes the greater value in each direction separately: a smallest size of 1000
    // by 600 would give 1000 by 700.
    desktop.run(QStringLiteral("xdotool"),
                {QStringLiteral("windowsize"), window, QString::number(larger.width()),
                 QString::number(larger.height())});
    // Kept outside the lambda because the picture needs the final rectangle. Move and resize are
    // separate requests that may take effect one after the other, so the wait asks for both
    // results at once.
    std::optional<QRect> grown;
    ASSERT_TRUE(E2eSandbox::waitFor(
        [&] {
            grown = desktop.geometry(window);
            return grown && grown->size() == larger && grown->topLeft() == QPoint(10, 20);
        },
        kE2eStartMs));
    // The labels are painted a moment after the resize; only the picture needs it.
    E2eSandbox::waitFor([] { return false; }, 500);
    keep(shoot(*grown), QStringLiteral("orvanta-window-enlarged.png"));

    desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), window});
    desktop.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+q")});
    // The configuration is read only after the process has ended; before that, the final size and
    // place might not be in the file yet.
    ASSERT_TRUE(process.waitForFinished(kE2eStartMs)) << sandbox.output(process).toStdString();
    const QSettings kept(sandbox.configPath(QStringLiteral("orvanta/orvanta.conf")),
                         QSettings::IniFormat);
    // A missing key would read as 0, which differs from all four expected values, so unsaved
    // settings cannot pass.
    EXPECT_EQ(kept.value(QStringLiteral("Window/X")).toInt(), 10);
    EXPECT_EQ(kept.value(QStringLiteral("Window/Y")).toInt(), 20);
    EXPECT_EQ(kept.value(QStringLiteral("Window/Width")).toInt(), larger.width());
    EXPECT_EQ(kept.value(QStringLiteral("Window/Height")).toInt(), larger.height());
}

// A station that plays, a recording and a sleep timer, as the title and the
// Status box show them.
TEST(WindowDesktopTest, TheStationPlayingARecordingAndTheSleepTimerAreShown) {
    DesktopSession desktop;
    ASSERT_EQ(desktop.error(), QString());
    E2eSandbox sandbox(&desktop);
    ASSERT_EQ(sandbox.error(), QString());
    LoopbackHttpServer http;
    // The result is an error text, empty on success. The paths are the stream itself and the
    // playlist that leads to it.
    ASSERT_EQ(serveToneStation(http, sandbox.workPath(QStringLiteral("tone.ogg")), 600,
                               QStringLiteral("Tone Artist"), QStringLiteral("Evening Tone"),
                               "/stream.ogg", "/station.pls"),
              QString());
    // The first station points to the playlist served above; the second address is on loopback as
    // well.
    ASSERT_TRUE(sandbox.writeFile(
        QStringLiteral("Stations.settings"),
        E2eSandbox::stationsBytes(
            {{QStringLiteral("Loopback FM"), http.url("/station.pls")},
             {QStringLiteral("Morning Radio"), QStringLiteral("http://127.0.0.1:9/c.pls")}})));
    ASSERT_TRUE(sandbox.writeFile(QStringLiteral("Settings.settings"),
                                  E2eSandbox::settingsBytes(0, true, false)));
    const QString recordings = sandbox.workPath(QStringLiteral("recordings"));
    {
        // The inner block matters: QSettings writes its changes at the latest when destroyed, so
        // the recording folder is in the file before the program starts.
        QSettings preferences(sandbox.configPath(QStringLiteral("orvanta/orvanta.conf")),
                              QSettings::IniFormat);
        preferences.setValue(QStringLiteral("Recording/Folder"), recordings);
    }
    QProcess& process = sandbox.start();
    ASSERT_TRUE(sandbox.becomesRunningCopy(process)) << sandbox.output(process).toStdString();
    const QString window = sandbox.findMainWindow();
    ASSERT_FALSE(window.isEmpty()) << "the main window was not shown";
    EXPECT_TRUE(E2eSandbox::waitFor(
        [&] {
            // The pattern is anchored at both ends and needs at least one character between
            // station name and program name. Looking for the known id makes sure that it is the
            // main window that carries the title.
            return desktop.windowsNamed(QStringLiteral("^Loopback FM .+ Orvanta$"))
                .contains(window);
        },
        kE2ePlayMs))
        << "the title does not name the station";

    // Record takes once the stream's format is known, and makes the station's folder at once.
    const auto recording = [&] {
        return QDir(recordings + QStringLiteral("/Loopback FM")).exists();
    };
    desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), window});
    // Up to 20 presses with 3 seconds each, about a minute in all. The folder is checked before
    // each press, so no further Ctrl+R is sent once it has been seen.
    for (int attempt = 0; attempt < 20 && !recording(); ++attempt) {
        desktop.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+r")});
        E2eSandbox::waitFor(recording, 3000);
    }
    ASSERT_TRUE(recording()) << sandbox.output(process).toStdString();

    desktop.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+t")});
    const QString sleep = sandbox.findWindow(QStringLiteral("Sleep timer"));
    ASSERT_FALSE(sleep.isEmpty()) << "Ctrl+T opened no sleep timer";
    // Without the focus on the dialog, Return would go to another window.
    desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), sleep});
    desktop.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    // The dialog going away is the sign that Return was accepted.
    ASSERT_TRUE(E2eSandbox::waitFor([&] { return !desktop.isViewable(sleep); }, kE2eStartMs));

    // None of the keys sent above may have ended the program.
    EXPECT_EQ(process.state(), QProcess::Running);
    // The checks end here; what follows only makes the picture, so a run without a screenshot
    // directory saves that time.
    if (qEnvironmentVariableIsEmpty("ORVANTA_SCREENSHOT_DIR")) {
        return;
    }
    // A few seconds of recording on the clock; only the picture needs them.
    E2eSandbox::waitFor([] { return false; }, 3000);
    const std::optional<QRect> frame = desktop.geometry(window);
    ASSERT_TRUE(frame.has_value());
    const QString screen = sandbox.workPath(QStringLiteral("screen.png"));
    desktop.run(QStringLiteral("import"),
                {QStringLiteral("-window"), QStringLiteral("root"), screen});
    // The screen is cut to the window's rectangle, which was read just before the capture.
    keep(QImage(screen).copy(*frame), QStringLiteral("orvanta-window-playing.png"));
}

}  // namespace
