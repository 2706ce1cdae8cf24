/*
 * Checks how a station directory's JSON answer becomes a list of stations, and how a query becomes
 * the request path for one page of results. The parsing half compares whole DirectoryStation
 * values, so a field that should have stayed at its default is checked as well. The path half
 * compares complete strings, which fixes the order and the encoding of the parameters. Both run
 * from tables, and small builder functions keep the rows short by filling in only what differs
 * from the defaults.
 */
#include "directory/DirectoryStation.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* name;
    QByteArray json;
    std::vector<DirectoryStation> stations;
    // Counts array entries as received, so it can exceed the number of stations kept: five entries
    // with one usable give 5 and one station.
    int served;  // the entries the page holds, those left out included
    bool fails = false;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class DirectoryParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(DirectoryParseTest, KeepsTheStationsAPlayerCanUse) {
    const DirectoryPage page = parseDirectoryStations(GetParam().json);
    // A non-empty error is the sign of failure. An empty array is a valid page with no stations
    // and no error.
    EXPECT_EQ(!page.error.isEmpty(), GetParam().fails);
    EXPECT_EQ(page.served, GetParam().served);
    // Must stop the test on a mismatch, as the loop below indexes both lists by the same number.
    ASSERT_EQ(page.stations.size(), GetParam().stations.size());
    for (std::size_t i = 0; i < page.stations.size(); ++i) {
        EXPECT_EQ(page.stations[i], GetParam().stations[i]) << i;
    }
}

// Fields not set here keep their defaults, which is what the parser must leave for values that are
// missing.
DirectoryStation station(const char* uuid, const char* name, const char* address) {
    DirectoryStation s;
    s.uuid = QString::fromUtf8(uuid);
    s.name = QString::fromUtf8(name);
    s.address = QString::fromUtf8(address);
    return s;
}

// Matches the EveryField row: the resolved address wins over url, hls given as 1 becomes true, and
// the blank before the favicon address is trimmed.
DirectoryStation full() {
    DirectoryStation s = station("u1", "Jazz \u00e9t\u00e9", "http://r.example/jazz");
    s.codec = QStringLiteral("MP3");
    s.bitrate = 128;
    s.countryCode = QStringLiteral("FR");
    s.language = QStringLiteral("french");
    s.tags = QStringLiteral("jazz,blues");
    s.votes = 42;
    s.hls = true;
    s.favicon = QStringLiteral("https://r.example/logo.png");
    return s;
}

// Only the codec is set, since a bitrate of "128" in quotes is not a number and must leave the
// default in place, and the same goes for the votes.
DirectoryStation numbersAsStrings() {
    DirectoryStation s = station("u2", "B", "http://b");
    s.codec = QStringLiteral("AAC");
    return s;
}

