#include "playback/PlaylistFetch.h"

#include "display/UniqueFd.h"
#include "playback/Downloader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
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

// A file without a name vanishes with its descriptor, so a download killed
// half way leaves nothing. Linked under a scratch name only once complete.
std::optional<bool> fetchUnnamed(Downloader& downloader, const QString& url,
                                 const QFileInfo& target) {
    const QByteArray dir = QFile::encodeName(target.absolutePath());
    const UniqueFd file(::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!file.valid()) {
        return std::nullopt;
    }
    const QString procPath = QStringLiteral("/proc/self/fd/%1").arg(file.get());
    if (!QFile::exists(procPath)) {
        return std::nullopt;
    }
    if (!downloader.download(url, procPath)) {
        return false;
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
            return false;
        }
        if (!replace(scratch, target.absoluteFilePath())) {
            QFile::remove(scratch);
            return false;
        }
        return true;
    }
    return false;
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

}  // namespace

bool fetchPlaylist(Downloader& downloader, const QString& url, const QString& path) {
    const QFileInfo target(path);
    removeStaleScratchFiles(target);
    if (const std::optional<bool> fetched = fetchUnnamed(downloader, url, target)) {
        return *fetched;
    }
    QTemporaryFile scratch(target.absolutePath() + QLatin1Char('/') + scratchPrefix(target) +
                           QStringLiteral("XXXXXX"));
    if (!scratch.open()) {
        return false;
    }
    const QString scratchPath = scratch.fileName();
    scratch.close();
    if (!downloader.download(url, scratchPath)) {
        return false;
    }
    if (!replace(scratchPath, target.absoluteFilePath())) {
        return false;
    }
    scratch.setAutoRemove(false);
    return true;
}
