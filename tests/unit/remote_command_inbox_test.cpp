#include "app/RemoteCommandInbox.h"

#include <gtest/gtest.h>
#include <QFile>

#include <atomic>

namespace {

void writeCommandFile(const QByteArray& bytes) {
    QFile file(QStringLiteral("command"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

TEST(RemoteCommandInbox, TakesTheSlotOnceAndClearsIt) {
    std::atomic<std::int32_t> slot{kCommandNext};
    RemoteCommandInbox inbox(&slot);
    EXPECT_EQ(inbox.take(CommandChannel::SharedSlot), kCommandNext);
    EXPECT_EQ(slot.load(), kCommandNone);
    EXPECT_EQ(inbox.take(CommandChannel::SharedSlot), std::nullopt);
    EXPECT_EQ(inbox.take(CommandChannel::CommandFile), std::nullopt);

    RemoteCommandInbox withoutSlot(nullptr);
    EXPECT_EQ(withoutSlot.take(CommandChannel::SharedSlot), std::nullopt);
}

TEST(RemoteCommandInbox, CommandFileWordsAreExactAndTheFileIsTaken) {
    RemoteCommandInbox inbox(nullptr);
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

}  // namespace
