/*
 * Takes queued commands through the two channels of an inbox, a command queue in the shared slots
 * and a file named "command" in the working directory, with a fake clock in place of real time.
 * take() is asked about one channel at a time and hands out at most one command, removing it from
 * that channel. A command waiting in one channel must not show up in the other. The tests share
 * the working directory, so a command file left behind by one could be read by the next.
 */
#include "app/RemoteCommandInbox.h"

#include "app/SharedSlots.h"
#include "fakes/FakeTimeSource.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <vector>

namespace {

void writeCommandFile(const QByteArray& bytes) {
    QFile file(QStringLiteral("command"));
    // A failed ASSERT here returns from this helper, not from the test that called it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

TEST(RemoteCommandInbox, TakesTheQueuedCommandsOneAtATimeInOrder) {
    const std::string executable = QDir::currentPath().toStdString() + "/exe-inbox";
    ASSERT_EQ(::close(::creat(executable.c_str(), 0700)), 0);
    SharedSlots::Opened opened = SharedSlots::open(std::getenv("XDG_RUNTIME_DIR"), executable);
    ASSERT_TRUE(opened.slots) << opened.error;
    CommandQueue& queue = opened.slots->commands();
    ASSERT_TRUE(queue.post(kCommandNext));
    ASSERT_TRUE(queue.post(kCommandStop));
    FakeTimeSource clock;
    RemoteCommandInbox inbox(&queue, clock, kCommandFileName);
    EXPECT_EQ(inbox.take(CommandChannel::SharedSlot), kCommandNext);
    EXPECT_EQ(queue.waiting(), std::vector<std::int32_t>{kCommandStop});
    EXPECT_EQ(inbox.take(CommandChannel::SharedSlot), kCommandStop);
    EXPECT_EQ(inbox.take(CommandChannel::SharedSlot), std::nullopt);
    // The second queued command is gone by now, so this also shows that an absent file yields no
    // command.
    EXPECT_EQ(inbox.take(CommandChannel::CommandFile), std::nullopt);

    RemoteCommandInbox withoutQueue(nullptr, clock, kCommandFileName);
    EXPECT_EQ(withoutQueue.take(CommandChannel::SharedSlot), std::nullopt);
}

TEST(RemoteCommandInbox, CommandFileWordsAreExactAndTheFileIsTaken) {
    FakeTimeSource clock;
    RemoteCommandInbox inbox(nullptr, clock, kCommandFileName);
    // None of these is the bare word: one is in lower case, one has a space after it, one is
    // quoted. The file is removed all the same, so a wrong word is not read again on the next
    // call.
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
    // Starting from the file's own time makes its age zero whatever the real date is, so the file
    // has to be written before the clock is set.
    clock.time = QFileInfo(QStringLiteral("command")).lastModified().toSecsSinceEpoch();
    RemoteCommandInbox inbox(nullptr, clock, kCommandFileName);
    EXPECT_EQ(inbox.take(CommandChannel::CommandFile), std::nullopt);
    EXPECT_TRUE(QFile::exists(QStringLiteral("command"))) << "left for the writer to finish";
    // Two seconds, because the file time was cut to whole seconds: a file written at 100.9 starts
    // the clock at 100, and at 102 it is 1.1 seconds old, still past the one-second wait.
    clock.time += 2;
    EXPECT_EQ(inbox.take(CommandChannel::CommandFile), kCommandNext);
    EXPECT_FALSE(QFile::exists(QStringLiteral("command")));
}

}  // namespace
