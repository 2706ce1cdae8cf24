#include "app/CommandFile.h"

#include "common/TextLines.h"

#include <QByteArray>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

// A first line longer than this is no command; the rest is never read.
constexpr qsizetype kMaxLine = 4096;

std::chrono::system_clock::time_point modificationTime(const struct stat& st) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) +
            std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool commandFileAwaits(std::chrono::system_clock::time_point now, const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return false;
    }
    const auto age = now - modificationTime(st);
    return age < std::chrono::seconds(2) && age > -std::chrono::seconds(2);
}

std::optional<QString> takeCommandFile(std::chrono::system_clock::time_point now,
                                       const std::string& path,
                                       const std::function<bool(const QString&)>& accept) {
    // Every tick asks, and the file is nearly always missing: a failed lstat
    // costs less than a failed open.
    struct stat before {};
    if (::lstat(path.c_str(), &before) != 0 && errno == ENOENT) {
        return std::nullopt;
    }
    // Non-blocking, so a fifo of that name cannot stall the tick; not through a
    // symlink, and only a file of our own, because in a directory others can
    // write to anyone could otherwise give us commands.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    QByteArray content(kMaxLine, Qt::Uninitialized);
    qsizetype length = 0;
    struct stat opened {};
    bool readable =
        ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid();
    while (readable && length < kMaxLine && !content.left(length).contains('\n')) {
        const ssize_t got = ::read(fd, content.data() + length, kMaxLine - length);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        readable = got >= 0;
        if (got <= 0) {
            break;
        }
        length += got;
    }
    // The latest modification counts, including one made while reading.
    readable = readable && ::fstat(fd, &opened) == 0;
    ::close(fd);
    if (!readable) {
        return std::nullopt;
    }
    content.truncate(length);

    const qsizetype lineEnd = content.indexOf('\n');
    const bool complete = lineEnd >= 0 || length >= kMaxLine;
    const auto age = now - modificationTime(opened);
    if (!complete && age < std::chrono::seconds(1) && age > -std::chrono::seconds(1)) {
        return std::nullopt;
    }

    QString line = QString::fromLocal8Bit(splitTextLines(content).value(0));
    if (accept && !accept(line)) {
        return std::nullopt;
    }

    // The name may meanwhile be another file, whose command is not ours to drop.
    struct stat current {};
    if (::stat(path.c_str(), &current) != 0 || !sameFile(current, opened) ||
        ::unlink(path.c_str()) != 0) {
        return std::nullopt;
    }

    return line;
}
