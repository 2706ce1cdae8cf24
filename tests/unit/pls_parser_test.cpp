/*
 * Checks how the text of a .pls playlist becomes a list of servers, first from bytes in memory,
 * then from a file on disk. The parameterised test compares whole lists, so a missing, extra or
 * misplaced server fails it. Separate tests cover relative entries, titles joined to servers by
 * number, and the difference between a file that cannot be read and one without servers.
 */
#include "playback/PlsParser.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <QFile>

namespace {

struct PlsCase {
    const char* name;
    // A byte array because one case has a NUL inside; that case passes its length, 10, since
    // conversion from a bare literal would stop at the NUL.
    QByteArray text;
    QStringList servers;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages.
void PrintTo(const PlsCase& c, std::ostream* os) {
    *os << c.name;
}

class PlsParserTest : public ::testing::TestWithParam<PlsCase> {};

TEST_P(PlsParserTest, ListsTheServersOfTheFileInLineOrder) {
    EXPECT_EQ(parsePlsServers(GetParam().text), GetParam().servers);
}

const QString kA = QStringLiteral("http://a.example/s");
const QString kB = QStringLiteral("http://b.example/s");

// Only the first equals sign splits a line, so "File1=a=b" gives "a=b". Of "x\r\r\n" the line feed
// and one carriage return go, leaving "x\r"; the final "y\r" has no line feed and keeps its own.
// Each byte becomes one Latin-1 character, so C3 A9 gives two. QString() also matches an empty
// string, as the comparison does not tell null from empty.
INSTANTIATE_TEST_SUITE_P(
    Lines, PlsParserTest,
    ::testing::Values(
        PlsCase{"TypicalPlaylist",
                "[playlist]\nNumberOfEntries=2\nFile1=http://a.example/s\nTitle1=A\n"
                "File2=http://b.example/s\nLength1=-1\nVersion=2\n",
                {kA, kB}},
        PlsCase{"FileOrderNotNumberOrder",
                "[playlist]\nFile2=http://b.example/s\nFile1=http://a.example/s\n",
                {kB, kA}},
        PlsCase{"LaterEqualsSignsBelongToTheValue", "File1=a=b\n", {QStringLiteral("a=b")}},
        PlsCase{"EmptyValueIsAServer", "File1=\nFile2=x\n", {QString(), QStringLiteral("x")}},
        PlsCase{"BlanksAfterTheEqualsSignGoTrailingOnesStay",
                "File1= x \nFile2=\t y\n",
                {QStringLiteral("x "), QStringLiteral("y")}},
        PlsCase{"BareFileLinesAreWholeServers",
                "File\nFiles\n",
                {QStringLiteral("File"), QStringLiteral("Files")}},
        PlsCase{"AnyKeyBeginningWithFile",
                "FileName=n\nFile17=s\n",
                {QStringLiteral("n"), QStringLiteral("s")}},
        PlsCase{"KeysInAnyLetterCase",
                "[PlayList]\nfile1=http://a.example/s\nFILE2=x\nfile\n",
                {kA, QStringLiteral("x"), QStringLiteral("file")}},
        PlsCase{"LeadingSpaceIgnored", " File1=http://a.example/s\n\tFile2=x\n", {}},
        PlsCase{"BlanksBeforeTheEqualsSignGo", "File1 \t= x\n", {QStringLiteral("x")}},
        PlsCase{"CrLfEndsALine",
                "[playlist]\r\nFile1=http://a.example/s\r\nFile2=x\r\n",
                {kA, QStringLiteral("x")}},
        PlsCase{"OnlyOneCrBeforeLfIsDropped",
                "File1=x\r\r\nFile2=y\r",
                {QStringLiteral("x\r"), QStringLiteral("y\r")}},
        PlsCase{"LoneCrDoesNotEndALine", "File1=x\rFile2=y\n", {QStringLiteral("x\rFile2=y")}},
        PlsCase{"EmptyLinesDoNotEndTheReading",
                "\n\n\r\nFile1=x\n\nFile2=y",
                {QStringLiteral("x"), QStringLiteral("y")}},
        PlsCase{"LastLineWithoutLineEnd", "File1=x", {QStringLiteral("x")}},
        PlsCase{"EmptyText", "", {}},
        PlsCase{"OneBytePerCharacter",
                "File1=http://caf\xe9.example/\xc3\xa9\n",
                {QStringLiteral("http://caf\u00e9.example/\u00c3\u00a9")}},
        PlsCase{"NulByteIsACharacter",
                QByteArray("File1=a\0b\n", 10),
                {QString::fromLatin1("a\0b", 3)}}),
    CaseName());

// A relative entry replaces the last part of the base path, so live.mp3 lands beside radio.pls and
// ../x.ogg climbs out of /lists. An address with its own scheme keeps its spelling, and an empty
// entry stays empty instead of becoming the playlist's address.
TEST(PlsRelativeEntries, ResolveAgainstThePlaylistsAddress) {
    const QUrl base(QStringLiteral("http://h.example/lists/radio.pls"));
    EXPECT_EQ(
        parsePlsServers("File1=live.mp3\nFile2=../x.ogg\nFile3=HTTP://A.example/Y\nFile4=\n", base),
        QStringList({QStringLiteral("http://h.example/lists/live.mp3"),
                     QStringLiteral("http://h.example/x.ogg"), QStringLiteral("HTTP://A.example/Y"),
                     QString()}));
}

// Numbers, not positions, make the pairs: title2 precedes both servers and still goes to File2,
// while File without a number gets no title. Titles are read as UTF-8, unlike servers, so C3 A9 is
// one character here.
TEST(PlsServerTitles, EachServerHasTheTitleOfItsNumber) {
    const QList<PlaylistEntry> entries = parsePlsServerEntries(
        "[playlist]\ntitle2 = Caf\xC3\xA9\nFile1=http://a.example/s\nFile2=http://b.example/s\n"
        "Title1=One\nFile=x\n");
    EXPECT_EQ(entries, (QList<PlaylistEntry>{{QStringLiteral("One"), kA},
                                             {QStringLiteral("Caf\u00e9"), kB},
                                             {QString(), QStringLiteral("x")}}));
}

TEST(PlsFileTest, ReadsTheFileAsItsBytesSay) {
    QFile file(QStringLiteral("playlist.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[playlist]\r\nFile1=http://a.example/s\r\nFile2=\xe9\r\n");
    // Flushes QFile's buffer, so that the read below finds the bytes on disk.
    file.close();

    const std::optional<QStringList> servers = readPlsFile(QStringLiteral("playlist.txt"));

    ASSERT_TRUE(servers.has_value());
    EXPECT_EQ(*servers, QStringList({kA, QStringLiteral("\u00e9")}));
}

TEST(PlsFileTest, MissingFileCannotBeRead) {
    EXPECT_FALSE(readPlsFile(QStringLiteral("no-such-playlist.txt")).has_value());
}

TEST(PlsFileTest, EmptyFileHasNoServers) {
    QFile file(QStringLiteral("empty.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const std::optional<QStringList> servers = readPlsFile(QStringLiteral("empty.txt"));

    ASSERT_TRUE(servers.has_value());
    EXPECT_TRUE(servers->isEmpty());
}

}  // namespace
