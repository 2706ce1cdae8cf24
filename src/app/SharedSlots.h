#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The remote commands that second starts hand to the running copy, waiting in
// the shared file in the order they came: at most kCapacity of them. Every
// change is made under a kernel lock on the file, which a process killed half
// way drops, so the queue is never left locked. A process-local view of the
// shared words; any thread.
class CommandQueue {
public:
    static constexpr std::size_t kCapacity = 16;
    struct Words {
        std::atomic<std::int32_t> count;
        std::array<std::atomic<std::int32_t>, kCapacity> commands;
        // Counts posts; the running copy sleeps on it as a futex.
        std::atomic<std::int32_t> posts;
    };

    CommandQueue(int fd, Words& words) : m_fd(fd), m_words(words) {}
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // Adds command behind those waiting; false, changing nothing, when the
    // queue is full or cannot be locked.
    bool post(std::int32_t command);
    // post(), tried again until timeout has passed while the queue stays full.
    bool postWithin(std::int32_t command, std::chrono::milliseconds timeout);
    // The oldest command, taken out; 0 when none waits. Never waits for the
    // lock: a queue that another process is changing just now counts as empty.
    std::int32_t take();
    // take(), only when the oldest command is wanted.
    bool takeIf(std::int32_t wanted);
    // The oldest command without taking it; 0 when none waits.
    std::int32_t front() const;
    std::vector<std::int32_t> waiting() const;
    void clear();

    // Blocks until a post after the one counted in seen, or until wakeWaiters();
    // returns the count of posts now. Any thread.
    std::int32_t waitForPost(std::int32_t seen);
    std::int32_t posts() const { return m_words.posts.load(); }
    // Whether no command waits, read without the lock.
    bool empty() const { return m_words.count.load() <= 0; }
    // Ends every waitForPost() now blocked, as a post does.
    void wakeWaiters();

private:
    std::int32_t takeFirst(std::optional<std::int32_t> wanted);

    int m_fd;
    Words& m_words;
};

// The words that every process of one executable shares: the running-copy
// marker g_hWnd and the queue of remote commands. They live in a 0600 file in
// the user's runtime directory, named after the layout's version and a hash
// of the executable's real path, mapped into each process and read and
// written only atomically.
//
// Invariants: the slots start from zero whenever no process of the executable
// has them open. The running copy holds a kernel lock on the file for as long
// as it lives, so the role is released when it ends, however it ends, and at
// most one process holds the role at a time. The descriptor is closed on exec,
// but a forked child that goes on without exec shares the role. Any thread.
class SharedSlots {
public:
    struct Opened;

    // Opens, creating when absent, the slots of the executable at
    // executablePath in runtimeDirectory, which must be a private directory of this user.
    static Opened open(const std::string& runtimeDirectory, const std::string& executablePath);

    ~SharedSlots();
    SharedSlots(const SharedSlots&) = delete;
    SharedSlots& operator=(const SharedSlots&) = delete;

    // Makes this process the running copy when no other process holds the
    // role: one atomic step, after which any command left in the queue is
    // cleared. False when another copy runs. A role still held for a copy
    // that has ended is waited for, up to kReleaseWait. Idempotent.
    bool becomeRunningCopy();
    static constexpr std::chrono::milliseconds kReleaseWait{2000};
    bool isRunningCopy() const { return m_running; }

    std::atomic<std::int32_t>& hWnd() { return *m_hWnd; }
    CommandQueue& commands() { return *m_commands; }

    // The name of the file, inside a runtime directory, that holds the slots of
    // the executable at realPath. It names the layout's version, so copies
    // of an older or newer layout never read each other's words.
    static std::string fileName(const std::string& realPath);
    static constexpr int kLayoutVersion = 3;

private:
    // zero: this process found no other with the slots open and starts them afresh.
    SharedSlots(int fd, void* mapping, bool zero);

    int m_fd;
    void* m_mapping;
    std::atomic<std::int32_t>* m_hWnd;
    std::unique_ptr<CommandQueue> m_commands;
    bool m_running = false;
};

struct SharedSlots::Opened {
    std::unique_ptr<SharedSlots> slots;  // null on failure
    std::string error;                   // why, on failure
};

// The real path of the running executable.
std::string currentExecutablePath();
