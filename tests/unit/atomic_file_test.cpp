/*
 * Checks that saving a file replaces it as a whole or not at all. The tests save through
 * saveFileAtomically, or through AtomicFile's open, write and commit when a mode is asked for,
 * then look at the disk: the contents, the names left in the directory, the permission bits and
 * whether a link is still a link. Paths are relative, so the files land in the working directory.
 */
#include "common/AtomicFile.h"
#include "support/CaseName.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace {

// A file that cannot be opened gives a marker text, so that it is not mistaken for an empty one.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Hidden names are listed too, or a temporary file left behind under a dot name would go
// unnoticed.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The mask drops the file type and keeps the permission, set-ID and sticky bits. A failed stat
// gives 0, which matches none of the expected modes.
unsigned modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(SaveFileAtomically, ReplacesTheFileAndLeavesNoTemporary) {
    QDir().mkdir(QStringLiteral("replace"));
    const QString path = QStringLiteral("replace/file.txt");
    // Longer than the text that follows, so that overwriting in place without truncating would
    // leave a tail of it.
    ASSERT_TRUE(saveFileAtomically(path, QByteArray("old contents that are longer\r\n")));
    ASSERT_TRUE(saveFileAtomically(path, QByteArray("new\r\n")));
    EXPECT_EQ(readFile(path), QByteArray("new\r\n"));
    EXPECT_EQ(entries(QStringLiteral("replace")), QStringList{QStringLiteral("file.txt")});
    ASSERT_TRUE(saveFileAtomically(path, QByteArray()));
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

TEST(SaveFileAtomically, AFailedSaveLeavesTheOldFileWhole) {
    QDir().mkdir(QStringLiteral("full"));
    const QString path = QStringLiteral("full/file.txt");
    ASSERT_TRUE(saveFileAtomically(path, QByteArray("kept\r\n")));
    {
        // 4096 bytes cannot fit under a limit of 64, so the save must fail. The limit's lifetime
        // ends with this block, and the error expected is the system's text for EFBIG.
        FileSizeLimit limit(64);
        const SaveResult saved = saveFileAtomically(path, QByteArray(4096, 'x'));
        EXPECT_FALSE(saved);
        EXPECT_EQ(saved.error, QStringLiteral("File too large"));
    }
    EXPECT_EQ(readFile(path), QByteArray("kept\r\n"));
    EXPECT_EQ(entries(QStringLiteral("full")), QStringList{QStringLiteral("file.txt")});
}

// What a replaced file keeps: a file opened to others by mistake, or a
// private one opened to them, is a leak either way.
struct ModeCase {
    const char* name;
    unsigned before;
    // Left empty, it asks for no particular mode, and the old file's mode is expected again.
    std::optional<unsigned> asked;
    unsigned after;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class AtomicFileMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(AtomicFileMode, IsTheOneAskedForOrTheReplacedFilesOwn) {
    const ModeCase& c = GetParam();
    const QString path = QStringLiteral("mode.txt");
    ASSERT_TRUE(saveFileAtomically(path, "old"));
    // The umask does not apply to chmod, so the old file has exactly this mode before it is
    // replaced.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.before), 0);

    AtomicFile file(path, c.asked);
    ASSERT_TRUE(file.open()) << file.errorString().toStdString();
    ASSERT_TRUE(file.write("new"));
    ASSERT_TRUE(file.commit()) << file.errorString().toStdString();

    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(modeOf(path), c.after);
}

INSTANTIATE_TEST_SUITE_P(Modes, AtomicFileMode,
                         ::testing::Values(ModeCase{"KeepsTheOldFilesMode", 0640, {}, 0640},
                                           ModeCase{"KeepsAPrivateFilePrivate", 0600, {}, 0600},
                                           ModeCase{"TakesTheModeAskedFor", 0644, 0600, 0600}),
                         CaseName());

TEST(SaveFileAtomically, WritesThroughALinkAndKeepsIt) {
    ASSERT_TRUE(saveFileAtomically(QStringLiteral("target.txt"), "old"));
    ASSERT_TRUE(QFile::link(QStringLiteral("target.txt"), QStringLiteral("link.txt")));

    ASSERT_TRUE(saveFileAtomically(QStringLiteral("link.txt"), "new"));

    // Renaming onto the link's own name would turn it into a regular file and leave the old text
    // in target.txt.
    EXPECT_TRUE(QFileInfo(QStringLiteral("link.txt")).isSymLink());
    EXPECT_EQ(readFile(QStringLiteral("target.txt")), "new");
}

}  // namespace
