#include "app/SharedSlots.h"

#include "app/RuntimeDirectory.h"
#include "common/UniqueFd.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

using Slot = std::atomic<std::int32_t>;
static_assert(Slot::is_always_lock_free && sizeof(Slot) == sizeof(std::int32_t),
              "the slots are shared between processes as plain 32-bit words");

constexpr std::size_t kSlotBytes = 2 * sizeof(Slot);
// Byte ranges of the slots file used as open-file-description locks. The
// kernel drops them when the last descriptor goes, even on SIGKILL.
constexpr off_t kRunningCopyByte = 0;  // write-locked by the running copy
constexpr off_t kPresenceByte = 1;     // read-locked by every process with the slots open

// F_SETLK or F_SETLKW on one byte; false with errno set when it is not granted.
bool lockByte(int fd, off_t byte, short type, bool wait) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    int result;
    do {
        result = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

std::string failure(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

}  // namespace

std::string SharedSlots::fileName(const std::string& realPath) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(realPath), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return "orvanta-" + digest.toStdString() + ".slots";
}

SharedSlots::Opened SharedSlots::open(const std::string& runtimeDirectory,
                                      const std::string& executablePath) {
    char resolved[PATH_MAX];
    if (::realpath(executablePath.c_str(), resolved) == nullptr) {
        return {nullptr, failure(executablePath, errno)};
    }
    const std::string path = runtimeDirectory + '/' + fileName(resolved);

    const UniqueFd directory(
        ::open(runtimeDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (directory.get() < 0) {
        return {nullptr, failure(runtimeDirectory, errno)};
    }
    if (std::string problem = checkPrivateDirectory(directory.get(), runtimeDirectory, ::getuid());
        !problem.empty()) {
        return {nullptr, problem};
    }
    UniqueFd file(::openat(directory.get(), fileName(resolved).c_str(),
                           O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) {
        return {nullptr, failure(path, errno)};
    }
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) {
        return {nullptr, failure(path, errno)};
    }
    if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        return {nullptr, path + ": not a regular file of this user"};
    }
    if ((st.st_mode & 077) != 0 && ::fchmod(file.get(), 0600) != 0) {
        return {nullptr, failure(path, errno)};
    }

    // Whoever finds no other process present starts the slots from zero; the
    // others wait for its read lock, which replaces the write lock atomically.
    const bool alone = lockByte(file.get(), kPresenceByte, F_WRLCK, false);
    if (!alone && !lockByte(file.get(), kPresenceByte, F_RDLCK, true)) {
        return {nullptr, failure(path, errno)};
    }
    if (alone && st.st_size < static_cast<off_t>(kSlotBytes) &&
        ::ftruncate(file.get(), kSlotBytes) != 0) {
        return {nullptr, failure(path, errno)};
    }
    if (!alone && (::fstat(file.get(), &st) != 0 || st.st_size < static_cast<off_t>(kSlotBytes))) {
        return {nullptr, path + ": the slots file is damaged"};
    }
    void* mapping = ::mmap(nullptr, kSlotBytes, PROT_READ | PROT_WRITE, MAP_SHARED, file.get(), 0);
    if (mapping == MAP_FAILED) {
        return {nullptr, failure(path, errno)};
    }
    std::unique_ptr<SharedSlots> slots(new SharedSlots(file.release(), mapping, alone));
    if (alone && !lockByte(slots->m_fd, kPresenceByte, F_RDLCK, false)) {
        return {nullptr, failure(path, errno)};
    }
    return {std::move(slots), {}};
}

SharedSlots::SharedSlots(int fd, void* mapping, bool zero) : m_fd(fd), m_mapping(mapping) {
    auto* words = static_cast<unsigned char*>(mapping);
    if (zero) {
        m_hWnd = new (words) Slot(0);
        m_command = new (words + sizeof(Slot)) Slot(0);
    } else {
        m_hWnd = std::launder(reinterpret_cast<Slot*>(words));
        m_command = std::launder(reinterpret_cast<Slot*>(words + sizeof(Slot)));
    }
}

SharedSlots::~SharedSlots() {
    if (m_running) {
        std::int32_t mine = static_cast<std::int32_t>(::getpid());
        m_hWnd->compare_exchange_strong(mine, 0);
    }
    ::munmap(m_mapping, kSlotBytes);
    ::close(m_fd);
}

bool SharedSlots::becomeRunningCopy() {
    if (m_running) {
        return true;
    }
    // The lock is the kernel's test-and-set; a copy killed with the role leaves
    // its marker behind, which the exchange then replaces.
    if (!lockByte(m_fd, kRunningCopyByte, F_WRLCK, false)) {
        return false;
    }
    std::int32_t left = m_hWnd->load();
    if (!m_hWnd->compare_exchange_strong(left, static_cast<std::int32_t>(::getpid()))) {
        lockByte(m_fd, kRunningCopyByte, F_UNLCK, false);
        return false;
    }
    m_command->store(0);
    m_running = true;
    return true;
}

std::string currentExecutablePath() {
    char resolved[PATH_MAX];
    if (::realpath("/proc/self/exe", resolved) == nullptr) {
        return {};
    }
    return resolved;
}
