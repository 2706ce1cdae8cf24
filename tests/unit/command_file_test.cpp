#include "app/CommandFile.h"

#include <gtest/gtest.h>
#include <QDir>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// The file's modification time is set, and the "current" time is chosen relative to it.
const Clock::time_point kWritten = Clock::time_point(1236416700s);

void writeCommand(const std::string& path, const std::string& content,
                  Clock::time_point modified = kWritten) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, content.data(), content.size()), ssize_t(content.size()));
    const auto sinceEpoch = modified.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    const timespec times[2] = {
        {seconds.count(), 0},
        {seconds.count(), long(std::chrono::nanoseconds(sinceEpoch - seconds).count())}};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
}

std::string describe(const char* content, Clock::duration age) {
    return '"' + std::string(content) + "\" at age " +
           std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(age).count()) +
           " ms";
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

TEST(CommandFile, TakesTheFirstLineAndRemovesTheFile) {
    struct Case {
        const char* content;
        Clock::duration age;  // of the file, when it is looked at
        std::optional<QString> taken;
    };
    const Case cases[] = {
        {"NEXT\r\n", 10s, QStringLiteral("NEXT")},
        {"NEXT\n", 10s, QStringLiteral("NEXT")},
        {"next\n", 10s, QStringLiteral("next")},
        {"PLAY\r\nSTOP\r\n", 10s, QStringLiteral("PLAY")},
        {"NEXT", 10s, QStringLiteral("NEXT")},
        {"NEXT\r", 10s, QStringLiteral("NEXT\r")},
        {" STOP \n", 10s, QStringLiteral(" STOP ")},
        {"\nPLAY\n", 10s, QString()},
        // Complete lines are taken at once, however new the file.
        {"PREV\n", 0s, QStringLiteral("PREV")},
        {"PREV\r\n", 300ms, QStringLiteral("PREV")},
        // A writer may still be at work: wait, but only a second.
        {"", 1s, QString()},
        {"", 5s, QString()},
        {"NEX", 1s, QStringLiteral("NEX")},
        {"NEXT", 1500ms, QStringLiteral("NEXT")},
        // A clock behind the file's time by more than the second does not hold it up forever.
        {"", -5s, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.content, c.age));
        writeCommand(kCommandFileName, c.content);
        EXPECT_EQ(takeCommandFile(kWritten + c.age, kCommandFileName), c.taken);
        EXPECT_FALSE(exists(kCommandFileName));
    }
}

TEST(CommandFile, LeavesAnUnfinishedFileForALaterTickThenTakesItAsItIs) {
    struct Case {
        const char* content;
        Clock::duration age;
    };
    const Case cases[] = {{"", 0s},    {"", 999ms},  {"NEX", 10ms},
                          {"", -10ms}, {"", -999ms}, {"PLAY", 500ms}};
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.content, c.age));
        writeCommand(kCommandFileName, c.content);
        EXPECT_EQ(takeCommandFile(kWritten + c.age, kCommandFileName), std::nullopt);
        EXPECT_TRUE(exists(kCommandFileName));
        EXPECT_EQ(takeCommandFile(kWritten + 1s, kCommandFileName), QString::fromLatin1(c.content));
        EXPECT_FALSE(exists(kCommandFileName));
    }
}

// A STOP may be taken ahead of a download; any other word stays for its tick.
TEST(CommandFile, LeavesALineItsCallerRefusesForLater) {
    const auto onlyStop = [](const QString& word) { return word == QStringLiteral("STOP"); };
    writeCommand(kCommandFileName, "NEXT\n");
    EXPECT_EQ(takeCommandFile(kWritten + 10s, kCommandFileName, onlyStop), std::nullopt);
    EXPECT_TRUE(exists(kCommandFileName));
    EXPECT_EQ(takeCommandFile(kWritten + 10s, kCommandFileName), QStringLiteral("NEXT"));

    writeCommand(kCommandFileName, "STOP\n");
    EXPECT_EQ(takeCommandFile(kWritten + 10s, kCommandFileName, onlyStop), QStringLiteral("STOP"));
    EXPECT_FALSE(exists(kCommandFileName));
}

