#include "support/DesktopSession.h"
#include "support/E2eHarness.h"
#include "support/LoopbackHttpServer.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <cstdlib>

namespace dp = displayProtocol;

namespace {

const QColor kFetched(0xff, 0x88, 0x00);
const QColor kCached(0x20, 0x90, 0xd0);

// A round badge on a transparent square, as station logos tend to be.
QImage badge(const QColor& colour, int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(image.rect());
    painter.setBrush(Qt::white);
    painter.drawEllipse(
        image.rect().adjusted(side * 3 / 8, side * 3 / 8, -side * 3 / 8, -side * 3 / 8));
    return image;
}

QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Some pixel is of the colour, give or take the rounding of scaling.
bool holds(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <=
                6) {
                return true;
            }
        }
    }
    return false;
}

// The real program on an X display resumes a station whose logo the settings
// know: it fetches the logo from a loopback server and shows it on the row,
// beside another station's logo it finds in its cache. The picture goes to
// $ORVANTA_E2E_SCREENSHOT_DIR when it is set (that is how
// docs/orvanta-logos.png is renewed), else to the test's own directory.
TEST(LogosTest, TheListShowsAFetchedAndACachedLogo) {
    LocalStation& station = LocalStation::shared();
    ASSERT_EQ(station.error(), QString());
    LoopbackHttpServer logos;
    logos.route("/favicon.png", {200, pngOf(badge(kFetched, 300)), {"Content-Type: image/png"}});
    DesktopSession desktop;
    ASSERT_EQ(desktop.error(), QString());
    E2eSandbox sandbox(&desktop);
    ASSERT_EQ(sandbox.error(), QString());

    const QString fetched = station.value(QStringLiteral("PLS_MP3"));
    const QString cached = station.value(QStringLiteral("PLS_OGG"));
    ASSERT_TRUE(sandbox.writeFile(
        QStringLiteral("Stations.settings"),
        E2eSandbox::stationsBytes({{QStringLiteral("Loopback FM (MP3)"), fetched},
                                   {QStringLiteral("Ondes L\u00e9g\u00e8res (Ogg)"), cached},
                                   {QStringLiteral("No Logo Radio"), fetched + u'?'}})));
    ASSERT_TRUE(sandbox.writeFile(QStringLiteral("Settings.settings"),
                                  E2eSandbox::settingsBytes(0, true, false)));
    QDir().mkpath(sandbox.configPath(QStringLiteral("orvanta")));
    QFile conf(sandbox.configPath(QStringLiteral("orvanta/orvanta.conf")));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("[Directory]\nOffered=true\n\n[StationLogos]\n1\\Station=" + fetched.toUtf8() +
               "\n1\\Logo=" + logos.url("/favicon.png").toUtf8() + "\nsize=1\n");
    conf.close();
    const QString cache = sandbox.workPath(QStringLiteral("cache"));
    sandbox.setVariable(QStringLiteral("XDG_CACHE_HOME"), cache);
    const QString folder = cache + QStringLiteral("/orvanta/logos");
    QDir().mkpath(folder);
    ASSERT_TRUE(
        badge(kCached, 256)
            .save(folder + u'/' +
                  QString::fromLatin1(
                      QCryptographicHash::hash(cached.toUtf8(), QCryptographicHash::Sha1).toHex()) +
                  QStringLiteral(".png")));

    QProcess& process = sandbox.start();
    ASSERT_TRUE(sandbox.becomesRunningCopy(process)) << sandbox.output(process).toStdString();
    const QString window = sandbox.findMainWindow();
    ASSERT_FALSE(window.isEmpty()) << "the main window was not shown";

    // The picture shows the title as well.
    ASSERT_TRUE(sandbox.waitForDisplay(
        0,
        [&](const QByteArray& bytes) {
            return dp::trackShown(bytes, station.titles(QStringLiteral("MP3_TITLES"))).has_value();
        },
        kE2ePlayMs))
        << dp::readable(sandbox.display().bytes());

    // Each try looks at what is on the screen now; the logos and the title stay once shown.
    const QString screen = sandbox.workPath(QStringLiteral("screen.png"));
    QImage shot;
    const bool shown = E2eSandbox::waitFor(
        [&] {
            desktop.run(QStringLiteral("import"), {QStringLiteral("-window"), window, screen});
            shot = QImage(screen).convertToFormat(QImage::Format_RGB32);
            return holds(shot, kFetched) && holds(shot, kCached);
        },
        kE2ePlayMs);
    EXPECT_TRUE(shown) << sandbox.output(process).toStdString();
    EXPECT_EQ(logos.requestedPaths(), QList<QByteArray>{"/favicon.png"});

    EXPECT_TRUE(shot.save(sandbox.screenshotPath(QStringLiteral("orvanta-logos.png"))));
    EXPECT_EQ(process.state(), QProcess::Running);
}

}  // namespace
