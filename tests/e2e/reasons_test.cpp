#include "support/DesktopSession.h"
#include "support/E2eHarness.h"
#include "support/LoopbackHttpServer.h"
#include "support/QtPrinters.h"
#include "ui/Resources.h"

#include <gtest/gtest.h>

namespace {

// The real program on a private X display: an address that answers with a
// web page, typed and entered, brings the "Error!" box, and the program goes
// on; Enter in the address box plays rather than quits.
TEST(ReasonsTest, AWebPageAddressEnteredGetsTheErrorBox) {
    DesktopSession desktop;
    ASSERT_EQ(desktop.error(), QString());
    LoopbackHttpServer http;
    http.route("/page", {200,
                         "<!DOCTYPE html>\n<html><head><title>Radio</title></head>"
                         "<body>Listen live!</body></html>\n",
                         {"Content-Type: text/html; charset=utf-8"},
                         true,
                         false});
    E2eSandbox sandbox(&desktop);
    ASSERT_EQ(sandbox.error(), QString());
    ASSERT_TRUE(sandbox.writeFile(QStringLiteral("Stations.settings"), {}));
    ASSERT_TRUE(sandbox.writeFile(QStringLiteral("Settings.settings"),
                                  E2eSandbox::settingsBytes(0, false, false)));
    QProcess& process = sandbox.start();
    ASSERT_TRUE(sandbox.becomesRunningCopy(process)) << sandbox.output(process).toStdString();
    const QString window = sandbox.findMainWindow();
    ASSERT_FALSE(window.isEmpty()) << "no main window";
    const std::optional<QPoint> address = sandbox.controlCentre(window, res::IDC_ADDRESS);
    ASSERT_TRUE(address.has_value());

    desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), window});
    desktop.click(*address);
    desktop.run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                            QStringLiteral("20"), http.url("/page")});
    sandbox.pressKey(window, QStringLiteral("Return"));

    QString box;
    ASSERT_TRUE(E2eSandbox::waitFor(
        [&] {
            const QStringList boxes = desktop.windowsNamed(QStringLiteral("^Error!$"));
            box = boxes.isEmpty() ? QString() : boxes.front();
            return !box.isEmpty() || process.state() != QProcess::Running;
        },
        kE2eStartMs))
        << "no box within the bound";
    ASSERT_FALSE(box.isEmpty()) << "the program ended: " << sandbox.output(process).toStdString();
    sandbox.pressKey(box, QStringLiteral("Return"));
    EXPECT_TRUE(E2eSandbox::waitFor(
        [&] { return desktop.windowsNamed(QStringLiteral("^Error!$")).isEmpty(); }, kE2eStartMs));
    EXPECT_EQ(process.state(), QProcess::Running);
    EXPECT_TRUE(desktop.isViewable(window));

    sandbox.pressKey(window, QStringLiteral("ctrl+q"));
    EXPECT_TRUE(process.waitForFinished(kE2eStartMs)) << "Ctrl+Q did not quit";
}

}  // namespace
