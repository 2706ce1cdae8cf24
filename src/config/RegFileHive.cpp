/*
 * Keeps a registry hive in one text file, with no copy held between calls. Reads call load and
 * treat a file that is missing, unreadable or corrupt as having no keys. Changes go through
 * modify, which locks the file's directory, loads, lets the caller's function edit the document
 * and stores it if that function reports a change. Loading inside the lock is what keeps two
 * processes that both use modify from losing each other's changes.
 */
#include "config/RegFileHive.h"

#include "common/AtomicFile.h"
#include "common/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <chrono>
#include <thread>

namespace {

constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
constexpr std::chrono::milliseconds kLockWait{5000};
constexpr std::chrono::milliseconds kLockPoll{10};

bool hasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// A holder that never lets go would otherwise hang the caller for good.
bool lockWithin(int fd, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // The lock is tried at least once, then every 10 ms up to the deadline; an error other than a
    // held lock or a signal ends the wait at once.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) ||
            std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kLockPoll);
    }
    return true;
}

}  // namespace

QString currentUserKeyName(const QString& path) {
    // Software\Orvanta gives HKEY_CURRENT_USER\Software\Orvanta, and an empty path gives the root
    // without a trailing backslash.
    const QString root = QStringLiteral("HKEY_CURRENT_USER");
    return path.isEmpty() ? root : root + QLatin1Char('\\') + path;
}

RegFileHive::RegFileHive(QString filePath) : m_path(std::move(filePath)) {}

QString RegFileHive::defaultPath(const QString& configHome, const QString& home) {
    QString base = configHome;
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = home + QStringLiteral("/.config");
    }
    return base + QStringLiteral("/orvanta/registry.reg");
}

RegFileHive::Loaded RegFileHive::load() const {
    // Non-blocking, or a fifo of that name would hang the start until a writer came.
    UniqueFd fd(::open(QFile::encodeName(m_path).constData(),
                       O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        // Missing lets modify start a new file, while Unreadable makes it stop, so contents that
        // could not be read are not replaced.
        return {errno == ENOENT ? FileState::Missing : FileState::Unreadable, {}};
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return {FileState::Unreadable, {}};
    }
    QByteArray bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return {FileState::Unreadable, {}};
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, n);
        // Over 16 MiB counts as corrupt, so the next change that is stored moves such a file aside
        // first.
        if (bytes.size() > kMaxFileSize) {
            return {FileState::Corrupt, {}};
        }
    }
    std::optional<RegDocument> document = parseRegFile(bytes);
    if (!document) {
        return {FileState::Corrupt, {}};
    }
    return {FileState::Parsed, std::move(*document)};
}

bool RegFileHive::modify(const std::function<Change(RegDocument&)>& change) {
    const QString dir = QFileInfo(m_path).absolutePath();
    if (!QFileInfo::exists(dir)) {
        if (!QDir().mkpath(dir)) {
            return false;
        }
        // Only a directory just created here gets mode 0700; an existing one keeps its
        // permissions.
        QFile::setPermissions(
            dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // The lock is on the directory because setAside renames the file, and a lock on the file would
    // go along with it. The same descriptor serves fsync at the end, so that changed directory
    // entries reach the disk.
    const UniqueFd dirFd(
        ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd.valid() || !lockWithin(dirFd.get(), kLockWait)) {
        return false;
    }
    Loaded loaded = load();
    if (loaded.state == FileState::Unreadable) {
        return false;
    }
    // Runs before the file is altered: Refused and None leave even a corrupt file in place.
    switch (change(loaded.document)) {
        case Change::Refused:
            return false;
        case Change::None:
            return true;
        case Change::Made:
            break;
    }
    if (loaded.state == FileState::Corrupt && !setAside()) {
        return false;
    }
    if (!store(loaded.document)) {
        return false;
    }
    ::fsync(dirFd.get());
    return true;
}

bool RegFileHive::setAside() const {
    for (int n = 1; n < 1000; ++n) {
        const QString aside =
            m_path + (n == 1 ? QStringLiteral(".corrupt") : QStringLiteral(".corrupt-%1").arg(n));
        // exists follows links and is false for a dangling one; the second test keeps rename from
        // replacing that link. The names run from .corrupt and .corrupt-2 to .corrupt-999.
        if (QFileInfo::exists(aside) || QFileInfo(aside).isSymLink()) {
            continue;
        }
        return ::rename(QFile::encodeName(m_path).constData(),
                        QFile::encodeName(aside).constData()) == 0;
    }
    return false;
}

bool RegFileHive::store(const RegDocument& document) const {
    AtomicFile file(m_path, S_IRUSR | S_IWUSR);
    return file.open() && file.write(formatRegFile(document)) && file.commit();
}

bool RegFileHive::createKey(const QString& path) {
    if (path.isEmpty()) {
        return true;
    }
    if (hasLineBreak(path)) {
        return false;
    }
    const QString name = currentUserKeyName(path);
    Loaded loaded = load();
    // A first look without the lock: a key that is there needs neither lock nor write. The test is
    // repeated inside modify, as another process may add the key in between.
    if (loaded.state == FileState::Parsed && loaded.document.findKey(name)) {
        return true;
    }
    return modify([&name](RegDocument& document) {
        if (document.findKey(name)) {
            return Change::None;
        }
        document.keys.push_back({name, {}});
        return Change::Made;
    });
}

bool RegFileHive::keyExists(const QString& path) {
    if (path.isEmpty()) {
        return true;
    }
    const Loaded loaded = load();
    const QString name = currentUserKeyName(path);
    // The trailing backslash limits the match to subkeys: with only Software\Orvanta stored,
    // Software exists and Soft does not.
    const QString prefix = name + QLatin1Char('\\');
    for (const RegDocument::Key& key : loaded.document.keys) {
        if (key.name.compare(name, Qt::CaseInsensitive) == 0 ||
            key.name.startsWith(prefix, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

std::optional<RegistryHive::Value> RegFileHive::queryValue(const QString& path,
                                                           const QString& name) {
    Loaded loaded = load();
    RegDocument::Key* key = loaded.document.findKey(currentUserKeyName(path));
    if (!key) {
        return std::nullopt;
    }
    if (const Value* value = RegDocument::findValue(*key, name)) {
        return *value;
    }
    return std::nullopt;
}

bool RegFileHive::setValue(const QString& path, const QString& name, const Value& value) {
    // Only the name must fit on one line; a string value with a line break is written as hex
    // bytes.
    if (hasLineBreak(name)) {
        return false;
    }
    const QString keyName = currentUserKeyName(path);
    return modify([&](RegDocument& document) {
        RegDocument::Key* key = document.findKey(keyName);
        // createKey writes nothing for the root, so its section is added on the first write; any
        // other key must exist already.
        if (!key && path.isEmpty()) {
            key = &document.keys.emplace_back(RegDocument::Key{keyName, {}});
        }
        if (!key) {
            return Change::Refused;
        }
        if (Value* existing = RegDocument::findValue(*key, name)) {
            // Writing the same value again returns true without touching the file.
            if (*existing == value) {
                return Change::None;
            }
            *existing = value;
        } else {
            key->values.emplace_back(name, value);
        }
        return Change::Made;
    });
}