// In the duplicates row, A2 repeats the id of A and B repeats its address, so both go. C and D
// have no id and both stay: a missing id does not count as a repeat. Where the name is missing,
// the address takes its place.
INSTANTIATE_TEST_SUITE_P(
    Answers, DirectoryParseTest,
    ::testing::Values(
        ParseCase{"EveryField",
                  R"([{"stationuuid":"u1","name":"Jazz \u00e9t\u00e9","url":"http://r.example/pls",
                  "url_resolved":"http://r.example/jazz","codec":"MP3","bitrate":128,
                  "countrycode":"FR","language":"french","tags":"jazz,blues","votes":42,
                  "hls":1,"favicon":" https://r.example/logo.png"}])",
                  {full()},
                  1},
        ParseCase{"AddressFromUrlWithoutResolved",
                  R"([{"stationuuid":"a","name":"A","url":"http://a"},
                      {"stationuuid":"b","name":"B","url_resolved":"","url":"http://b"},
                      {"stationuuid":"c","name":"C","url_resolved":null,"url":"http://c"}])",
                  {station("a", "A", "http://a"), station("b", "B", "http://b"),
                   station("c", "C", "http://c")},
                  3},
        ParseCase{"WrongTypesAreMissing",
                  R"([{"stationuuid":"u2","name":"B","url":"http://b","codec":"AAC",
                  "bitrate":"128","votes":"7","countrycode":5,"tags":["x"],"hls":"yes",
                  "favicon":5}])",
                  {numbersAsStrings()},
                  1},
        ParseCase{"NullsAreMissing",
                  R"([{"stationuuid":null,"name":null,"url":"http://n","bitrate":null}])",
                  {station("", "http://n", "http://n")},
                  1},
        ParseCase{"NoAddressIsLeftOut",
                  R"([{"stationuuid":"x","name":"X"},{"name":"Y","url":12},
                      {"name":"Z","url":"  "}])",
                  {},
                  3},
        ParseCase{"DuplicatesByIdOrAddress",
                  R"([{"stationuuid":"a","name":"A","url":"http://a"},
                      {"stationuuid":"a","name":"A2","url":"http://a2"},
                      {"stationuuid":"b","name":"B","url":"http://a"},
                      {"name":"C","url":"http://c"},{"name":"D","url":"http://d"}])",
                  {station("a", "A", "http://a"), station("", "C", "http://c"),
                   station("", "D", "http://d")},
                  5},
        ParseCase{"ControlCharactersBecomeSpaces",
                  "[{\"name\":\"A\\r\\nB\\tC\\u001b[2J\",\"url\":\"http://x/\\u0007y\"}]",
                  {station("", "A B C [2J", "http://x/ y")},
                  1},
        ParseCase{"NonObjectsSkipped",
                  R"([1,"s",null,[],{"url":"http://o"}])",
                  {station("", "http://o", "http://o")},
                  5},
        ParseCase{"NotAnArray", R"({"name":"A"})", {}, 0, true},
        ParseCase{"NotJson", "<html>busy</html>", {}, 0, true}, ParseCase{"Empty", "[]", {}, 0}),
    CaseName());

// The values are given by position, so their order has to follow the fields of DirectoryQuery.
// Empty texts and a bitrate of 0 leave their filters out of the path.
DirectoryQuery query(const char* name, const char* tag = "", const char* country = "",
                     const char* language = "", const char* codec = "", int bitrate = 0,
                     int offset = 0) {
    return {QString::fromUtf8(name),
            QString::fromUtf8(tag),
            QString::fromUtf8(country),
            QString::fromUtf8(language),
            QString::fromUtf8(codec),
            bitrate,
            offset};
}

struct PathCase {
    const char* name;
    DirectoryQuery query;
    const char* path;
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class DirectoryPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(DirectoryPathTest, AsksForOnePageOfWorkingStationsByVotes) {
    EXPECT_EQ(directorySearchPath(GetParam().query), QString::fromUtf8(GetParam().path));
}

// The characters &, = and # must be encoded, or they would split the name into further parameters
// or cut off the query. The name is trimmed, a tag of one blank counts as empty, and the é becomes
// its two UTF-8 bytes, %C3%A9. With a limit of 100, offset 100 is the second page.
INSTANTIATE_TEST_SUITE_P(
    Queries, DirectoryPathTest,
    ::testing::Values(PathCase{"WordsOnly", query("jazz radio"),
                               "/json/stations/search?name=jazz%20radio&hidebroken=true&order=votes"
                               "&reverse=true&limit=100&offset=0"},
                      PathCase{
                          "EveryFilterAndNextPage",
                          query("a&b=c#d", "rock", "DE", "german", "MP3", 128, 100),
                          "/json/stations/search?name=a%26b%3Dc%23d&tag=rock&countrycode=DE"
                          "&language=german&codec=MP3&bitrateMin=128&hidebroken=true&order=votes"
                          "&reverse=true&limit=100&offset=100"},
                      PathCase{"BlankFiltersLeftOut", query(" caf\u00e9 ", " "),
                               "/json/stations/search?name=caf%C3%A9&hidebroken=true&order=votes"
                               "&reverse=true&limit=100&offset=0"}),
    CaseName());

TEST(DirectoryClickPathTest, EncodesTheId) {
    EXPECT_EQ(directoryClickPath(QStringLiteral("96062a7b-0601-11e8")),
              QStringLiteral("/json/url/96062a7b-0601-11e8"));
    // Encoding the slashes keeps an odd id inside one path segment, so its dots cannot climb to
    // another path on the server.
    EXPECT_EQ(directoryClickPath(QStringLiteral("a/../b")), QStringLiteral("/json/url/a%2F..%2Fb"));
}

}  // namespace