TEST(CommandFile, TakesNothingWhenThereIsNoRegularFile) {
    EXPECT_EQ(takeCommandFile(kWritten + 10s, kCommandFileName), std::nullopt);

    ASSERT_EQ(::mkdir(kCommandFileName, 0700), 0);
    EXPECT_EQ(takeCommandFile(kWritten + 10s, kCommandFileName), std::nullopt);
    EXPECT_TRUE(exists(kCommandFileName));
    ASSERT_EQ(::rmdir(kCommandFileName), 0);

    // A fifo would block a plain open until some writer came.
    ASSERT_EQ(::mkfifo(kCommandFileName, 0600), 0);
    EXPECT_EQ(takeCommandFile(kWritten + 10s, kCommandFileName), std::nullopt);
    EXPECT_TRUE(exists(kCommandFileName));
    ASSERT_EQ(::unlink(kCommandFileName), 0);
}

TEST(CommandFile, LeavesASymlinkAndItsTargetAlone) {
    writeCommand("target", "STOP\n");
    ASSERT_EQ(::symlink("target", kCommandFileName), 0);
    EXPECT_EQ(takeCommandFile(kWritten + 10s, kCommandFileName), std::nullopt);
    EXPECT_TRUE(exists(kCommandFileName));
    EXPECT_TRUE(exists("target"));
    ASSERT_EQ(::unlink(kCommandFileName), 0);
    ASSERT_EQ(::unlink("target"), 0);
}

TEST(CommandFile, LeavesAFileOfAnotherUserAlone) {
    // Another user's file can only be made here by root.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the file to another user";
    }
    // Written into our directory, as in a directory others may write to.
    writeCommand(kCommandFileName, "PLAY\n");
    ASSERT_EQ(::chown(kCommandFileName, 65534, ::getegid()), 0);
    EXPECT_EQ(takeCommandFile(kWritten + 10s, kCommandFileName), std::nullopt);
    EXPECT_TRUE(exists(kCommandFileName));
    ASSERT_EQ(::unlink(kCommandFileName), 0);
}

// Exit codes of the child that tries a command file it may not remove.
enum Outcome : int {
    kPassed = 0,
    kNoUnprivilegedUser = 77,
    kSetUpFailed = 10,
    kTakenAnyway,
    kGone,
    kNotTakenLater
};

TEST(CommandFile, ACommandFileThatCannotBeRemovedIsNotCarriedOut) {
    // The directory is made read-only; root would remove the file all the
    // same, so a child does the work as an unprivileged user.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(kNoUnprivilegedUser);
        }
        std::string dir = QDir::tempPath().toStdString() + "/orvanta-command-XXXXXX";
        if (::mkdtemp(dir.data()) == nullptr) {
            ::_exit(kSetUpFailed);
        }
        const std::string path = dir + '/' + kCommandFileName;
        writeCommand(path, "NEXT\n");
        int outcome = kPassed;
        if (::chmod(dir.c_str(), 0500) != 0) {
            outcome = kSetUpFailed;
        } else if (takeCommandFile(kWritten + 10s, path) != std::nullopt) {
            outcome = kTakenAnyway;
        } else if (!exists(path)) {
            outcome = kGone;
        } else if (::chmod(dir.c_str(), 0700) != 0 ||
                   takeCommandFile(kWritten + 10s, path) != QStringLiteral("NEXT")) {
            outcome = kNotTakenLater;
        }
        ::chmod(dir.c_str(), 0700);
        ::unlink(path.c_str());
        ::rmdir(dir.c_str());
        ::_exit(outcome);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoUnprivilegedUser) {
        GTEST_SKIP() << "running as root and no unprivileged user to drop to: a read-only "
                        "directory cannot stop a removal";
    }
    EXPECT_EQ(WEXITSTATUS(status), kPassed)
        << "10: set-up failed, 11: taken although not removable, 12: file gone, "
           "13: not taken once removable";
}

}  // namespace
