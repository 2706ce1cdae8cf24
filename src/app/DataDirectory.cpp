#include "app/DataDirectory.h"

#include "app/Environment.h"
#include "stations/SettingsFile.h"
#include "stations/StationsFile.h"
#include "stations/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString fromEnvironment(std::string_view value) {
    return QFile::decodeName(QByteArray(value.data(), static_cast<qsizetype>(value.size())));
}

}  // namespace

QString dataDirectoryPath(std::string_view xdgDataHome, std::string_view home) {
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

bool enterDataDirectory(const QString& path, QString* error) {
    if (path.isEmpty()) {
        *error = QStringLiteral("neither XDG_DATA_HOME nor HOME names a directory");
        return false;
    }
    if (!QFileInfo(path).isDir()) {
        if (!QDir().mkpath(path)) {
            *error = QStringLiteral("cannot create ") + path;
            return false;
        }
        QFile::setPermissions(
            path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QDir directory(path);
    if (!QFileInfo::exists(directory.filePath(kStationsFileName))) {
        saveFileAtomically(directory.filePath(kStationsFileName), encodeStations({}));
    }
    if (!QFileInfo::exists(directory.filePath(kSettingsFileName))) {
        saveFileAtomically(directory.filePath(kSettingsFileName), encodeSettings(SavedSettings{}));
    }
    if (!QDir::setCurrent(path)) {
        *error = QStringLiteral("cannot change into ") + path;
        return false;
    }
    return true;
}
