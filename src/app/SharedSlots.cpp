#include "app/SharedSlots.h"

#include "app/RuntimeDirectory.h"
#include "common/UniqueFd.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <utility>

namespace {

using Slot = std::atomic<std::int32_t>;
static_assert(Slot::is_always_lock_free && sizeof(Slot) == sizeof(std::int32_t),
              "the slots are shared between processes as plain 32-bit words");

struct Layout {
    Slot hWnd;
    CommandQueue::Words queue;
};
static_assert(sizeof(Layout) == (3 + CommandQueue::kCapacity) * sizeof(std::int32_t),
              "the layout is a row of 32-bit words");
constexpr std::size_t kSlotBytes = sizeof(Layout);
// Byte ranges of the slots file used as open-file-description locks. The
// kernel drops them when the last descriptor goes, even on SIGKILL.
constexpr off_t kRunningCopyByte = 0;  // write-locked by the running copy
constexpr off_t kPresenceByte = 1;     // read-locked by every process with the slots open
constexpr off_t kQueueByte = 2;        // write-locked while the command queue changes

// F_SETLK or F_SETLKW on one byte; false with errno set when it is not granted.
bool lockByte(int fd, off_t byte, short type, bool wait) {
    // The braces matter: the kernel refuses open-file-description locks unless l_pid is 0.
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

// True while pid names a process that has not ended; a zombie has.
bool processLives(std::int32_t pid) {
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno != EPERM)) {
        return false;
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    const std::size_t end = line.rfind(')');
    return end == std::string::npos || end + 2 >= line.size() || line[end + 2] != 'Z';
}

std::string failure(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// Holds the queue byte for one scope. The lock may not be granted, which held() tells. It belongs
// to the open file, not to the object, so do not nest two on one descriptor: the inner destructor
// would release the outer lock.
class QueueLock {
public:
    QueueLock(int fd, bool wait) : m_fd(fd), m_held(lockByte(fd, kQueueByte, F_WRLCK, wait)) {}
    ~QueueLock() {
        if (m_held) {
            lockByte(m_fd, kQueueByte, F_UNLCK, false);
        }
    }
    QueueLock(const QueueLock&) = delete;
    QueueLock& operator=(const QueueLock&) = delete;
    bool held() const { return m_held; }

private:
    int m_fd;
    bool m_held;
};

}  // namespace

bool CommandQueue::post(std::int32_t command) {
    const QueueLock lock(m_fd, true);
    const std::int32_t count = m_words.count.load();
    if (!lock.held() || count < 0 || count >= static_cast<std::int32_t>(kCapacity)) {
        return false;
    }
    m_words.commands[static_cast<std::size_t>(count)].store(command);
    m_words.count.store(count + 1);
    wakeWaiters();
    return true;
}

std::int32_t CommandQueue::waitForPost(std::int32_t seen) {
    // The word is shared between processes, so the futex must not be a private one.
    std::atomic<std::int32_t>* word = &m_words.posts;
    while (word->load() == seen) {
        if (::syscall(SYS_futex, reinterpret_cast<std::int32_t*>(word), FUTEX_WAIT, seen, nullptr,
                      nullptr, 0) != 0 &&
            errno != EAGAIN && errno != EINTR) {
            break;
        }
    }
    return word->load();
}

void CommandQueue::wakeWaiters() {
    m_words.posts.fetch_add(1);
    ::syscall(SYS_futex, reinterpret_cast<std::int32_t*>(&m_words.posts), FUTEX_WAKE, INT_MAX,
              nullptr, nullptr, 0);
}

// Tries at least once, even with a timeout of 0, then about every 20 ms. The last pause may run
// slightly past the deadline.
bool CommandQueue::postWithin(std::int32_t command, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!post(command)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        ::usleep(20'000);
    }
    return true;
}

std::int32_t CommandQueue::take() {
    return takeFirst(std::nullopt);
}

bool CommandQueue::takeIf(std::int32_t wanted) {
    // takeFirst() returns 0 for "nothing taken", so 0 cannot serve as a command.
    return takeFirst(wanted) != 0;
}

std::int32_t CommandQueue::takeFirst(std::optional<std::int32_t> wanted) {
    // Most ticks find nothing; they need no lock for that.
    if (m_words.count.load() <= 0) {
        return 0;
    }
    // Does not wait: if another process is at the queue, this call returns 0 and the command is
    // still there for the next one. The count is read again because it may have changed since the
    // look without the lock.
    const QueueLock lock(m_fd, false);
    const std::int32_t count = m_words.count.load();
    if (!lock.held() || count <= 0 || count > static_cast<std::int32_t>(kCapacity)) {
        return 0;
    }
    const std::int32_t first = m_words.commands[0].load();
    if (wanted && first != *wanted) {
        return 0;
    }
    // Moves the rest up one place: 5, 7, 9 with count 3 becomes 7, 9, 9 with count 2. The leftover
    // 9 lies beyond the count and is overwritten by the next post().
    for (std::int32_t i = 1; i < count; ++i) {
        m_words.commands[static_cast<std::size_t>(i - 1)].store(
            m_words.commands[static_cast<std::size_t>(i)].load());
    }
    m_words.count.store(count - 1);
    return first;
}

std::int32_t CommandQueue::front() const {
    const std::vector<std::int32_t> all = waiting();
    return all.empty() ? 0 : all.front();
}

std::vector<std::int32_t> CommandQueue::waiting() const {
    const QueueLock lock(m_fd, true);
    const std::int32_t count = m_words.count.load();
    std::vector<std::int32_t> all;
    // The second bound keeps a damaged count from leading past the end of the array.
    for (std::int32_t i = 0; i < count && i < static_cast<std::int32_t>(kCapacity); ++i) {
        all.push_back(m_words.commands[static_cast<std::size_t>(i)].load());
    }
    return all;
}

void CommandQueue::clear() {
    const QueueLock lock(m_fd, true);
    m_words.count.store(0);
}

// The name carries the layout version and 16 hex digits, the first 8 bytes of the path's SHA-256.
// Installations in different places thus get separate files, and so do programs whose
// kLayoutVersion differs.
std::string SharedSlots::fileName(const std::string& realPath) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(realPath), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return "orvanta-" + std::to_string(kLayoutVersion) + "-" + digest.toStdString() + ".slots";
}

