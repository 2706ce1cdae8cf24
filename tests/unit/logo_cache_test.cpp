/*
 * Follows a station logo from image bytes to a file on disk: decoding and scaling by decodeLogo(),
 * then fetching, storing, moving and dropping by LogoCache. Images are built in memory and served
 * by a fake fetcher, in the last test by a local HTTP server. A fetch ends while the event loop
 * runs, so tests start it and call settle() before they look at the result. Time comes from a fake
 * clock, which decides when a failed station may be tried again.
 */
#include "directory/LogoCache.h"
#include "fakes/FakeMemoryFetcher.h"
#include "fakes/FakeTimeSource.h"
#include "playback/CurlDownloader.h"
#include "support/CaseName.h"
#include "support/LoopbackHttpServer.h"
#include "support/QtPrinters.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kStation = QStringLiteral("http://radio.example/listen.pls");
const QString kSource = QStringLiteral("https://radio.example/favicon.png");
constexpr std::int64_t kDay = LogoCache::kRetrySeconds;

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Filled first because a new QImage holds undefined pixels. The right half takes what the division
// leaves, so an odd width is covered too: 5 gives 2 red and 3 blue columns.
QImage picture(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, Qt::red);
    painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return image;
}

QByteArray png(int width = 32, int height = 16) {
    return encoded(picture(width, height), "PNG");
}

// One pixel: header, screen of 1x1 with a table of two colours, the zero
// byte one common encoder writes after it, one image of the LZW codes clear,
// 0, end.
QByteArray gif() {
    return QByteArray::fromHex(
        "474946383961010001008000000000ffffff00"
        "2c00000000010001000002024401003b");
}

// Smaller than the logo box and twice as wide as high, so a result of 256x128 shows that the
// drawing was scaled up and kept its shape.
const QByteArray kSvg = R"(<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20" viewBox="0 0 40 20">
  <rect width="40" height="20" fill="#2060c0"/>
</svg>
)";

struct FormatCase {
    const char* name;
    // A function, so that the image is made when its test runs and not when the cases are
    // registered.
    std::function<QByteArray()> body;
    QSize logoSize;  // empty: refused
};

class LogoFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(LogoFormatTest, KeepsOnlyTheImageTypesOfLogosScaledToFit) {
    const LogoImage logo = decodeLogo(GetParam().body(), LogoCache::kMaxFetchBytes);
    if (GetParam().logoSize.isEmpty()) {
        EXPECT_TRUE(logo.png.isEmpty());
        EXPECT_FALSE(logo.error.isEmpty());
        return;
    }
    ASSERT_EQ(logo.error, QString());
    QImage image;
    ASSERT_TRUE(image.loadFromData(logo.png, "PNG"));
    EXPECT_EQ(image.size(), GetParam().logoSize);
}

// Logos fit a box of 256x256: 1024x512 is divided by 4, and 100x400 becomes 64x256. Smaller
// bitmaps keep their size, while the drawing of 40x20 grows to 256x128. Bytes after a complete PNG
// are accepted, so the last case fails for its length alone. The truncated one keeps the 8-byte
// signature and the 25-byte header chunk, which give its size, but not all of its pixel data.
INSTANTIATE_TEST_SUITE_P(
    Formats, LogoFormatTest,
    testing::Values(
        FormatCase{"Png", [] { return png(); }, QSize(32, 16)},
        FormatCase{"LargePngScaledDown", [] { return png(1024, 512); }, QSize(256, 128)},
        FormatCase{"TallJpegScaledDown", [] { return encoded(picture(100, 400), "JPEG"); },
                   QSize(64, 256)},
        FormatCase{"Gif", gif, QSize(1, 1)},
        FormatCase{"Ico", [] { return encoded(picture(48, 48), "ICO"); }, QSize(48, 48)},
        FormatCase{"WebP", [] { return encoded(picture(300, 300), "WEBP"); }, QSize(256, 256)},
        FormatCase{"SvgDrawnToFit", [] { return kSvg; }, QSize(256, 128)},
        FormatCase{"PngWithTrailingBytes", [] { return png() + QByteArray(1000, '\0'); },
                   QSize(32, 16)},
        FormatCase{"BmpRefused", [] { return encoded(picture(8, 8), "BMP"); }, {}},
        FormatCase{"TiffRefused", [] { return encoded(picture(8, 8), "TIFF"); }, {}},
        FormatCase{"HtmlRefused",
                   [] { return QByteArray("<!DOCTYPE html><html><body>Not found</body></html>"); },
                   {}},
        FormatCase{"TruncatedPngRefused", [] { return png(64, 64).first(60); }, {}},
        FormatCase{"EmptyRefused", [] { return QByteArray(); }, {}},
        FormatCase{"PastTheBoundRefused",
                   [] { return png() + QByteArray(LogoCache::kMaxFetchBytes, '\0'); },
                   {}}),
    CaseName());

