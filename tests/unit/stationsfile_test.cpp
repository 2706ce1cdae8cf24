/*
 * Checks the stations file, a plain text with two lines per station: the name, then the address.
 * Decoding is tested on the awkward shapes such a file can have, encoding on its exact bytes, and
 * both together on the character set. A list with Cyrillic and CJK text goes out as UTF-8 with a
 * byte order mark, while a Latin-1 file must come back byte for byte.
 */
#include "stations/StationsFile.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace {

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    Stations stations;
};

class DecodeStations : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeStations, FollowsTheReadingRules) {
    EXPECT_EQ(decodeStations(GetParam().bytes), GetParam().stations);
}

// A line end closes a line and does not open another, so a final CRLF adds nothing, but a further
// blank line is a real line. After One and x it is the third line, hence a station with empty name
// and address. An odd number of lines leaves the last address empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeStations,
    ::testing::Values(
        DecodeCase{"EmptyFile", QByteArray(), {}},
        DecodeCase{"TwoStations",
                   QByteArray("One\r\nhttp://a/1.pls\r\nTwo\r\nhttp://a/2.pls\r\n"),
                   {{"One", "http://a/1.pls"}, {"Two", "http://a/2.pls"}}},
        DecodeCase{"ThreeLinesGiveAnEmptyLastAddress",
                   QByteArray("One\r\nhttp://a/1.pls\r\nTwo\r\n"),
                   {{"One", "http://a/1.pls"}, {"Two", ""}}},
        DecodeCase{
            "NoFinalLineEnd", QByteArray("One\r\nhttp://a/1.pls"), {{"One", "http://a/1.pls"}}},
        DecodeCase{"BlankLinesAreEmptyTexts",
                   QByteArray("\r\nhttp://a/1.pls\r\nTwo\r\n\r\n"),
                   {{"", "http://a/1.pls"}, {"Two", ""}}},
        DecodeCase{"ATrailingBlankLineIsAnotherStation",
                   QByteArray("One\r\nx\r\n\r\n"),
                   {{"One", "x"}, {"", ""}}},
        DecodeCase{"LoneLineFeeds", QByteArray("One\nx\n"), {{"One", "x"}}},
        DecodeCase{"DuplicatesKept", QByteArray("A\r\nx\r\nA\r\nx\r\n"), {{"A", "x"}, {"A", "x"}}}),
    CaseName());

TEST(EncodeStations, TwoLinesPerStationInListOrder) {
    // No stations means zero bytes, without even a byte order mark.
    EXPECT_EQ(encodeStations({}), QByteArray());
    EXPECT_EQ(encodeStations({{"One", "http://a/1.pls"}, {"", ""}, {"Two", "u"}}),
              QByteArray("One\r\nhttp://a/1.pls\r\n\r\n\r\nTwo\r\nu\r\n"));
}

TEST(StationsRoundTrip, CyrillicAndCjkNamesSurvive) {
    const Stations stations = {
        {QString::fromUtf8("\u0420\u0430\u0434\u0438\u043e \u041c\u0430\u044f\u043a"),
         QStringLiteral("http://127.0.0.1/mayak.m3u")},
        {QString::fromUtf8("Caf\u00e9 FM"), QStringLiteral("http://127.0.0.1/cafe.pls")},
        {QString::fromUtf8("\u6771\u4eac\u30e9\u30b8\u30aa"),
         QString::fromUtf8("http://127.0.0.1/\u97f3\u697d.pls")},
    };
    const QByteArray bytes = encodeStations(stations);
    // The mark covers the whole file, so the name that would fit Latin-1 is written as UTF-8 too.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(decodeStations(bytes), stations);
}

TEST(StationsRoundTrip, Latin1FileStaysByteExact) {
    // fromHex passes over the spaces between the pairs.
    const QByteArray file = QByteArray::fromHex(
        "52 61 64 69 6f 20 4d fc 6e 63 68 65 6e 0d 0a 68 74 74 70 3a 2f 2f 31 32 37 2e 30 2e 30 2e"
        "31 2f e4 2e 70 6c 73 0d 0a c9 63 6f 6c 65 0d 0a 0d 0a");
    const Stations stations = decodeStations(file);
    ASSERT_EQ(stations.size(), 2u);
    EXPECT_EQ(stations[0].name, QString::fromUtf8("Radio M\u00fcnchen"));
    EXPECT_EQ(stations[1].name, QString::fromUtf8("\u00c9cole"));
    // Compared as hex so that a mismatch prints readable pairs.
    EXPECT_EQ(encodeStations(stations).toHex(' '), file.toHex(' '));
}

}  // namespace
