#include "support/DesktopSession.h"
#include "support/E2eHarness.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>

namespace dp = displayProtocol;

namespace {

// True when the part of image inside rect holds more than one colour, that
// is, something was drawn there.
bool drawnIn(const QImage& image, const QRect& rect) {
    const QRect inside = rect.intersected(image.rect());
    if (inside.isEmpty()) {
        return false;
    }
    const QRgb first = image.pixel(inside.topLeft());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (image.pixel(x, y) != first) {
                return true;
            }
        }
    }
    return false;
}

// The program playing the local station on an X display with a tray host.
// The picture of the tray goes to $ORVANTA_E2E_SCREENSHOT_DIR when it is set
// (that is how docs/orvanta-tray.png is renewed), else to the test's own directory.
TEST(ScreenshotTest, TheWindowIsShownPlayingAndItsIconSitsInTheTray) {
    LocalStation& station = LocalStation::shared();
    ASSERT_EQ(station.error(), QString());
    DesktopSession desktop;
    ASSERT_EQ(desktop.error(), QString());
    QString panel;
    QProcess& trayer = desktop.startTrayPanel(&panel, kE2eStartMs);
    ASSERT_FALSE(panel.isEmpty()) << "trayer did not start";

    E2eSandbox sandbox(&desktop);
    ASSERT_EQ(sandbox.error(), QString());
    QProcess* process = sandbox.startRunningCopy(
        {{QStringLiteral("Loopback FM (MP3)"), station.value(QStringLiteral("PLS_MP3"))},
         {QStringLiteral("Ondes L\u00e9g\u00e8res (Ogg)"),
          station.value(QStringLiteral("PLS_OGG"))}},
        E2eSandbox::settingsBytes(0, true, false));
    ASSERT_NE(process, nullptr);
    const QString window = sandbox.findMainWindow();
    ASSERT_FALSE(window.isEmpty()) << "the main window was not shown";
    ASSERT_TRUE(sandbox.waitForDisplay(
        0,
        [&](const QByteArray& bytes) {
            return dp::trackShown(bytes, station.titles(QStringLiteral("MP3_TITLES"))).has_value();
        },
        kE2ePlayMs))
        << dp::readable(sandbox.display().bytes());

    QRect icon;
    ASSERT_TRUE(E2eSandbox::waitFor(
        [&] {
            const std::optional<QRect> embedded = desktop.embeddedIcon(panel);
            icon = embedded.value_or(QRect());
            return embedded.has_value();
        },
        kE2eStartMs))
        << "the icon was not embedded:\n"
        << desktop.tree(panel).toStdString();
    const std::optional<QRect> frame = desktop.geometry(window);
    ASSERT_TRUE(frame.has_value());

    const std::optional<QRect> tray = desktop.geometry(panel);
    ASSERT_TRUE(tray.has_value());

    // The labels are painted a moment after the display got the track; only the picture needs it.
    E2eSandbox::waitFor([] { return false; }, 1000);
    const QString screen = sandbox.workPath(QStringLiteral("screen.png"));
    desktop.run(QStringLiteral("import"),
                {QStringLiteral("-window"), QStringLiteral("root"), screen});
    const QImage shot(screen);
    ASSERT_FALSE(shot.isNull()) << "no screenshot";
    EXPECT_TRUE(drawnIn(shot, *frame));
    EXPECT_TRUE(drawnIn(shot, icon)) << "the icon is blank";

    EXPECT_TRUE(shot.copy(*tray).save(sandbox.screenshotPath(QStringLiteral("orvanta-tray.png"))));
    EXPECT_EQ(process->state(), QProcess::Running);
    DesktopSession::stop(trayer);
}

}  // namespace
