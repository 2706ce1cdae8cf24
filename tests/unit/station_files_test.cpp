/*
 * Checks station lists on their way in from and out to playlist files. On the way in,
 * decodeStationPlaylist turns bytes and a file name into title and address pairs, and
 * mergeImported turns those into stations to add, leaving out unusable and known ones. On the way
 * out, exportStations writes the format that the file name's ending asks for. The import and
 * export tables fix each direction on its own, and the round trip joins them through real files in
 * the current directory.
 */
#include "directory/StationFiles.h"
#include "stations/TextFile.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

namespace {

// One playlist held in memory. The file name serves only to choose the format; no such file is
// created.
struct ImportCase {
    const char* name;
    const char* fileName;
    QByteArray bytes;
    QList<PlaylistEntry> entries;
};

// gtest finds this overload by argument lookup and prints the case's name in place of its raw
// bytes.
void PrintTo(const ImportCase& c, std::ostream* os) {
    *os << c.name;
}

class StationImportTest : public ::testing::TestWithParam<ImportCase> {};

TEST_P(StationImportTest, ReadsNamesAndAddressesInFileOrder) {
    EXPECT_EQ(decodeStationPlaylist(GetParam().bytes, QString::fromUtf8(GetParam().fileName)),
              GetParam().entries);
}

PlaylistEntry entry(const char* title, const char* address) {
    return {QString::fromUtf8(title), QString::fromUtf8(address)};
}

INSTANTIATE_TEST_SUITE_P(
    Files, StationImportTest,
    ::testing::Values(
        ImportCase{
            "M3uNamesFromExtinf",
            "a.m3u",
            "#EXTM3U\n#EXTINF:-1,One, two\nhttp://a\n\nhttp://b\r\n"
            "#EXTINF:0 tvg-name=\"x,y\",Three\r\nhttp://c\n",
            {entry("One, two", "http://a"), entry("", "http://b"), entry("Three", "http://c")}},
        ImportCase{"M3u8IsUtf8",
                   "a.m3u8",
                   "#EXTINF:-1,Caf\xc3\xa9\nhttp://a\n",
                   {entry("Caf\u00e9", "http://a")}},
        ImportCase{"PlsTitlesPairedByNumber",
                   "a.pls",
                   "[playlist]\nTitle2=Two\nFile2=http://b\nFile1=http://a\nTitle1=One=1\n"
                   "File3=\nNumberOfEntries=3\n",
                   {entry("Two", "http://b"), entry("One=1", "http://a")}},
        ImportCase{"PlsUtf8AndCrLf",
                   "a.PLS",
                   "[playlist]\r\nFile1=http://a\r\nTitle1=\xc3\xa9\r\n",
                   {entry("\u00e9", "http://a")}},
        ImportCase{"PlsKeysInAnyCaseWithBlanksAroundTheEqualsSign",
                   "a.pls",
                   "[PLAYLIST]\nfile1 = http://a\nTITLE1\t=\tOne\n",
                   {entry("One", "http://a")}},
        ImportCase{
            "Utf16PlsWithItsMark",
            "a.pls",
            QByteArray("\xFF\xFE[\0p\0l\0a\0y\0l\0i\0s\0t\0]\0\n\0F\0i\0l\0e\0001\0=\0x\0\n\0", 40),
            {entry("", "x")}},
        ImportCase{
            "XspfTitleBeforeOrAfterLocation",
            "a.xspf",
            "<playlist xmlns=\"http://xspf.org/ns/0/\"><title>list</title><trackList>"
            "<track><location>http://a?x=1&amp;y=2</location><title>A &lt;1&gt;</title>"
            "</track><track><title>B</title><location>http://b</location></track>"
            "<track><location>http://c</location></track></trackList></playlist>",
            {entry("A <1>", "http://a?x=1&y=2"), entry("B", "http://b"), entry("", "http://c")}},
        ImportCase{"UnknownEndingToldByContent",
                   "list.txt",
                   "[playlist]\nFile1=http://a\n",
                   {entry("", "http://a")}}),
    CaseName());

Station st(const char* name, const char* address) {
    return {QString::fromUtf8(name), QString::fromUtf8(address)};
}

TEST(StationMergeTest, SkipsKnownAddressesAndNamesTheNameless) {
    const Stations existing = {st("Old", "http://old")};
    const StationImport merged =
        mergeImported(existing, {entry("Again", "http://old"), entry("", "http://new"),
                                 entry("A\tB\x1b", "http://x\r"), entry("Twice", "http://new"),
                                 entry("Empty", " ")});
    EXPECT_EQ(merged.added, Stations({st("http://new", "http://new"), st("A B", "http://x")}));
    EXPECT_EQ(merged.skipped, 3);
}

struct ExportCase {
    const char* name;
    const char* fileName;
    QByteArray bytes;
};

void PrintTo(const ExportCase& c, std::ostream* os) {
    *os << c.name;
}

class StationExportTest : public ::testing::TestWithParam<ExportCase> {};

// The first name holds a comma and a non-ASCII letter, the second a line break, which would split
// an entry in the line-based formats and is written as a space.
const Stations kTwo = {st("A, \u00e9", "http://a/s"), st("B\nC", "http://b")};

TEST_P(StationExportTest, WritesThePlaylistTheNameAsksFor) {
    const QString path = QString::fromUtf8(GetParam().fileName);
    ASSERT_TRUE(exportStations(path, kTwo));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), GetParam().bytes);
    // No file with "tmp" in its name may be left beside the finished playlist.
    EXPECT_EQ(QDir().entryList(QDir::Files).filter(QStringLiteral("tmp")), QStringList());
}

