/*
 * Gathers port names from Qt's list of serial ports, then from the by-id directory, then from a
 * probe of the LCDproc server on the loopback address. One device can therefore appear both by
 * path and by alias. The probe runs last and can hold up the caller for its whole bound.
 */
#include "display/QtSerialPortEnumerator.h"

#include "display/LcdprocSocket.h"

#include <QDir>
#include <QFile>
#include <QSerialPortInfo>

#include <sys/stat.h>

#include <utility>

namespace {

// Long enough for a server on this machine, short enough not to be noticed.
constexpr std::chrono::milliseconds kLcdprocProbeBound{300};

}  // namespace

QtSerialPortEnumerator::QtSerialPortEnumerator(QString byIdDirectory, std::uint16_t lcdprocPort)
    : m_byIdDirectory(std::move(byIdDirectory)), m_lcdprocPort(lcdprocPort) {}

SerialPortEnumerator::Listing QtSerialPortEnumerator::listPorts() {
    Listing listing;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        listing.ports.append(info.systemLocation());
    }
    const QDir byId(m_byIdDirectory);
    // QDir::System is needed because Qt leaves device files out of a plain Files listing.
    for (const QString& name : byId.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QString path = byId.filePath(name);
        if (isCharacterDevice(path)) {
            listing.ports.append(path);
        }
    }
    const LcdprocAddress local{QStringLiteral("127.0.0.1"), m_lcdprocPort};
    if (lcdprocAnswers(local, kLcdprocProbeBound)) {
        listing.ports.append(QStringLiteral("lcdproc://127.0.0.1:%1").arg(m_lcdprocPort));
    }
    return listing;
}

bool QtSerialPortEnumerator::isCharacterDevice(const QString& path) {
    struct stat info {};
    // stat follows links, so an alias is judged by the device it points to and a dangling one
    // gives false.
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 &&
           S_ISCHR(info.st_mode);
}