SharedSlots::Opened SharedSlots::open(const std::string& runtimeDirectory,
                                      const std::string& executablePath) {
    char resolved[PATH_MAX];
    // Resolving links first gives the same file name however the program was started.
    if (::realpath(executablePath.c_str(), resolved) == nullptr) {
        return {nullptr, failure(executablePath, errno)};
    }
    const std::string path = runtimeDirectory + '/' + fileName(resolved);

    // The file is opened relative to this descriptor, so the directory that was checked is the one
    // used, even if the path is changed meanwhile.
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
    // Waits until the first process has finished the set-up below and turned its write lock into a
    // read lock.
    if (!alone && !lockByte(file.get(), kPresenceByte, F_RDLCK, true)) {
        return {nullptr, failure(path, errno)};
    }
    if (alone && st.st_size < static_cast<off_t>(kSlotBytes) &&
        ::ftruncate(file.get(), kSlotBytes) != 0) {
        return {nullptr, failure(path, errno)};
    }
    // Sizes are read again, as the earlier fstat may have run before the first process enlarged
    // the file. Mapping a file that is too short would end in SIGBUS on access.
    if (!alone && (::fstat(file.get(), &st) != 0 || st.st_size < static_cast<off_t>(kSlotBytes))) {
        return {nullptr, path + ": the slots file is damaged"};
    }
    void* mapping = ::mmap(nullptr, kSlotBytes, PROT_READ | PROT_WRITE, MAP_SHARED, file.get(), 0);
    if (mapping == MAP_FAILED) {
        return {nullptr, failure(path, errno)};
    }
    // From here the object owns the descriptor and the mapping, and its destructor releases both
    // if the next step fails.
    std::unique_ptr<SharedSlots> slots(new SharedSlots(file.release(), mapping, alone));
    // Must come after the constructor has set the slots to zero, as this lets the waiting
    // processes in.
    if (alone && !lockByte(slots->m_fd, kPresenceByte, F_RDLCK, false)) {
        return {nullptr, failure(path, errno)};
    }
    return {std::move(slots), {}};
}

SharedSlots::SharedSlots(int fd, void* mapping, bool zero) : m_fd(fd), m_mapping(mapping) {
    // A lone process builds a new Layout over whatever an earlier run left in the file; the others
    // use the one already there.
    Layout* layout = zero ? new (mapping) Layout{} : std::launder(static_cast<Layout*>(mapping));
    m_hWnd = &layout->hWnd;
    m_commands = std::make_unique<CommandQueue>(fd, layout->queue);
}

SharedSlots::~SharedSlots() {
    if (m_running) {
        std::int32_t mine = static_cast<std::int32_t>(::getpid());
        // Clears the marker only if it still holds this process's id.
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
    // its marker behind, which the exchange then replaces. The kernel drops
    // the lock of a copy that ended a moment after its parent saw it end, so
    // while the marker names no living process the role is only being given
    // up: a start right after waits for it rather than hand its word to nobody.
    const auto deadline = std::chrono::steady_clock::now() + kReleaseWait;
    while (!lockByte(m_fd, kRunningCopyByte, F_WRLCK, false)) {
        if (processLives(m_hWnd->load()) || std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        ::usleep(1000);
    }
    std::int32_t left = m_hWnd->load();
    if (!m_hWnd->compare_exchange_strong(left, static_cast<std::int32_t>(::getpid()))) {
        lockByte(m_fd, kRunningCopyByte, F_UNLCK, false);
        return false;
    }
    m_commands->clear();
    m_running = true;
    return true;
}

// Linux keeps a link to the running program at /proc/self/exe. The result is empty on failure, and
// SharedSlots::open() then returns an error because an empty path does not resolve.
std::string currentExecutablePath() {
    char resolved[PATH_MAX];
    if (::realpath("/proc/self/exe", resolved) == nullptr) {
        return {};
    }
    return resolved;
}
