#include "playback/PlaylistFetch.h"

#include "common/UniqueFd.h"
#include "playback/Downloader.h"
#include "playback/PlaylistServers.h"
#include "playback/ServerScheme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

constexpr int kSuffixLength = 6;

QString scratchPrefix(const QFileInfo& target) {
    return QStringLiteral(".") + target.fileName() + QLatin1Char('.');
}

bool isScratchName(const QString& name, const QString& prefix) {
    if (name.size() != prefix.size() + kSuffixLength || !name.startsWith(prefix)) {
        return false;
    }
    for (qsizetype i = prefix.size(); i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))) {
            return false;
        }
    }
    return true;
}

bool replace(const QString& from, const QString& to) {
    // rename(2) replaces an existing target in one step; QFile::rename refuses to.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Scratch files of this user that a killed fetch left beside the target.
void removeStaleScratchFiles(const QFileInfo& target) {
    const QString prefix = scratchPrefix(target);
    const QDir dir = target.absoluteDir();
    const QStringList names = dir.entryList({prefix + QLatin1Char('*')},
                                            QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QByteArray scratch = QFile::encodeName(dir.filePath(name));
        struct stat st {};
        if (isScratchName(name, prefix) && ::lstat(scratch.constData(), &st) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
            ::unlink(scratch.constData());
        }
    }
}

// A file without a name vanishes with its descriptor, so a download killed
// half way leaves nothing. Linked under a scratch name only once complete.
// Nothing when the file system cannot make such a file.
std::optional<DownloadResult> fetchUnnamed(
    const QFileInfo& target, const std::function<DownloadResult(const QString&)>& download) {
    const QByteArray dir = QFile::encodeName(target.absolutePath());
    const UniqueFd file(::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!file.valid()) {
        return std::nullopt;
    }
    const QString procPath = QStringLiteral("/proc/self/fd/%1").arg(file.get());
    if (!QFile::exists(procPath)) {
        return std::nullopt;
    }
    DownloadResult result = download(procPath);
    if (result.outcome != DownloadResult::Outcome::Complete) {
        return result;
    }
    const QByteArray source = QFile::encodeName(procPath);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = scratchPrefix(target);
        for (int i = 0; i < kSuffixLength; ++i) {
            static constexpr char kAlphabet[] =
                "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
            name += QLatin1Char(kAlphabet[QRandomGenerator::global()->bounded(62)]);
        }
        const QString scratch = target.absolutePath() + QLatin1Char('/') + name;
        if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, QFile::encodeName(scratch).constData(),
                     AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            break;
        }
        if (replace(scratch, target.absoluteFilePath())) {
            return result;
        }
        QFile::remove(scratch);
        break;
    }
    result.outcome = DownloadResult::Outcome::Failed;
    result.failure =
        QStringLiteral("The playlist could not be saved as %1.").arg(target.absoluteFilePath());
    return result;
}

// Runs download into a scratch file beside path and moves that over path
// only when the whole body came.
DownloadResult fetchBeside(const QString& path,
                           const std::function<DownloadResult(const QString&)>& download) {
    const QFileInfo target(path);
    removeStaleScratchFiles(target);
    if (std::optional<DownloadResult> fetched = fetchUnnamed(target, download)) {
        return *fetched;
    }
    QTemporaryFile scratch(target.absolutePath() + QLatin1Char('/') + scratchPrefix(target) +
                           QStringLiteral("XXXXXX"));
    if (!scratch.open()) {
        DownloadResult failed;
        failed.failure =
            QStringLiteral("The playlist could not be saved: %1").arg(scratch.errorString());
        return failed;
    }
    const QString scratchPath = scratch.fileName();
    scratch.close();
    DownloadResult result = download(scratchPath);
    if (result.outcome != DownloadResult::Outcome::Complete) {
        return result;
    }
    if (!replace(scratchPath, target.absoluteFilePath())) {
        result.outcome = DownloadResult::Outcome::Failed;
        result.failure = QStringLiteral("The playlist could not be saved as %1.").arg(path);
        return result;
    }
    scratch.setAutoRemove(false);
    return result;
}

}  // namespace

bool fetchPlaylist(Downloader& downloader, const QString& url, const QString& path) {
    const DownloadResult result = fetchBeside(path, [&](const QString& scratch) {
        DownloadResult answer;
        answer.outcome = downloader.download(url, scratch) ? DownloadResult::Outcome::Complete
                                                           : DownloadResult::Outcome::Failed;
        return answer;
    });
    return result.outcome == DownloadResult::Outcome::Complete;
}

ResolvedAddress resolveAddress(Downloader& downloader, const QString& url, const QString& path) {
    const StreamDecision isStream = [](const ResponseHead& head, QByteArrayView firstBytes) {
        return isStreamResponse(head.contentType, head.icyHeaders, firstBytes);
    };
    const DownloadResult result = fetchBeside(
        path, [&](const QString& scratch) { return downloader.fetch(url, scratch, isStream); });
    ResolvedAddress resolved;
    if (result.outcome == DownloadResult::Outcome::Failed) {
        resolved.failure = result.failure;
        resolved.cancelled = result.cancelled;
        return resolved;
    }
    QByteArray body;
    if (result.outcome == DownloadResult::Outcome::Stream) {
        resolved.kind = AddressKind::Stream;
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            resolved.failure = file.errorString();
            return resolved;
        }
        body = file.readAll();
        resolved.kind = classifyAddress(result.head.contentType, result.head.icyHeaders, body);
        if (resolved.kind == AddressKind::Pls && isWebPage(result.head.contentType, body)) {
            resolved.failure = QStringLiteral(
                "The address is a web page, not a stream or a "
                "playlist.");
            return resolved;
        }
    }
    resolved.ok = true;
    resolved.servers =
        playlistServers(resolved.kind, url, body, result.head.contentType, QUrl(result.finalUrl));
    const bool local = isLocalPlaylist(url);
    for (const QString& server : resolved.servers) {
        resolved.playable.append(isPlayableServer(server, local));
    }
    return resolved;
}
