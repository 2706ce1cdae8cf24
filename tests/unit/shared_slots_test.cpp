/*
 * Checks how copies of one program share a small file of slots: a marker with the running copy's
 * process id, a queue of commands, and a role that one handle at a time can win. Several tests
 * open the same slots twice within one process, write through one handle and read through the
 * other. The last three fork real processes, with pipes fixing the order of steps, to cover races
 * and the death of the copy that holds the role. A forked child reports by a single letter and
 * never returns into the test runner.
 */
#include "app/SharedSlots.h"

#include <gtest/gtest.h>
#include <QDir>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// Each test keys its slots by an executable of its own, in the sandbox's runtime directory.
class SharedSlotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtimeDir = std::getenv("XDG_RUNTIME_DIR");
        executable = QDir::currentPath().toStdString() + "/exe-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A failed creat gives -1, and close(-1) fails too, so one check covers both calls. The
        // file has to exist because slotsPath resolves it with realpath.
        ASSERT_EQ(::close(::creat(executable.c_str(), 0700)), 0);
    }
    // Reports with EXPECT because gtest's ASSERT macros cannot be used in a function that returns
    // a value.
    std::unique_ptr<SharedSlots> open() const {
        SharedSlots::Opened opened = SharedSlots::open(runtimeDir, executable);
        EXPECT_TRUE(opened.slots) << opened.error;
        return std::move(opened.slots);
    }
    // Resolves the executable first, since the file name is made from its real path; with a
    // symlink among the parent directories, the unresolved path would name another file.
    std::string slotsPath() const {
        char real[PATH_MAX];
        EXPECT_NE(::realpath(executable.c_str(), real), nullptr);
        return runtimeDir + '/' + SharedSlots::fileName(real);
    }

    std::string runtimeDir;
    std::string executable;
};

// A byte through a pipe: how forked copies and the test wait for each other.
struct Pipe {
    Pipe() { EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0); }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() { closeEnd(0); }
    void closeWrite() { closeEnd(1); }
    // Marking the end as -1 lets a test close it early and leave the rest to the destructor, which
    // could otherwise close an unrelated descriptor that had reused the number.
    void closeEnd(int end) {
        if (fds[end] >= 0) {
            ::close(fds[end]);
            fds[end] = -1;
        }
    }
    bool send(char c) const { return ::write(fds[1], &c, 1) == 1; }
    // The byte read, or 0 once every writer has gone.
    char receive() const {
        // Stays 0 at end of file, so 0 cannot serve as a message. End of file comes only when
        // every copy of the write end is closed, including the one a forked reader inherited.
        char c = 0;
        while (::read(fds[0], &c, 1) < 0 && errno == EINTR) {
        }
        return c;
    }
    int fds[2] = {-1, -1};
};

int exitStatusOf(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The raw wait status is 0 exactly when the child exited with code 0, so callers can compare
    // it with 0 directly.
    return status;
}