// Without these plugins the SVG and WebP cases fail as well; this test names the cause.
TEST(LogoFormatTest, TheImagePluginsForDrawingsAndWebPLoad) {
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    EXPECT_TRUE(formats.contains("svg")) << "install the project's dependencies";
    EXPECT_TRUE(formats.contains("webp")) << "install the project's dependencies";
}

// Works out the expected file name apart from the cache: SHA-1 of the UTF-8 address in lowercase
// hex, 40 characters. The address must have no blanks around it, as the cache drops them.
QString hashName(const QString& address) {
    return QString::fromLatin1(
        QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// Waits, running the event loop, until the cache has no fetch under way.
bool settle(const LogoCache& cache) {
    // Real time, not the fake clock: a fetch that hangs fails the test after ten seconds instead
    // of blocking it.
    QDeadlineTimer deadline(10000);
    while (cache.busy()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct CacheFixture {
    QTemporaryDir dir;
    FakeMemoryFetcher fetcher;
    FakeTimeSource clock;
    // Declared last because make() uses the three members above, and so destroyed first, while
    // folder, fetcher and clock still exist.
    std::unique_ptr<LogoCache> cache = make();

    std::unique_ptr<LogoCache> make() {
        return std::make_unique<LogoCache>(fetcher, clock, dir.filePath(QStringLiteral("logos")),
                                           QStringLiteral("Orvanta/1.0"));
    }
    // Asks the cache for its folder, so the cache must exist. The suffix .failed names the mark of
    // a failed fetch.
    QString path(const QString& address, const char* suffix = ".png") const {
        return cache->folder() + u'/' + hashName(address) + QLatin1StringView(suffix);
    }
    // Fetches and waits for the end; the number of requests it made.
    qsizetype fetch(const QString& address, const QString& source) {
        // A result of 0 means that no request was made, as when the logo is there already or a
        // failure is still remembered.
        const qsizetype before = fetcher.urls().size();
        cache->fetch(address, source);
        EXPECT_TRUE(settle(*cache));
        return fetcher.urls().size() - before;
    }
    // A file of the given size in the cache, last used at the given time.
    void place(const QString& address, std::int64_t bytes, std::int64_t usedAt) {
        QDir().mkpath(cache->folder());
        QFile file(path(address));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.resize(bytes);
        // Set last, because a change to the file would renew its time. The modification time
        // stands for the last use.
        file.setFileTime(QDateTime::fromSecsSinceEpoch(usedAt), QFileDevice::FileModificationTime);
    }
};

TEST(LogoCacheTest, KeepsTheFetchedLogoUnderAHashOfTheStationsAddress) {
    CacheFixture f;
    f.fetcher.answer(kSource, png(600, 300));
    QSignalSpy changed(f.cache.get(), &LogoCache::logoChanged);
    EXPECT_EQ(f.fetch(kStation, kSource), 1);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.front().front().toString(), kStation);
    EXPECT_EQ(f.cache->logoFile(kStation), f.path(kStation));
    EXPECT_EQ(QImage(f.cache->logoFile(kStation)).size(), QSize(256, 128));
    // Another station with the same logo has a file of its own; a cached one is not fetched again.
    const QString other = QStringLiteral("http://radio.example/other.m3u");
    EXPECT_EQ(f.cache->logoFile(other), QString());
    EXPECT_EQ(f.fetch(other, kSource), 1);
    EXPECT_EQ(f.fetch(kStation, kSource), 0);
    EXPECT_NE(f.cache->logoFile(other), f.cache->logoFile(kStation));
    // Blanks around the address are dropped before hashing; otherwise this would name a different
    // file.
    EXPECT_EQ(f.cache->logoFile(QStringLiteral(" ") + kStation + QStringLiteral(" ")),
              f.path(kStation));
}

TEST(LogoCacheTest, NeverFetchesWithoutAWebAddress) {
    CacheFixture f;
    // Empty, blank, another scheme, no scheme or no host. busy() is checked without running the
    // event loop, so each has to be turned away inside fetch() itself.
    for (const char* source : {"", "   ", "ftp://radio.example/logo.png", "file:///etc/passwd",
                               "data:image/png;base64,AAAA", "radio.example/logo.png", "http://",
                               "javascript:alert(1)"}) {
        f.cache->fetch(kStation, QString::fromLatin1(source));
        EXPECT_FALSE(f.cache->busy()) << source;
    }
    f.cache->fetch(QString(), kSource);
    EXPECT_FALSE(f.cache->busy());
    EXPECT_TRUE(f.fetcher.urls().isEmpty());
}

TEST(LogoCacheTest, AFetchUnderWayIsNotStartedTwiceAndEndsWithTheCache) {
    CacheFixture f;
    f.fetcher.hold(kSource);
    f.cache->fetch(kStation, kSource);
    f.cache->fetch(kStation, kSource);
    EXPECT_TRUE(f.cache->busy());
    // Worked out before the reset, because path() asks the cache for its folder.
    const QString failure = f.path(kStation, ".failed");
    f.cache.reset();  // cancels the held request and waits for it
    EXPECT_EQ(f.fetcher.urls().size(), 1);
    // A cancelled request is no failure: a mark would hold the station back for a day, even after
    // a restart.
    EXPECT_FALSE(QFile::exists(failure));
}

TEST(LogoCacheTest, AFailedFetchIsTriedAgainOnlyAfterADay) {
    CacheFixture f;
    QSignalSpy failed(f.cache.get(), &LogoCache::fetchFailed);
    EXPECT_EQ(f.fetch(kStation, kSource), 1);  // the fake knows no such address
    EXPECT_EQ(failed.size(), 1);
    EXPECT_TRUE(QFile::exists(f.path(kStation, ".failed")));
    // One second short of the limit, so no request yet. The two blocked tries must not renew the
    // failure's time, or the step of 1 below would not reach the limit.
    f.clock.time += kDay - 1;
    EXPECT_EQ(f.fetch(kStation, kSource), 0);
    // Remembered by the folder, not the object: a restart does not try again.
    f.cache = f.make();
    EXPECT_EQ(f.fetch(kStation, kSource), 0);
    // The failure is now exactly kDay old, which is enough for a new try; its success also removes
    // the mark.
    f.clock.time += 1;
    f.fetcher.answer(kSource, png());
    EXPECT_EQ(f.fetch(kStation, kSource), 1);
    EXPECT_FALSE(f.cache->logoFile(kStation).isEmpty());
    EXPECT_FALSE(QFile::exists(f.path(kStation, ".failed")));
}

TEST(LogoCacheTest, RefusedAnswersCountAsFailures) {
    CacheFixture f;
    const QString tooLarge = QStringLiteral("https://a.example/big.png");
    const QString html = QStringLiteral("https://a.example/page.png");
    const QString atTheBound = QStringLiteral("https://a.example/full.png");
    f.fetcher.answer(tooLarge, png() + QByteArray(LogoCache::kMaxFetchBytes, '\0'));
    f.fetcher.answer(html, "<html>moved</html>");
    const QByteArray small = png();
    // Filled up to exactly kMaxFetchBytes, which is still accepted; tooLarge is over it by the
    // length of the small PNG.
    f.fetcher.answer(atTheBound, small + QByteArray(LogoCache::kMaxFetchBytes - small.size(), 0));
    for (const QString& source : {tooLarge, html}) {
        // The source serves as the station's address as well, giving each its own failure mark.
        // The second fetch makes no request because the refusal is remembered.
        EXPECT_EQ(f.fetch(source, source), 1);
        EXPECT_EQ(f.cache->logoFile(source), QString()) << source.toStdString();
        EXPECT_EQ(f.fetch(source, source), 0) << source.toStdString();
    }
    EXPECT_EQ(f.fetch(atTheBound, atTheBound), 1);
    EXPECT_FALSE(f.cache->logoFile(atTheBound).isEmpty());
}

TEST(LogoCacheTest, AFailureTimedAfterNowIsNotTrusted) {
    CacheFixture f;
    EXPECT_EQ(f.fetch(kStation, kSource), 1);
    // The failure now lies 3600 seconds ahead. Taken as recent, it would block the station for a
    // day and an hour.
    f.clock.time -= 3600;  // the clock was set back
    EXPECT_EQ(f.fetch(kStation, kSource), 1);
}

struct EvictionCase {
    const char* name;
    bool useOldest;  // the oldest station plays again before the new logo comes
    std::vector<const char*> kept;
    std::vector<const char*> dropped;
};

class LogoEvictionTest : public testing::TestWithParam<EvictionCase> {};

TEST_P(LogoEvictionTest, DropsTheLogosUsedLongestAgoToStayWithinTheBound) {
    CacheFixture f;
    const std::int64_t mb = 1024 * 1024;
    // Together 20 MB, last used 300, 200 and 100 seconds ago. The small new logo is expected to
    // push out one of them, not more.
    f.place(QStringLiteral("a"), 7 * mb, f.clock.time - 300);
    f.place(QStringLiteral("b"), 7 * mb, f.clock.time - 200);
    f.place(QStringLiteral("c"), 6 * mb, f.clock.time - 100);
    // The fetch counts as a use: a moves from 300 seconds ago to now, which leaves b, at 200, as
    // the oldest.
    if (GetParam().useOldest) {
        // As a logo taken from a file, it has no source.
        EXPECT_EQ(f.fetch(QStringLiteral("a"), QString()), 0);
    }
    f.fetcher.answer(kSource, png());
    EXPECT_EQ(f.fetch(QStringLiteral("d"), kSource), 1);
    for (const char* kept : GetParam().kept) {
        EXPECT_FALSE(f.cache->logoFile(QString::fromLatin1(kept)).isEmpty()) << kept;
    }
    for (const char* dropped : GetParam().dropped) {
        EXPECT_TRUE(f.cache->logoFile(QString::fromLatin1(dropped)).isEmpty()) << dropped;
    }
    std::int64_t total = 0;
    for (const QFileInfo& info : QDir(f.cache->folder()).entryInfoList(QDir::Files)) {
        total += info.size();
    }
    EXPECT_LE(total, LogoCache::kCacheBytes);
}

INSTANTIATE_TEST_SUITE_P(Bound, LogoEvictionTest,
                         testing::Values(EvictionCase{"Oldest", false, {"b", "c", "d"}, {"a"}},
                                         EvictionCase{
                                             "PlayingKeepsALogo", true, {"a", "c", "d"}, {"b"}}),
                         CaseName());

TEST(LogoCacheTest, TakesAnImageFileAndGivesItToAnEditedAddress) {
    CacheFixture f;
    QFile image(f.dir.filePath(QStringLiteral("mine.jpg")));  // the name says nothing
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(png(512, 512));
    image.close();
    QFile text(f.dir.filePath(QStringLiteral("notes.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("a logo, one day");
    text.close();
    QSignalSpy changed(f.cache.get(), &LogoCache::logoChanged);
    // setFromFile() returns the reason for a refusal and an empty string on success. Neither
    // refusal may leave a logo behind.
    EXPECT_FALSE(f.cache->setFromFile(kStation, text.fileName()).isEmpty());
    EXPECT_FALSE(f.cache->setFromFile(kStation, f.dir.filePath(QStringLiteral("gone"))).isEmpty());
    EXPECT_EQ(f.cache->logoFile(kStation), QString());
    EXPECT_EQ(f.cache->setFromFile(kStation, image.fileName()), QString());
    EXPECT_EQ(QImage(f.cache->logoFile(kStation)).size(), QSize(256, 256));
    const QString moved = QStringLiteral("https://radio.example/new-address");
    // The logo goes along with the address: the old one has none afterwards, and no request is
    // made for the new one.
    f.cache->move(kStation, moved);
    EXPECT_EQ(f.cache->logoFile(kStation), QString());
    EXPECT_EQ(f.cache->logoFile(moved), f.path(moved));
    EXPECT_EQ(changed.size(), 3);
    EXPECT_TRUE(f.fetcher.urls().isEmpty());
}

TEST(LogoCacheTest, FetchesOverHttpFromALoopbackServer) {
    LoopbackHttpServer server;
    // A WebP sent as text/plain is still accepted, since the type is read from the bytes.
    server.route("/logo", {200, encoded(picture(64, 64), "WEBP"), {"Content-Type: text/plain"}});
    server.redirect("/favicon", "/logo");
    server.route("/huge", {200, png() + QByteArray(LogoCache::kMaxFetchBytes, 'x'), {}});
    QTemporaryDir dir;
    FakeTimeSource clock;
    // Declared before the cache, like folder and clock, so that it still exists while the cache is
    // destroyed.
    CurlDownloader curl(std::chrono::seconds(5), std::chrono::seconds(10));
    LogoCache cache(curl, clock, dir.filePath(QStringLiteral("logos")),
                    QStringLiteral("Orvanta/1.0"));
    QSignalSpy failed(&cache, &LogoCache::fetchFailed);
    cache.fetch(kStation, server.url("/favicon"));
    cache.fetch(QStringLiteral("http://other.example/"), server.url("/huge"));
    ASSERT_TRUE(settle(cache));
    EXPECT_EQ(QImage(cache.logoFile(kStation)).size(), QSize(64, 64));
    EXPECT_EQ(cache.logoFile(QStringLiteral("http://other.example/")), QString());
    ASSERT_EQ(failed.size(), 1);
    // The reason shows that the size was the cause, as the body starts with a valid PNG.
    EXPECT_TRUE(failed.front().at(1).toString().contains(QStringLiteral("larger")));
    // Includes the request that follows the redirect, so the name must be sent again there.
    for (const QByteArray& head : server.requestHeads()) {
        EXPECT_TRUE(head.contains("User-Agent: Orvanta/1.0")) << head.constData();
    }
}

}  // namespace
