/*
 * Pins how a stream's one-line title is divided into artist and title, how such text is cleaned
 * beforehand, and how a time is written as clock text. A table drives the division test: a row
 * gives the two strings before the call and the two wanted after it, since divideStrings changes
 * its arguments in place. The time tests share a fixture that puts the process in UTC before a
 * test and restores the former zone after it, because formatTime follows the local zone.
 */
#include "playback/TextRoutines.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>

namespace {

struct DivideCase {
    const char* name;
    QString artist;
    QString title;
    QString wantArtist;
    QString wantTitle;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DivideCase. A failing row then prints its name instead of the raw bytes of the struct.
void PrintTo(const DivideCase& c, std::ostream* os) {
    *os << c.name;
}

class DivideStringsTest : public ::testing::TestWithParam<DivideCase> {};

TEST_P(DivideStringsTest, SplitsOnlyWhenTheArtistIsEmpty) {
    // Copies, because the parameter is const and divideStrings writes through both arguments.
    QString artist = GetParam().artist;
    QString title = GetParam().title;

    divideStrings(artist, title);

    EXPECT_EQ(artist, GetParam().wantArtist);
    EXPECT_EQ(title, GetParam().wantTitle);
}

// A null QString compares equal to an empty one, so a row that wants u"" passes whichever of the
// two the routine leaves.
const QString kNone;

// Builds a row whose artist is empty, the condition under which a title is divided at all. Rows
// with an artist given are written out as DivideCase instead.
DivideCase titled(const char* name, const char16_t* title, const char16_t* wantArtist,
                  const char16_t* wantTitle) {
    return {name, kNone, QString::fromUtf16(title), QString::fromUtf16(wantArtist),
            QString::fromUtf16(wantTitle)};
}

// The separator takes one blank on each side and no more: "A -  B" gives "A" and " B". A dash at
// either end of the text still loses its one neighbouring blank, so "Artist -" gives "Artist" and
// an empty title.
INSTANTIATE_TEST_SUITE_P(
    Titles, DivideStringsTest,
    ::testing::Values(
        titled("ArtistSpaceDashSpaceTitle", u"Artist Name - Song Name", u"Artist Name",
               u"Song Name"),
        titled("Latin1Letters", u"Bj\u00F6rk - J\u00F3ga", u"Bj\u00F6rk", u"J\u00F3ga"),
        // A hyphen inside the artist's name is no separator while a spaced one follows.
        titled("HyphenatedArtist", u"Jay-Z - Empire State of Mind", u"Jay-Z",
               u"Empire State of Mind"),
        titled("HyphenatedLowerCaseArtist", u"a-ha - Take On Me", u"a-ha", u"Take On Me"),
        titled("HyphenatedArtistWithDigits", u"Blink-182 - All the Small Things", u"Blink-182",
               u"All the Small Things"),
        titled("HyphenatedTitle", u"Artist - Semi-Final", u"Artist", u"Semi-Final"),
        titled("OnlyTheFirstSeparatorSplits", u"A - B - C", u"A", u"B - C"),
        titled("OnlyTheSeparatorsBlanksGo", u"A -  B", u"A", u" B"),
        // Without a spaced separator the first hyphen splits, and no letter goes.
        titled("BareHyphen", u"Artist-Title", u"Artist", u"Title"),
        titled("BareHyphenFirst", u"-Intro", u"", u"Intro"),
        titled("DashFirst", u"- Title", u"", u"Title"),
        titled("DashLast", u"Artist -", u"Artist", u""), titled("DashAlone", u"-", u"", u""),
        // En and em dashes between blanks separate as the hyphen does.
        titled("EnDash", u"\u041A\u0438\u043D\u043E \u2013 \u0413\u0440\u0443\u043F\u043F\u0430",
               u"\u041A\u0438\u043D\u043E", u"\u0413\u0440\u0443\u043F\u043F\u0430"),
        titled("EmDash", u"Artist \u2014 Title", u"Artist", u"Title"),
        titled("EnDashAfterHyphenatedArtist", u"Jay-Z \u2013 Song", u"Jay-Z", u"Song"),
        titled("FirstSeparatorOfAnyDash", u"A \u2013 B - C", u"A", u"B - C"),
        // Unspaced, they are part of a word or a range.
        titled("UnspacedEnDash", u"Live 1999\u20132000", u"", u"Live 1999\u20132000"),
        titled("NoDash", u"Just a title", u"", u"Just a title"),
        DivideCase{"ArtistGivenLeavesTheTitle", QStringLiteral("Band"),
                   QStringLiteral("Artist - Song"), QStringLiteral("Band"),
                   QStringLiteral("Artist - Song")},
        DivideCase{"BothEmpty", kNone, kNone, kNone, kNone}),
    CaseName());

// What a stream sends is made safe before it is divided, so a control
// character around the dash separates like a blank.
TEST(ReadStreamTitles, CleansThenDivides) {
    QString artist;
    // Cleaned, this reads "Jay-Z - Empire State": the tab becomes a blank, and the line break,
    // like the escape character with its two blanks, shrinks to a single one. The spaced dash then
    // wins over the hyphen inside "Jay-Z".
    QString title = QStringLiteral("Jay-Z\t-\r\nEmpire\x1b  State");
    readStreamTitles(artist, title);
    EXPECT_EQ(artist, QStringLiteral("Jay-Z"));
    EXPECT_EQ(title, QStringLiteral("Empire State"));

    // With an artist given nothing is divided, but both strings are still cleaned. The last
    // character of the title turns into a blank that stays, so the ends are not trimmed.
    artist = QStringLiteral("Band\u2028Name");
    title = QStringLiteral("Song\x7f");
    readStreamTitles(artist, title);
    EXPECT_EQ(artist, QStringLiteral("Band Name"));
    EXPECT_EQ(title, QStringLiteral("Song "));
}

// Local times are built through mktime under a fixed zone, so the cases hold
// whatever zone the machine is in.
class FormatTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // getenv may return a pointer into storage that setenv changes, so the value is copied
        // into a string before TZ is set.
        const char* zone = std::getenv("TZ");
        m_savedZone = zone ? std::optional<std::string>(zone) : std::nullopt;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override {
        // Removing TZ differs from setting it to an empty string, hence the two branches. The
        // tzset after them makes the C library read the restored value.
        if (m_savedZone) {
            ::setenv("TZ", m_savedZone->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    // Takes the full year and a month from 1 to 12, which tm counts from 1900 and from 0. mktime
    // reads the fields as local time, so this must run after SetUp. The 42 seconds show that the
    // text drops seconds without rounding: 09:05:42 reads "09:05".
    static std::int64_t at(int year, int month, int day, int hour, int minute) {
        std::tm fields{};
        fields.tm_year = year - 1900;
        fields.tm_mon = month - 1;
        fields.tm_mday = day;
        fields.tm_hour = hour;
        fields.tm_min = minute;
        fields.tm_sec = 42;
        return static_cast<std::int64_t>(std::mktime(&fields));
    }

private:
    std::optional<std::string> m_savedZone;
};

TEST_F(FormatTimeTest, ClockTexts) {
    struct Case {
        std::int64_t time;
        const char* withDate;
        const char* withoutDate;
    };
    // The year is padded with blanks to four places, so 999 gives " 999", while 12345 keeps its
    // five digits.
    const Case cases[] = {
        {at(2009, 3, 7, 9, 5), "07-03-2009 09:05", "09:05"},
        {at(2009, 3, 7, 0, 0), "07-03-2009 00:00", "00:00"},
        {at(2024, 12, 31, 23, 59), "31-12-2024 23:59", "23:59"},
        {at(2010, 10, 10, 10, 10), "10-10-2010 10:10", "10:10"},
        {at(999, 1, 2, 3, 4), "02-01- 999 03:04", "03:04"},
        {at(12345, 6, 7, 8, 9), "07-06-12345 08:09", "08:09"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatTime(c.time, true), QString::fromLatin1(c.withDate)) << c.withDate;
        EXPECT_EQ(formatTime(c.time, false), QString::fromLatin1(c.withoutDate)) << c.withDate;
    }
}

TEST_F(FormatTimeTest, FollowsTheLocalZone) {
    ::setenv("TZ", "XYZ-2", 1);
    ::tzset();
    // POSIX counts TZ offsets westwards, so XYZ-2 lies two hours ahead of UTC and the epoch reads
    // 02:00.
    EXPECT_EQ(formatTime(0, true), QStringLiteral("01-01-1970 02:00"));
}

TEST_F(FormatTimeTest, YearsBeyondTheRangeOfIntAreWrittenInFull) {
    // The last second whose year minus 1900 still fits in an int.
    constexpr std::int64_t kLast = 67768036191676799;
    // Here tm_year is 2147483647, and adding 1900 gives 2147485547, which no longer fits in a
    // 32-bit int. The sum therefore needs a wider type.
    EXPECT_EQ(formatTime(kLast, true), QStringLiteral("31-12-2147485547 23:59"));
    EXPECT_EQ(formatTime(kLast, false), QStringLiteral("23:59"));
}

TEST_F(FormatTimeTest, FailedConversionGivesZeroDateAndMinusOneTime) {
    // The third value is one second past kLast, the first time whose year no longer fits in
    // tm_year. The text is still composed: day and month read 00, the year's four places stay
    // blank, and hour and minute each read "0-1".
    for (const std::int64_t time :
         {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
          std::int64_t{67768036191676800}}) {
        EXPECT_EQ(formatTime(time, true), QStringLiteral("00-00-     0-1:0-1"));
        EXPECT_EQ(formatTime(time, false), QStringLiteral("0-1:0-1"));
    }
}

}  // namespace
