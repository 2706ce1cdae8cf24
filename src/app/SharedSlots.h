#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// The two 32-bit slots that every process of one executable shares: the
// running-copy marker g_hWnd and the pending remote command gCommand. They
// live in a 0600 file in the user's runtime directory, named after a hash of
// the executable's real path, mapped into each process and read and written
// only atomically.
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
    // role: one atomic step, after which any command left in the slot is
    // cleared. False when another copy runs. Idempotent.
    bool becomeRunningCopy();
    bool isRunningCopy() const { return m_running; }

    std::atomic<std::int32_t>& hWnd() { return *m_hWnd; }
    std::atomic<std::int32_t>& command() { return *m_command; }

    // The name of the file, inside a runtime directory, that holds the slots of
    // the executable at realPath.
    static std::string fileName(const std::string& realPath);

private:
    // zero: this process found no other with the slots open and starts them afresh.
    SharedSlots(int fd, void* mapping, bool zero);

    int m_fd;
    void* m_mapping;
    std::atomic<std::int32_t>* m_hWnd;
    std::atomic<std::int32_t>* m_command;
    bool m_running = false;
};

struct SharedSlots::Opened {
    std::unique_ptr<SharedSlots> slots;  // null on failure
    std::string error;                   // why, on failure
};

// The real path of the running executable.
std::string currentExecutablePath();
