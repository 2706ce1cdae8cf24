/*
 * Builds the new contents in a scratch file in the target's directory and renames it over the
 * target. The calls must come in the order open(), write() as often as needed, commit(). An empty
 * m_scratch means the file has no name yet, and writePath(), commit() and the destructor choose
 * their course by it. saveFileAtomically() runs the whole sequence, while
 * removeStaleScratchFiles() finds leftovers by the name pattern that scratchName() produces, so
 * the two must change together.
 */
#include "common/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace {

constexpr int kSuffixLength = 6;
constexpr int kNameAttempts = 100;

QString scratchPrefix(const QFileInfo& target) {
    return QStringLiteral(".") + target.fileName() + QLatin1Char('.');
}

// Stricter than a wildcard: for the prefix ".a.txt." it accepts ".a.txt.Ab12Cd" but neither
// ".a.txt.backup1", which is too long, nor ".a.txt.old-01", which has a hyphen.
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

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

}  // namespace

AtomicFile::AtomicFile(QString path, std::optional<unsigned> permissions)
    : m_path(std::move(path)), m_permissions(permissions) {}

AtomicFile::~AtomicFile() {
    // commit() releases the descriptor before it renames, so a valid one here means the scratch
    // file was not put in place. A file without a name vanishes when its descriptor closes.
    if (m_fd.valid() && !m_scratch.isEmpty()) {
        ::unlink(encoded(m_scratch).constData());
    }
}

bool AtomicFile::fail() {
    m_error = qt_error_string(errno);
    return false;
}

QString AtomicFile::scratchName() const {
    const QFileInfo target(m_path);
    QString name = scratchPrefix(target);
    for (int i = 0; i < kSuffixLength; ++i) {
        static constexpr char kAlphabet[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        // 62 is the 26 + 26 + 10 characters of the alphabet, without the terminating null.
        name += QLatin1Char(kAlphabet[QRandomGenerator::global()->bounded(62)]);
    }
    // The same directory as the target, because neither link nor rename can cross file systems.
    return target.absolutePath() + QLatin1Char('/') + name;
}

bool AtomicFile::open() {
    const QFileInfo target(m_path);
    // The rename would fail on a directory too, but only after all the data was written.
    if (target.isDir()) {
        m_error = QStringLiteral("Filename refers to a directory");
        return false;
    }
    std::optional<unsigned> mode = m_permissions;
    struct stat existing {};
    if (!mode && ::stat(encoded(m_path).constData(), &existing) == 0) {
        // Drops the file type and keeps the permission bits: 0100644 becomes 0644.
        mode = existing.st_mode & 07777;
    }
    // A given mode is set after the umask had its say on the one asked for.
    const mode_t createMode = mode ? S_IRUSR | S_IWUSR : 0666;
    const QByteArray dir = encoded(target.absolutePath());
    m_fd.reset(::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, createMode));
    // Without a usable /proc the unnamed file could be neither opened by path nor linked later, so
    // it is given up for a named one.
    if (m_fd.valid() && !QFile::exists(writePath())) {
        m_fd.reset();
    }
    // Runs only when there is no unnamed file. O_EXCL refuses a name that exists, and only that
    // error draws another name.
    for (int attempt = 0; !m_fd.valid() && attempt < kNameAttempts; ++attempt) {
        m_scratch = scratchName();
        m_fd.reset(::open(encoded(m_scratch).constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode));
        if (!m_fd.valid() && errno != EEXIST) {
            m_scratch.clear();
            return fail();
        }
    }
    if (!m_fd.valid()) {
        m_scratch.clear();
        return fail();
    }
    // Skipped for a new file with no permissions given, which keeps 0666 less the umask, 0644
    // under 022.
    if (mode && ::fchmod(m_fd.get(), *mode) != 0) {
        fail();
        if (!m_scratch.isEmpty()) {
            ::unlink(encoded(m_scratch).constData());
            m_scratch.clear();
        }
        m_fd.reset();
        return false;
    }
    return true;
}

// Needs a successful open(). The /proc form resolves only within this process.
QString AtomicFile::writePath() const {
    return m_scratch.isEmpty() ? QStringLiteral("/proc/self/fd/%1").arg(m_fd.get()) : m_scratch;
}

bool AtomicFile::write(QByteArrayView bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        // The kernel may take fewer bytes than asked, so each round goes on from done.
        const ssize_t n =
            ::write(m_fd.get(), bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return fail();
        }
        // A zero return sets no errno, and trying again could loop forever.
        if (n == 0) {
            m_error = QStringLiteral("Unknown error");
            return false;
        }
        done += n;
    }
    return true;
}

bool AtomicFile::commit() {
    // Renaming first could leave the target's name on incomplete data after a crash.
    if (::fsync(m_fd.get()) != 0) {
        return fail();
    }
    if (m_scratch.isEmpty()) {
        const QByteArray source = encoded(writePath());
        for (int attempt = 0; m_scratch.isEmpty() && attempt < kNameAttempts; ++attempt) {
            const QString name = scratchName();
            // linkat() cannot replace an existing file, hence a scratch name first and the rename
            // after it. The source is a symbolic link in /proc, and AT_SYMLINK_FOLLOW links the
            // open file behind it.
            if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, encoded(name).constData(),
                         AT_SYMLINK_FOLLOW) == 0) {
                m_scratch = name;
            } else if (errno != EEXIST) {
                return fail();
            }
        }
        if (m_scratch.isEmpty()) {
            return fail();
        }
    }
    const QByteArray scratch = encoded(m_scratch);
    // A failing close can be the first word of a write that never reached the disk.
    if (::close(m_fd.release()) != 0 ||
        std::rename(scratch.constData(), encoded(m_path).constData()) != 0) {
        // Comes before unlink, which can overwrite errno.
        fail();
        ::unlink(scratch.constData());
        return false;
    }
    return true;
}

SaveResult saveFileAtomically(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    // A rename over a symbolic link would replace the link and leave the file it points to
    // unchanged.
    AtomicFile file(info.isSymLink() ? info.symLinkTarget() : path);
    // The first step that fails ends the chain, and the destructor then discards the scratch file.
    if (!file.open() || !file.write(bytes) || !file.commit()) {
        return {file.errorString()};
    }
    return {};
}

void removeStaleScratchFiles(const QString& path) {
    const QFileInfo target(path);
    const QString prefix = scratchPrefix(target);
    const QDir dir = target.absoluteDir();
    const QStringList names = dir.entryList({prefix + QLatin1Char('*')},
                                            QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QByteArray scratch = encoded(dir.filePath(name));
        struct stat st {};
        // lstat does not follow links, so a symbolic link with a matching name fails the
        // regular-file test and stays.
        if (isScratchName(name, prefix) && ::lstat(scratch.constData(), &st) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
            ::unlink(scratch.constData());
        }
    }
}
