/*
 * Keeps station logos as PNG files in one folder, named by a hash of the station's address. A
 * fetch downloads and decodes on the pool, then hands the result to the object's thread, where it
 * is stored or a failure marker is written that holds off the next attempt. Logos picked from a
 * local file go through the same decoding and storing, but directly in the caller. Modification
 * times record last use, and each store removes the longest unused files when the folder exceeds
 * its limit.
 */
#include "directory/LogoCache.h"

#include "common/TimeSource.h"
#include "playback/MemoryFetcher.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>

namespace {

const QList<QByteArray> kLogoFormats = {"png", "jpeg", "gif", "ico", "svg", "webp"};

QString tooLarge(std::int64_t maxBytes) {
    return QStringLiteral("The image is larger than %1 KB.").arg(maxBytes / 1024);
}

// An icon file holds several sizes; the largest scales down best.
void jumpToLargest(QImageReader& reader) {
    // Sizes 16x16, 48x48 and 32x32 give areas 256, 2304 and 1024, so index 1 wins; equal areas
    // keep the earlier one. The loop leaves the reader at the last image it reached, hence the
    // jump back at the end.
    int best = 0;
    qint64 bestArea = -1;
    for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i) {
        const QSize size = reader.size();
        if (static_cast<qint64>(size.width()) * size.height() > bestArea) {
            bestArea = static_cast<qint64>(size.width()) * size.height();
            best = i;
        }
    }
    reader.jumpToImage(best);
}

}  // namespace

// Turns image bytes into a PNG that fits a square of kLogoSide, keeping the proportions. On
// failure error is set and png stays empty. It touches no cache state, so both the pool and
// setFromFile() can call it.
LogoImage decodeLogo(const QByteArray& bytes, std::int64_t maxBytes) {
    LogoImage logo;
    if (bytes.size() > maxBytes) {
        logo.error = tooLarge(maxBytes);
        return logo;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // The format comes from the bytes themselves, not from a name. Unrecognised data gives an
    // empty format, which the list refuses as well.
    const QByteArray format = reader.format().toLower();
    if (!kLogoFormats.contains(format)) {
        logo.error = QStringLiteral("The file is no PNG, JPEG, GIF, ICO, SVG or WebP image.");
        return logo;
    }
    if (format == "ico") {
        jumpToLargest(reader);
    }
    const QSize bound(kLogoSide, kLogoSide);
    const QSize size = reader.size();
    // Scaling inside the reader avoids building a huge image first. An SVG is also scaled up, as
    // it can be drawn sharp at any size, while a small bitmap keeps its own size.
    if (size.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize) &&
        (format == "svg" || size.width() > bound.width() || size.height() > bound.height())) {
        reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        logo.error = QStringLiteral("The image could not be read: %1").arg(reader.errorString());
        return logo;
    }
    // Catches images whose reader cannot scale while decoding or did not give a size beforehand.
    if (image.width() > bound.width() || image.height() > bound.height()) {
        image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QBuffer out(&logo.png);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "PNG")) {
        logo.png.clear();
        logo.error = QStringLiteral("The image could not be converted.");
    }
    return logo;
}

LogoCache::LogoCache(MemoryFetcher& fetcher, TimeSource& clock, QString folder, QString userAgent,
                     QObject* parent)
    : QObject(parent),
      m_fetcher(fetcher),
      m_clock(clock),
      m_folder(std::move(folder)),
      m_userAgent(QByteArrayLiteral("User-Agent: ") + userAgent.toUtf8()) {
    m_pool.setMaxThreadCount(2);
}

LogoCache::~LogoCache() {
    // Running requests hold a pointer to this flag, so setting it asks them to stop before the
    // wait. The wait is needed because the tasks use members of this object.
    m_closing = true;
    m_pool.waitForDone();
}

QString LogoCache::defaultFolder(const QString& xdgCacheHome, const QString& home) {
    const QString base = QDir::isAbsolutePath(xdgCacheHome)
                             ? xdgCacheHome
                             : QDir(home).filePath(QStringLiteral(".cache"));
    return QDir(base).filePath(QStringLiteral("orvanta/logos"));
}

