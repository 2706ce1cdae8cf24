/*
 * Works out where a start from the menu keeps its files and makes that place the working
 * directory. The path comes from two environment values. enterDataDirectory then creates the
 * directory if needed, opens it, checks owner and mode on the open descriptor, and changes into it
 * through that same descriptor. Only after that are the missing files written, since their names
 * are taken relative to the new working directory.
 */
#include "app/DataDirectory.h"

#include "app/Environment.h"
#include "common/AtomicFile.h"
#include "stations/SettingsFile.h"
#include "stations/StationsFile.h"
#include "stations/TextFile.h"

#include "common/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace {

QString fromEnvironment(std::string_view value) {
    return QFile::decodeName(QByteArray(value.data(), static_cast<qsizetype>(value.size())));
}

}  // namespace

QString dataDirectoryPath(std::string_view xdgDataHome, std::string_view home) {
    // Only an absolute value counts; an empty or relative one falls through to home. cleanPath
    // removes doubled slashes, so "/data/" gives "/data/orvanta".
    if (xdgDataHome.starts_with('/')) {
        return QDir::cleanPath(fromEnvironment(xdgDataHome) + QStringLiteral("/orvanta"));
    }
    if (home.starts_with('/')) {
        return QDir::cleanPath(fromEnvironment(home) + QStringLiteral("/.local/share/orvanta"));
    }
    return {};
}

QString dataDirectoryPathFromEnvironment() {
    return dataDirectoryPath(environment("XDG_DATA_HOME"), environment("HOME"));
}

bool enterDataDirectory(const QString& path, QString* error, bool* refused) {
    bool refusal = false;
    // Runs at every return, so a branch that refuses only has to set the local flag, and the
    // caller's flag is written even on success.
    const auto done = qScopeGuard([&] {
        if (refused != nullptr) {
            *refused = refusal;
        }
    });
    if (path.isEmpty()) {
        *error = QStringLiteral("neither XDG_DATA_HOME nor HOME names a directory");
        return false;
    }
    const QByteArray name = QFile::encodeName(path);
    struct stat link {};
    // lstat looks at the entry itself, so a link that leads nowhere counts as present and nothing
    // is created in its place.
    if (::lstat(name.constData(), &link) != 0) {
        if (errno != ENOENT) {
            *error = QStringLiteral("cannot use %1: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        // mkpath makes the parents, while the last level is made by mkdir so that it starts out
        // with mode 0700. EEXIST is accepted because another process may have created it in
        // between.
        const QFileInfo place(path);
        if (!QDir().mkpath(place.absolutePath()) ||
            (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)) {
            *error = QStringLiteral("cannot create ") + path;
            return false;
        }
        // Read again because the first call filled in nothing; the kind of entry is needed below.
        if (::lstat(name.constData(), &link) != 0) {
            *error = QStringLiteral("cannot create ") + path;
            return false;
        }
    }
    const bool isLink = S_ISLNK(link.st_mode);
    // The directory entered is the one opened here, whatever the path names
    // by the time the checks are done.
    const UniqueFd directory(::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (!directory.valid() || ::fstat(directory.get(), &status) != 0) {
        // O_DIRECTORY makes the open fail on anything but a directory. For a link that is a
        // refusal, for a plain path merely an unusable place.
        refusal = isLink;
        *error = isLink ? QStringLiteral("%1 is a link to no directory").arg(path)
                        : QStringLiteral("%1 is not a directory").arg(path);
        return false;
    }
    // Another user's files are never taken for ours, and a directory others
    // can write to would let them swap our stations list.
    if (status.st_uid != ::geteuid()) {
        refusal = true;
        *error = isLink ? QStringLiteral("%1 links to a directory of another user").arg(path)
                        : QStringLiteral("%1 belongs to another user").arg(path);
        return false;
    }
    // Mode 0775 has the group bit 0020 set and is caught here; 0755 passes.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        // The mode of a link's target is never changed, only that of a directory standing at the
        // path itself.
        if (isLink) {
            refusal = true;
            *error =
                QStringLiteral("%1 links to a directory that other users can write to").arg(path);
            return false;
        }
        if (::fchmod(directory.get(), 0700) != 0) {
            refusal = true;
            *error = QStringLiteral("%1 can be written by other users and cannot be made private")
                         .arg(path);
            return false;
        }
    }
    if (::fchdir(directory.get()) != 0) {
        *error = QStringLiteral("cannot change into ") + path;
        return false;
    }
    if (!QFileInfo::exists(kStationsFileName)) {
        saveFileAtomically(kStationsFileName, encodeStations({}));
    }
    if (!QFileInfo::exists(kSettingsFileName)) {
        saveFileAtomically(kSettingsFileName, encodeSettings(SavedSettings{}));
    }
    return true;
}
