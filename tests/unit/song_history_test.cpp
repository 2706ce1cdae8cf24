/*
 * Checks the song history from the inside out: first the conversions between entries, file bytes
 * and clipboard text, then the rules that decide whether a heard title or a failure becomes a new
 * entry, and last the file across a restart, a clear and a failed save. The tests on disk share
 * one file name in the current directory, so the fixture removes it before each of them runs. No
 * test asks for a save: after the adds, the file's bytes are decoded and must equal the entries in
 * memory.
 */
#include "stations/SongHistory.h"
#include "support/CaseName.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

QString str(const char* text) {
    return QString::fromUtf8(text);
}

// An offset in the text, such as +01:00, stays with the parsed QDateTime, so these values do not
// depend on the TZ of the machine.
QDateTime at(const char* iso) {
    return QDateTime::fromString(str(iso), Qt::ISODate);
}

// A file that cannot be opened and an empty file both give an empty array; a test that must tell
// them apart also asks QFile::exists.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SongHistoryTest : public ::testing::Test {
protected:
    // Bytes read later can then come only from the history under test. With no file there,
    // remove() just returns false.
    void SetUp() override { QFile::remove(path); }
    const QString path = QDir::current().filePath(QStringLiteral("History.txt"));
};

TEST(HistoryTime, KeepsTheLocalOffsetOfTheMoment) {
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
    // Both stamps are 09:05 UTC. The zone rule puts March 7 before the change to summer time, so
    // it prints as 10:05+01:00, and July 7 after it, as 11:05+02:00.
    EXPECT_EQ(historyTime(1236416700).toString(Qt::ISODate), str("2009-03-07T10:05:00+01:00"));
    EXPECT_EQ(historyTime(1246957500).toString(Qt::ISODate), str("2009-07-07T11:05:00+02:00"));
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The first stamp again, now in a zone without an offset: UTC is written as Z, not as +00:00.
    EXPECT_EQ(historyTime(1236416700).toString(Qt::ISODate), str("2009-03-07T09:05:00Z"));
}

// The entry put in and the entry read back are separate because writing loses detail: a tab inside
// a text cannot survive in a format that separates its fields by tabs.
struct FormatCase {
    const char* name;
    HistoryEntry entry;
    const char* line;       // as written
    HistoryEntry readBack;  // as read from that line
};

class HistoryFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(HistoryFormatTest, OneLinePerEntry) {
    const FormatCase& c = GetParam();
    const QByteArray bytes = encodeHistory({c.entry});
    EXPECT_EQ(bytes, QByteArray(c.line));
    const QList<HistoryEntry> back = decodeHistory(bytes);
    // front() needs a non-empty list, so a wrong count has to end the test here.
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back.front(), c.readBack);
    // QDateTime equality compares the moment, not the offset, so 03:00:05+01:00 would pass for
    // 02:00:05Z without this check.
    EXPECT_EQ(back.front().time.offsetFromUtc(), c.entry.time.offsetFromUtc());
}

const QDateTime kTime = at("2026-12-14T03:00:05+01:00");

// Tabs and breaks are replaced one for one: C, CR, LF, D reads back with two spaces, and U+2028
// counts as a break too. A failure has an empty artist, hence two tabs in a row. The UTF-8 literal
// is split before "dio" because d is a hex digit and would be taken into the escape.
INSTANTIATE_TEST_SUITE_P(
    Entries, HistoryFormatTest,
    ::testing::Values(FormatCase{"Plain",
                                 {kTime, str("Radio One"), str("Artist"), str("Song")},
                                 "2026-12-14T03:00:05+01:00\tRadio One\tArtist\tSong\n",
                                 {kTime, str("Radio One"), str("Artist"), str("Song")}},
                      FormatCase{"Utf8",
                                 {kTime, str("Ràdio"), str("Björk"), str("Jóga ♪")},
                                 "2026-12-14T03:00:05+01:00\tR\xc3\xa0"
                                 "dio\tBj\xc3\xb6rk\tJ\xc3\xb3ga \xe2\x99\xaa\n",
                                 {kTime, str("Ràdio"), str("Björk"), str("Jóga ♪")}},
                      FormatCase{"TabsAndBreaksBecomeSpaces",
                                 {kTime, str("A\tB"), str("C\r\nD"), str("E\nF\u2028G")},
                                 "2026-12-14T03:00:05+01:00\tA B\tC  D\tE F G\n",
                                 {kTime, str("A B"), str("C  D"), str("E F G")}},
                      FormatCase{
                          "Failure",
                          {kTime, str("Radio One"), QString(), str("Failed: Connection refused")},
                          "2026-12-14T03:00:05+01:00\tRadio One\t\tFailed: Connection refused\n",
                          {kTime, str("Radio One"), QString(), str("Failed: Connection refused")}}),
    CaseName());

TEST(HistoryFormat, SkipsLinesThatCannotBeRead) {
    // Kept are the second line and the last, which has an empty artist and no line end. Dropped
    // are the line without tabs, the one whose time does not parse and the one with three fields
    // instead of four.
    const QList<HistoryEntry> entries = decodeHistory(
        "not a line\n"
        "2026-12-14T03:00:05+01:00\tR\tA\tT\n"
        "yesterday\tR\tA\tT\n"
        "2026-12-14T03:00:06+01:00\tR\tA\n"
        "2026-12-14T03:00:07+01:00\tR\t\tT2");
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].title, str("T"));
    EXPECT_EQ(entries[1].title, str("T2"));
}