// The hash gives a name of fixed length without characters a file system refuses, whatever the
// address holds. The logo and its failure marker share the hash and differ only in the suffix.
QString LogoCache::pathOf(const QString& address, const char* suffix) const {
    const QByteArray hash =
        QCryptographicHash::hash(address.trimmed().toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(m_folder).filePath(QString::fromLatin1(hash + suffix));
}

QString LogoCache::logoFile(const QString& address) const {
    const QString path = pathOf(address, ".png");
    return !address.trimmed().isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

void LogoCache::fetch(const QString& address, const QString& source) {
    // A logo taken from a file has no source, and is used all the same.
    if (const QString cached = logoFile(address); !cached.isEmpty()) {
        // Showing a cached logo renews its time, which keeps it from being evicted early.
        markUsed(cached);
        return;
    }
    const QUrl url(source.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (address.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return;
    }
    // Keeps repeated calls for a station from starting a second download, or from asking again
    // soon after a failure.
    if (m_fetching.contains(address) || failedRecently(address)) {
        return;
    }
    m_fetching.insert(address);
    MemoryRequest request;
    request.url = url.toString(QUrl::FullyEncoded);
    request.headers = {m_userAgent};
    request.maxBytes = kMaxFetchBytes;
    request.cancelled = &m_closing;
    m_pool.start([this, address, request] {
        const MemoryReply reply = m_fetcher.get(request);
        if (reply.cancelled || m_closing) {
            return;
        }
        LogoImage logo;
        if (reply.ok) {
            logo = decodeLogo(reply.body, kMaxFetchBytes);
        } else {
            logo.error = reply.failure;
        }
        // Storing runs on the object's thread, so m_fetching and the cache files need no lock.
        QMetaObject::invokeMethod(
            this, [this, address, logo] { fetched(address, logo); }, Qt::QueuedConnection);
    });
}

void LogoCache::fetched(const QString& address, const LogoImage& logo) {
    m_fetching.remove(address);
    QString error = logo.error;
    if (error.isEmpty()) {
        error = store(address, logo.png);
    }
    if (error.isEmpty()) {
        Q_EMIT logoChanged(address);
        return;
    }
    // The marker holds the time of the failure in seconds as text, which failedRecently() reads
    // back. Being a file, it still counts after a restart.
    QDir().mkpath(m_folder);
    QSaveFile failure(pathOf(address, ".failed"));
    if (failure.open(QIODevice::WriteOnly)) {
        failure.write(QByteArray::number(static_cast<qint64>(m_clock.now())));
        failure.commit();
    }
    Q_EMIT fetchFailed(address, error);
}

bool LogoCache::failedRecently(const QString& address) {
    QFile failure(pathOf(address, ".failed"));
    if (!failure.open(QIODevice::ReadOnly)) {
        return false;
    }
    bool ok = false;
    const std::int64_t at = failure.read(32).trimmed().toLongLong(&ok);
    const std::int64_t now = m_clock.now();
    // A time after now is not to be trusted: the clock was set back since.
    return ok && at <= now && now - at < kRetrySeconds;
}

QString LogoCache::setFromFile(const QString& address, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return file.errorString();
    }
    // Checked before reading, so that a huge file is not loaded into memory just to be refused.
    if (file.size() > kMaxFileBytes) {
        return tooLarge(kMaxFileBytes);
    }
    const LogoImage logo = decodeLogo(file.readAll(), kMaxFileBytes);
    QString error = logo.error.isEmpty() ? store(address, logo.png) : logo.error;
    if (error.isEmpty()) {
        Q_EMIT logoChanged(address);
    }
    return error;
}

void LogoCache::move(const QString& from, const QString& to) {
    const QString logo = logoFile(from);
    if (logo.isEmpty() || from.trimmed() == to.trimmed() || to.trimmed().isEmpty()) {
        return;
    }
    // QFile::rename does not overwrite, so a logo already at the new address has to go first.
    QFile::remove(pathOf(to, ".png"));
    if (QFile::rename(logo, pathOf(to, ".png"))) {
        Q_EMIT logoChanged(from);
        Q_EMIT logoChanged(to);
    }
}

QString LogoCache::store(const QString& address, const QByteArray& png) {
    if (address.trimmed().isEmpty()) {
        return QStringLiteral("A station without an address has no logo.");
    }
    if (!QDir().mkpath(m_folder)) {
        return QStringLiteral("The folder %1 could not be made.").arg(m_folder);
    }
    const QString path = pathOf(address, ".png");
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed or short
    // write leaves the earlier logo in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) {
        return file.errorString();
    }
    // A stored logo ends the waiting time of an earlier failure.
    QFile::remove(pathOf(address, ".failed"));
    markUsed(path);
    evict(path);
    return {};
}

void LogoCache::markUsed(const QString& path) {
    // The cache's own clock orders the files, so that its order can be tested.
    QFile file(path);
    if (file.open(QIODevice::ReadWrite)) {
        file.setFileTime(QDateTime::fromSecsSinceEpoch(m_clock.now()),
                         QFileDevice::FileModificationTime);
    }
}

// Removes files from the oldest time on until the total fits kCacheBytes. If the folder is 30 KB
// over and the two oldest files have 20 KB each, both go. Failure markers count and can be removed
// too. The file just stored is kept even when it alone exceeds the limit.
void LogoCache::evict(const QString& keep) {
    QFileInfoList files = QDir(m_folder).entryInfoList(QDir::Files | QDir::Hidden);
    std::int64_t total = 0;
    for (const QFileInfo& info : files) {
        total += info.size();
    }
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() < b.lastModified();
    });
    for (const QFileInfo& info : files) {
        if (total <= kCacheBytes) {
            break;
        }
        // The total shrinks only when a removal succeeds, so a file that cannot be deleted makes
        // the loop go on to the next one.
        if (info.absoluteFilePath() != QFileInfo(keep).absoluteFilePath() &&
            QFile::remove(info.absoluteFilePath())) {
            total -= info.size();
        }
    }
}
