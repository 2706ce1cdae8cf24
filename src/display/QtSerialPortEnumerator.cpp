#include "display/QtSerialPortEnumerator.h"

#include <QDir>
#include <QFile>
#include <QSerialPortInfo>

#include <sys/stat.h>

#include <utility>

QtSerialPortEnumerator::QtSerialPortEnumerator(QString byIdDirectory)
    : m_byIdDirectory(std::move(byIdDirectory)) {}

SerialPortEnumerator::Listing QtSerialPortEnumerator::listPorts() {
    Listing listing;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        listing.ports.append(info.systemLocation());
    }
    const QDir byId(m_byIdDirectory);
    for (const QString& name : byId.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QString path = byId.filePath(name);
        if (isCharacterDevice(path)) {
            listing.ports.append(path);
        }
    }
    return listing;
}

bool QtSerialPortEnumerator::isCharacterDevice(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 &&
           S_ISCHR(info.st_mode);
}