TEST(HistoryClipboard, ArtistDashTitleLines) {
    // Time and station are left out, and an empty artist takes the dash with it, so a failure is
    // copied as its bare text.
    EXPECT_EQ(historyClipboardText({{kTime, str("R"), str("A"), str("One")},
                                    {kTime, str("R"), QString(), str("Failed: gone")}}),
              str("A - One\nFailed: gone\n"));
    EXPECT_EQ(historyClipboardText({}), QString());
}

// One step: a title heard (artist, title) or a failure (failure set).
struct AddStep {
    const char* station;
    const char* artist;
    const char* title;
    // With failure set, title carries the reason and artist is not passed on.
    bool failure = false;
    // What the call should return. To expect a refused title, a case has to spell out failure
    // first, as in {"R", "A", "One", false, false}.
    bool added = true;
};

struct DedupCase {
    const char* name;
    std::vector<AddStep> steps;
};

// The file fixture already brings a Test base, so the parameter comes from WithParamInterface;
// TestWithParam would add a second one.
class HistoryDedupTest : public SongHistoryTest, public ::testing::WithParamInterface<DedupCase> {};

TEST_P(HistoryDedupTest, OneEntryPerChange) {
    // One history takes the whole sequence at one fixed time, so whether a step is added depends
    // on its texts and on the steps before it.
    SongHistory history(path);
    int expected = 0;
    for (const AddStep& step : GetParam().steps) {
        const bool added =
            step.failure
                ? history.addFailure(kTime, str(step.station), str(step.title))
                : history.addTitle(kTime, str(step.station), str(step.artist), str(step.title));
        EXPECT_EQ(added, step.added) << step.station << " " << step.artist << " " << step.title;
        expected += step.added ? 1 : 0;
    }
    EXPECT_EQ(history.entries().size(), expected);
    EXPECT_EQ(decodeHistory(fileBytes(path)), history.entries());
}

// A title is compared with the last title, not with the last entry: after One and the failure
// "gone", One again is refused and two entries remain. It is not compared with older ones: One,
// Two, One gives three. Failures repeat by reason, so gone, gone, other gives two. Blank titles
// and an empty reason are refused.
INSTANTIATE_TEST_SUITE_P(
    Sequences, HistoryDedupTest,
    ::testing::Values(
        DedupCase{"RepeatIsNotAChange", {{"R", "A", "One"}, {"R", "A", "One", false, false}}},
        DedupCase{"ReconnectionAfterAFailure",
                  {{"R", "A", "One"}, {"R", "", "gone", true}, {"R", "A", "One", false, false}}},
        DedupCase{"SameTitleElsewhereIsNew", {{"R", "A", "One"}, {"S", "A", "One"}}},
        DedupCase{"BackToAnEarlierTitle",
                  {{"R", "A", "One"}, {"R", "B", "Two"}, {"R", "A", "One"}}},
        DedupCase{"NoTitles", {{"R", "", "", false, false}, {"R", " ", "\t", false, false}}},
        DedupCase{
            "FailureRepeatedByRetries",
            {{"R", "", "gone", true}, {"R", "", "gone", true, false}, {"R", "", "other", true}}},
        DedupCase{"FailureWithoutReason", {{"R", "", "", true, false}}}),
    CaseName());

TEST_F(SongHistoryTest, KeepsTheNewestThousandAcrossARestart) {
    SongHistory history(path);
    QSignalSpy changed(&history, &SongHistory::changed);
    // Titles 0 to 1004 go in with a limit of 1000, so the five oldest, 0 to 4, drop out and 5 is
    // at the front. The signal still comes once per add.
    for (int i = 0; i < SongHistory::kMaxEntries + 5; ++i) {
        history.addTitle(kTime, str("R"), str("A"), QString::number(i));
    }
    EXPECT_EQ(changed.size(), SongHistory::kMaxEntries + 5);
    ASSERT_EQ(history.entries().size(), SongHistory::kMaxEntries);
    EXPECT_EQ(history.entries().front().title, str("5"));
    EXPECT_EQ(history.entries().back().title, str("1004"));
    EXPECT_EQ(fileBytes(path).count('\n'), SongHistory::kMaxEntries);

    // A second object on the same file stands for the next run of the program; its entries come
    // from load().
    SongHistory reloaded(path);
    reloaded.load();
    EXPECT_EQ(reloaded.entries(), history.entries());
    // The last title is known after a restart, so a stream picked up again adds nothing.
    EXPECT_FALSE(reloaded.addTitle(kTime, str("R"), str("A"), str("1004")));
}

TEST_F(SongHistoryTest, ClearEmptiesTheFile) {
    SongHistory history(path);
    history.addTitle(kTime, str("R"), str("A"), str("One"));
    history.clear();
    EXPECT_TRUE(history.entries().isEmpty());
    // An existing file of zero bytes is wanted, which fileBytes alone could not tell from a
    // missing one.
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(fileBytes(path).isEmpty());
    // Clearing also forgets the last title, so the same title counts as new.
    EXPECT_TRUE(history.addTitle(kTime, str("R"), str("A"), str("One")));
}

TEST_F(SongHistoryTest, AFailedSaveKeepsTheEntriesAndSaysWhy) {
    // The file cannot be created because its directory does not exist. addTitle still returns
    // true: it reports a new entry, not a successful write, and the reason is left in
    // lastSaveError().
    SongHistory history(QDir::current().filePath(QStringLiteral("missing/History.txt")));
    EXPECT_TRUE(history.addTitle(kTime, str("R"), str("A"), str("One")));
    EXPECT_EQ(history.entries().size(), 1);
    EXPECT_FALSE(history.lastSaveError().isEmpty());
}

}  // namespace