TEST_F(SharedSlotsTest, IsAPrivateFileKeyedByTheExecutablesRealPath) {
    const std::string link = executable + "-link";
    ASSERT_EQ(::symlink(executable.c_str(), link.c_str()), 0);
    auto slots = open();
    SharedSlots::Opened throughLink = SharedSlots::open(runtimeDir, link);
    ASSERT_TRUE(throughLink.slots) << throughLink.error;

    slots->commands().post(3);
    // Two separate files would give 0 here, the answer of an empty queue.
    EXPECT_EQ(throughLink.slots->commands().front(), 3);

    struct stat st {};
    // lstat does not follow links, so a symlink at this path would fail the regular-file check
    // below.
    ASSERT_EQ(::lstat(slotsPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_NE(SharedSlots::fileName("/a/orvanta"), SharedSlots::fileName("/b/orvanta"));
}

// Commands handed over by several starts wait in order, up to the capacity,
// and are taken one at a time by whoever runs.
TEST_F(SharedSlotsTest, CommandsQueueInOrderUpToTheCapacity) {
    auto running = open();
    auto forwarding = open();
    // Commands start at 1 because take answers 0 for an empty queue, which is also what ends the
    // draining loop below.
    for (std::int32_t i = 1; i <= static_cast<std::int32_t>(CommandQueue::kCapacity); ++i) {
        EXPECT_TRUE(forwarding->commands().post(i)) << i;
    }
    EXPECT_FALSE(forwarding->commands().post(99)) << "a full queue takes nothing more";
    EXPECT_EQ(running->commands().waiting().size(), CommandQueue::kCapacity);

    EXPECT_EQ(running->commands().take(), 1);
    // The take above freed one place. The numbers fit a capacity of 16: 1 to 16 are posted, 1 is
    // taken, 17 is added, and 2 to 17 remain. Another kCapacity needs other literals here.
    EXPECT_TRUE(forwarding->commands().post(17));
    std::vector<std::int32_t> taken;
    while (const std::int32_t command = running->commands().take()) {
        taken.push_back(command);
    }
    std::vector<std::int32_t> expected;
    for (std::int32_t i = 2; i <= 17; ++i) {
        expected.push_back(i);
    }
    EXPECT_EQ(taken, expected);
    EXPECT_EQ(running->commands().take(), 0);
}

// A copy of another layout keeps its words in a file of another name.
TEST_F(SharedSlotsTest, TheFileNameCarriesTheLayoutVersion) {
    const std::string name = SharedSlots::fileName("/usr/bin/orvanta");
    // With a start position of 0, rfind tries only the beginning of the name, so this is a prefix
    // test.
    EXPECT_EQ(name.rfind("orvanta-" + std::to_string(SharedSlots::kLayoutVersion) + "-", 0), 0u)
        << name;
}

TEST_F(SharedSlotsTest, StartFromZeroOnlyWhenNoProcessHasThemOpen) {
    {
        auto first = open();
        first->hWnd().store(7);
        first->commands().post(2);
        // Opened while the first handle is alive, so the values must survive. Both handles go at
        // the end of the block, and the next open starts from zeros.
        auto second = open();
        EXPECT_EQ(second->hWnd().load(), 7);
        EXPECT_EQ(second->commands().front(), 2);
    }
    auto afresh = open();
    EXPECT_EQ(afresh->hWnd().load(), 0);
    EXPECT_EQ(afresh->commands().front(), 0);
}

TEST_F(SharedSlotsTest, ANewRunningCopyReplacesTheMarkerAndClearsACommandLeftBehind) {
    // A forwarding copy keeps the slots alive after the copy it wrote to has gone.
    auto forwarding = open();
    forwarding->hWnd().store(424242);
    forwarding->commands().post(3);

    auto running = open();
    ASSERT_TRUE(running->becomeRunningCopy());
    EXPECT_TRUE(running->isRunningCopy());
    EXPECT_EQ(forwarding->hWnd().load(), ::getpid());
    EXPECT_EQ(forwarding->commands().front(), 0);
    // Refused although both handles are in one process: the role belongs to the handle that won
    // it, not to the process.
    EXPECT_FALSE(forwarding->becomeRunningCopy());

    // Destroying the winning handle sets the marker to 0 and frees the role for the other one.
    running.reset();
    EXPECT_EQ(forwarding->hWnd().load(), 0);
    EXPECT_TRUE(forwarding->becomeRunningCopy());
}

TEST_F(SharedSlotsTest, RefusesASlotsFileThatIsASymlink) {
    const std::string target = QDir::currentPath().toStdString() + "/target";
    ASSERT_EQ(::close(::creat(target.c_str(), 0600)), 0);
    ASSERT_EQ(::symlink(target.c_str(), slotsPath().c_str()), 0);

    const SharedSlots::Opened opened = SharedSlots::open(runtimeDir, executable);
    EXPECT_FALSE(opened.slots);
    EXPECT_NE(opened.error.find(slotsPath()), std::string::npos) << opened.error;
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // Still empty, so nothing was written or resized through the link before the refusal.
    EXPECT_EQ(st.st_size, 0);
}

TEST_F(SharedSlotsTest, RefusesARuntimeDirectoryThatIsASymlink) {
    const std::string link = QDir::currentPath().toStdString() + "/run-link";
    ASSERT_EQ(::symlink(runtimeDir.c_str(), link.c_str()), 0);
    // The link leads to the directory the other tests open successfully, so only its being a link
    // can cause the refusal.
    const SharedSlots::Opened opened = SharedSlots::open(link, executable);
    EXPECT_FALSE(opened.slots);
    EXPECT_NE(opened.error, "");
}

TEST_F(SharedSlotsTest, TwoCopiesStartedAtTheSameInstantNeverBothRun) {
    // Both copies spin on a shared start flag, so they try within moments of
    // each other; each keeps what it won until both have answered. Every round
    // has fresh slots.
    void* shared = ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    // An ordinary variable would be copied at the fork; this mapping stays one piece of memory for
    // the parent and both children.
    auto* startFlag = new (shared) std::atomic<int>(0);
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        startFlag->store(0);
        Pipe answers, finish;
        pid_t children[2];
        for (pid_t& child : children) {
            child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // The child inherited a write end of this pipe and would wait for ever in its own
                // receive below if it kept it.
                finish.closeWrite();
                SharedSlots::Opened opened = SharedSlots::open(runtimeDir, executable);
                // Counted after the open, so that the race is for the role alone, and counted even
                // if the open failed, or the other child would spin for ever.
                startFlag->fetch_add(1);
                while (startFlag->load() < 2) {
                }
                const char won = opened.slots && opened.slots->becomeRunningCopy() ? 'R' : 'F';
                answers.send(opened.slots ? won : 'E');
                // The winner has to stay alive here: if it left before the other child tried, the
                // role would be free again and both could answer R.
                finish.receive();
                ::_exit(0);
            }
        }
        answers.closeWrite();
        finish.closeRead();
        std::string got;
        got += answers.receive();
        got += answers.receive();
        // One close releases both children, as each sees end of file. Once they are gone nobody
        // has the slots open, so the next round starts from zeros.
        finish.closeWrite();
        for (pid_t child : children) {
            EXPECT_EQ(exitStatusOf(child), 0);
        }
        // The answers arrive in either order; sorted, one winner and one loser read "FR", and two
        // winners would read "RR".
        std::sort(got.begin(), got.end());
        ASSERT_EQ(got, "FR");
    }
    ::munmap(shared, sizeof(std::atomic<int>));
}

