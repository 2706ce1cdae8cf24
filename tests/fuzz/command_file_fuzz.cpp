// The command file reader over any file content: it takes the first line
// without its line end, and removes the file.
#include "app/CommandFile.h"

#include <QDir>

#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <string>

namespace {

const std::string& commandPath() {
    static const std::string path = [] {
        std::string dir = QDir::tempPath().toStdString() + "/orvanta-fuzz-XXXXXX";
        if (::mkdtemp(dir.data()) == nullptr) {
            std::abort();
        }
        return dir + "/command";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = commandPath();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size) || ::close(fd) != 0) {
        std::abort();
    }
    // Long after the file was written, so an unfinished line is taken as it is.
    const auto later = std::chrono::system_clock::now() + std::chrono::hours(1);
    const std::optional<QString> line = takeCommandFile(later, path);
    if (!line || ::access(path.c_str(), F_OK) == 0) {
        std::abort();
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype end = bytes.indexOf('\n');
    QByteArray expected = bytes.left(end >= 0 && end < 4096 ? end : 4096);
    if (end >= 0 && end < 4096 && expected.endsWith('\r')) {
        expected.chop(1);
    }
    if (*line != QString::fromLocal8Bit(expected)) {
        std::abort();
    }
    return 0;
}
