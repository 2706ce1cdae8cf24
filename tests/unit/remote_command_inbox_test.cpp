/*
 * Exercises an inbox that yields commands from two separate sources, a shared-slot queue and a
 * command file, chosen by the channel passed to take(). The tests post to the queue or write the
 * file, then check both what take() returns and what it leaves behind. The file tests work on a
 * relative name, so they act in the current directory and need it free of a leftover command file.
 * The last test runs on the system clock and the Qt event loop, because there the inbox announces
 * arrivals by itself.
 */
#include "app/RemoteCommandInbox.h"

#include "app/SharedSlots.h"
#include "fakes/FakeTimeSource.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// A failed ASSERT returns from this helper alone, so the calling test would go on without the
// file. The bytes are flushed when the QFile is destroyed at the end, so the file is complete once
// this returns.
void writeCommandFile(const QByteArray& bytes) {
    QFile file(QStringLiteral("command"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

TEST(RemoteCommandInbox, TakesTheQueuedCommandsOneAtATimeInOrder) {
    const std::string executable = QDir::currentPath().toStdString() + "/exe-inbox";
    // One assertion covers both calls: if creat fails it returns -1, and closing -1 fails too.
    ASSERT_EQ(::close(::creat(executable.c_str(), 0700)), 0);
    SharedSlots::Opened opened = SharedSlots::open(std::getenv("XDG_RUNTIME_DIR"), executable);
    ASSERT_TRUE(opened.slots) << opened.error;
    CommandQueue& queue = opened.slots->commands();
    ASSERT_TRUE(queue.post(kCommandNext));
    ASSERT_TRUE(queue.post(kCommandStop));
    FakeTimeSource clock;
    RemoteCommandInbox inbox(&queue, clock, kCommandFileName);
    EXPECT_EQ(inbox.take(CommandChannel::SharedSlot), kCommandNext);
    // Shows that take() removed one entry and no more: of NEXT and STOP, STOP is still waiting.
    EXPECT_EQ(queue.waiting(), std::vector<std::int32_t>{kCommandStop});
    EXPECT_EQ(inbox.take(CommandChannel::SharedSlot), kCommandStop);
    EXPECT_EQ(inbox.take(CommandChannel::SharedSlot), std::nullopt);
    EXPECT_EQ(inbox.take(CommandChannel::CommandFile), std::nullopt);

    // The queue is optional; without one the shared slot reads as empty.
    RemoteCommandInbox withoutQueue(nullptr, clock, kCommandFileName);
    EXPECT_EQ(withoutQueue.take(CommandChannel::SharedSlot), std::nullopt);
}

TEST(RemoteCommandInbox, CommandFileWordsAreExactAndTheFileIsTaken) {
    FakeTimeSource clock;
    RemoteCommandInbox inbox(nullptr, clock, kCommandFileName);
    // Wrong case, a trailing space and quotes each spoil the word. The file is removed all the
    // same, so a bad one is not read again at every take.
    for (const char* content : {"next\r\n", "NEXT \r\n", "\"NEXT\"\n"}) {
        SCOPED_TRACE(content);
        writeCommandFile(content);
        EXPECT_EQ(inbox.take(CommandChannel::CommandFile), std::nullopt);
        EXPECT_FALSE(QFile::exists(QStringLiteral("command")));
    }
    writeCommandFile("NEXT\n");
    EXPECT_EQ(inbox.take(CommandChannel::SharedSlot), std::nullopt)
        << "the file is its own channel";
    EXPECT_EQ(inbox.take(CommandChannel::CommandFile), kCommandNext);
    EXPECT_FALSE(QFile::exists(QStringLiteral("command")));
}

TEST(RemoteCommandInbox, AWordWithoutLineEndWaitsASecondOnTheWallClock) {
    writeCommandFile("NEXT");
    FakeTimeSource clock;
    // The file's time comes from the real clock, so the fake clock is set to it and the word
    // starts with an age of 0 seconds.
    clock.time = QFileInfo(QStringLiteral("command")).lastModified().toSecsSinceEpoch();
    RemoteCommandInbox inbox(nullptr, clock, kCommandFileName);
    EXPECT_EQ(inbox.take(CommandChannel::CommandFile), std::nullopt);
    EXPECT_TRUE(QFile::exists(QStringLiteral("command"))) << "left for the writer to finish";
    // The age is now 2 seconds, past the one-second wait, so the unfinished line counts as
    // complete.
    clock.time += 2;
    EXPECT_EQ(inbox.take(CommandChannel::CommandFile), kCommandNext);
    EXPECT_FALSE(QFile::exists(QStringLiteral("command")));
}

// Watching, the inbox tells of a post from another thread and of a command
// file written into its directory, on the thread it was made on, and of
// nothing else; a file that stays untaken stops counting as pending.
TEST(RemoteCommandInbox, TellsWhenACommandArrivesOnEitherChannel) {
    const QTemporaryDir dir;
    const std::string executable = dir.filePath(QStringLiteral("exe-watch")).toStdString();
    ASSERT_EQ(::close(::creat(executable.c_str(), 0700)), 0);
    SharedSlots::Opened opened = SharedSlots::open(std::getenv("XDG_RUNTIME_DIR"), executable);
    ASSERT_TRUE(opened.slots) << opened.error;
    CommandQueue& queue = opened.slots->commands();
    SystemTimeSource clock;
    const QString commandFile = dir.filePath(QStringLiteral("command"));
    RemoteCommandInbox inbox(&queue, clock, QFile::encodeName(commandFile).toStdString());
    int told = 0;
    const QThread* const here = QThread::currentThread();
    ASSERT_TRUE(inbox.watch([&] {
        EXPECT_EQ(QThread::currentThread(), here);
        ++told;
    }));
    // The count is the total since the start, not since the last call. Events run in short turns
    // for up to 10 seconds, so a missing notice fails the test rather than hanging it.
    const auto toldWithin = [&](int count) {
        const QDeadlineTimer deadline(10'000);
        while (told < count && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return told >= count;
    };
    EXPECT_FALSE(inbox.pending());

    // The join finishes the post before the wait begins, and the callback then checks that it runs
    // on the test's thread.
    std::thread([&queue] { queue.post(kCommandNext); }).join();
    ASSERT_TRUE(toldWithin(1));
    EXPECT_TRUE(inbox.pending());
    EXPECT_EQ(inbox.take(CommandChannel::SharedSlot), kCommandNext);
    EXPECT_FALSE(inbox.pending());

    // Holds a valid command word, but under another name in the same directory.
    QFile other(dir.filePath(QStringLiteral("notes")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("NEXT\n");
    other.close();
    QFile file(commandFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("STOP\n");
    file.close();
    ASSERT_TRUE(toldWithin(2));
    EXPECT_TRUE(inbox.pending());
    EXPECT_EQ(inbox.take(CommandChannel::CommandFile), kCommandStop);
    // Lets notices already queued arrive before the count is noted, so the next wait starts from a
    // settled number.
    QCoreApplication::processEvents();
    const int afterTaking = told;
    EXPECT_FALSE(inbox.pending());

    // A file that is never taken (not ours to remove) is pending only while fresh.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("STOP\n");
    file.close();
    ASSERT_TRUE(toldWithin(afterTaking + 1));
    EXPECT_TRUE(inbox.pending());
    // Append keeps the content, which WriteOnly alone would truncate. The file must be open for
    // its time to be set, and nothing is written afterwards that would renew it.
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-10),
                                 QFileDevice::FileModificationTime));
    file.close();
    EXPECT_FALSE(inbox.pending());
}

}  // namespace