TEST_F(SharedSlotsTest, TheRoleIsReleasedWhenTheRunningCopyIsKilled) {
    Pipe ready;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ready.closeRead();
        SharedSlots::Opened opened = SharedSlots::open(runtimeDir, executable);
        ready.send(opened.slots && opened.slots->becomeRunningCopy() ? 'R' : 'F');
        for (;;) {
            ::pause();
        }
    }
    ready.closeWrite();
    ASSERT_EQ(ready.receive(), 'R');

    // Opened before the kill, this handle keeps the slots in use, so the dead copy's marker and
    // the command are still there for the next winner to clear.
    auto slots = open();
    EXPECT_FALSE(slots->becomeRunningCopy());
    EXPECT_EQ(slots->hWnd().load(), child);
    slots->commands().post(2);  // forwarded, never taken

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    const int status = exitStatusOf(child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    EXPECT_EQ(slots->hWnd().load(), child);  // nothing could clear it
    // The marker still names the dead child, yet the role can be won: the marker alone does not
    // tell whether the role is held.
    ASSERT_TRUE(slots->becomeRunningCopy());
    EXPECT_EQ(slots->hWnd().load(), ::getpid());
    EXPECT_EQ(slots->commands().front(), 0);
}

// A copy that quits clears its marker but holds the role until its last
// descriptor goes, which the kernel may do a moment after the process has
// gone; the next start, made at once, waits for the role instead of
// forwarding its word to nobody.
TEST_F(SharedSlotsTest, AStartAsTheRunningCopyQuitsWaitsForTheRoleAndTakesIt) {
    Pipe ready, quit;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ready.closeRead();
        quit.closeWrite();
        SharedSlots::Opened opened = SharedSlots::open(runtimeDir, executable);
        const bool running = opened.slots && opened.slots->becomeRunningCopy();
        if (running) {
            // Puts the slots in the state of a quitting copy: marker 0, role still held.
            opened.slots->hWnd().store(0);
        }
        ready.send(running ? 'R' : 'F');
        quit.receive();
        ::_exit(0);
    }
    ready.closeWrite();
    quit.closeRead();
    ASSERT_EQ(ready.receive(), 'R');

    auto slots = open();
    // Lets the child exit, and the role is tried at once. The child is reaped only afterwards, so
    // the call may find the role still held.
    quit.closeWrite();
    EXPECT_TRUE(slots->becomeRunningCopy());
    EXPECT_EQ(slots->hWnd().load(), ::getpid());
    EXPECT_EQ(exitStatusOf(child), 0);
}

}  // namespace