// Compared byte for byte, so indentation and line ends count. The upper-case ending shows that
// case does not matter in choosing the format.
INSTANTIATE_TEST_SUITE_P(
    Formats, StationExportTest,
    ::testing::Values(
        ExportCase{"M3u", "out.m3u",
                   "#EXTM3U\n#EXTINF:-1,A, \xc3\xa9\nhttp://a/s\n#EXTINF:-1,B C\nhttp://b\n"},
        ExportCase{"Pls", "out.pls",
                   "[playlist]\nFile1=http://a/s\nTitle1=A, \xc3\xa9\nLength1=-1\n"
                   "File2=http://b\nTitle2=B C\nLength2=-1\nNumberOfEntries=2\nVersion=2\n"},
        ExportCase{"Xspf", "out.XSPF",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
                   "    <trackList>\n        <track>\n"
                   "            <location>http://a/s</location>\n"
                   "            <title>A, \xc3\xa9</title>\n        </track>\n"
                   "        <track>\n            <location>http://b</location>\n"
                   "            <title>B C</title>\n        </track>\n    </trackList>\n"
                   "</playlist>\n"}),
    CaseName());

TEST(StationExportFailureTest, SaysWhyAndLeavesNoFile) {
    // The directory does not exist, so the write has to fail, and with a message.
    const SaveResult saved = exportStations(QStringLiteral("missing/list.m3u"), kTwo);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(saved.error.isEmpty());
    EXPECT_FALSE(QFile::exists(QStringLiteral("missing/list.m3u")));
}

struct RoundTripCase {
    const char* name;
    Stations stations;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

class StationRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(StationRoundTripTest, ExportThenImportGivesTheSameList) {
    for (const char* fileName : {"trip.m3u", "trip.m3u8", "trip.pls", "trip.xspf"}) {
        const QString path = QString::fromUtf8(fileName);
        ASSERT_TRUE(exportStations(path, GetParam().stations));
        const std::optional<QByteArray> bytes = readWholeFile(path);
        ASSERT_TRUE(bytes);
        // Merging into an empty list makes any skipped entry a loss in the round trip. Names must
        // come back exactly, so a case cannot use one that export alters, such as "B\nC", which is
        // written as "B C".
        const StationImport imported = mergeImported({}, decodeStationPlaylist(*bytes, path));
        EXPECT_EQ(imported.added, GetParam().stations) << fileName;
        EXPECT_EQ(imported.skipped, 0) << fileName;
    }
}

// These names and addresses contain the formats' own syntax. "k=v == w" is written as Title2=k=v
// == w and survives only if the line is split at its first equals sign; "#EXTINF:-1,x" follows a
// comma in its M3U line and has to be kept whole after it. The angle brackets, ampersands and
// quotes test the escaping in XSPF.
INSTANTIATE_TEST_SUITE_P(
    Lists, StationRoundTripTest,
    ::testing::Values(
        RoundTripCase{"Empty", {}},
        RoundTripCase{"Plain",
                      {st("One", "http://one.example:8000/live"), st("Two", "http://two")}},
        RoundTripCase{
            "NonAscii",
            {st("\u0420\u0430\u0434\u0438\u043e \u00e9t\u00e9 \u2603", "http://r.example/\u00e9")}},
        RoundTripCase{"Punctuation",
                      {st("a, b, c", "http://a/?x=1&y=2"), st("k=v == w", "http://b/=x"),
                       st("#1 hits", "http://c/#frag"), st("<tag> & \"q\" 'a'", "http://d/<&>")}},
        RoundTripCase{"ExtinfLookalike",
                      {st("#EXTINF:-1,x", "http://e"), st("[playlist]", "http://f")}}),
    CaseName());

}  // namespace
