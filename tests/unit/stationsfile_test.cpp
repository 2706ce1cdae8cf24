/*
 * Checks that station lists survive the trip between file bytes and memory. Byte tables go through
 * decodeStations and readStationsFile, which pair lines as name and address and settle the file's
 * encoding; encodeStations turns the stations back into bytes, which the tests compare with the
 * file they came from. The encoding found on reading is handed on to the writing, so a file keeps
 * the form it had. Text that the encoding cannot hold is the exception: it moves the file to UTF-8
 * behind a mark.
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

// Lines are taken in pairs, so an odd count leaves the last station with an empty address. A line
// end closes a line and does not open another: "One", "x", each with its CR LF, are one station,
// but one more CR LF is a blank third line and adds a station with two empty texts.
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
        DecodeCase{"LoneCarriageReturns", QByteArray("One\rx\r"), {{"One", "x"}}},
        DecodeCase{"DuplicatesKept", QByteArray("A\r\nx\r\nA\r\nx\r\n"), {{"A", "x"}, {"A", "x"}}}),
    CaseName());

// fromHex skips the blanks between the pairs, so the tables can be spaced byte by byte.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// "Café" and "Радио" as a user's editor may have stored them.
const QString kCafe = QString::fromUtf8("Caf\u00e9");
const QString kRadio = QString::fromUtf8("\u0420\u0430\u0434\u0438\u043e");

struct EncodingCase {
    const char* name;
    QByteArray bytes;
    TextEncoding encoding;
    Stations stations;
    // False where reading had to replace or drop bytes: an E9 that becomes U+FFFD, or a lone 42
    // after the last whole UTF-16 unit.
    bool faithful = true;
    const char* writtenHex = nullptr;  // when not the bytes with CR LF line ends
};

class ReadStationsFile : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(ReadStationsFile, TakesTheFilesEncodingAndLineEnds) {
    const StationsFileContent content = readStationsFile(GetParam().bytes);
    EXPECT_EQ(content.encoding, GetParam().encoding);
    EXPECT_EQ(content.stations, GetParam().stations);
    EXPECT_EQ(content.faithful, GetParam().faithful);
}

// Every case but the unfaithful ones is written back byte for byte once its
// line ends are CR LF.
TEST_P(ReadStationsFile, WritesBackInTheSameEncoding) {
    // The stations no longer hold what an unfaithful read lost, so the file's own bytes cannot be
    // expected back.
    if (!GetParam().faithful) {
        return;
    }
    const StationsFileContent content = readStationsFile(GetParam().bytes);
    QByteArray expected = GetParam().bytes;
    if (GetParam().writtenHex != nullptr) {
        expected = hex(GetParam().writtenHex);
    } else if (GetParam().encoding != TextEncoding::Utf16LE &&
               GetParam().encoding != TextEncoding::Utf16BE) {
        // The order matters: CR LF shrinks to LF first, or its CR would count as a line end of its
        // own. "A\r\r\nB" becomes "A\r\nB", then "A\n\nB", then two CR LF pairs. UTF-16 is kept
        // out because single-byte replacements would break its two-byte units.
        expected.replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n");
    }
    EXPECT_EQ(encodeStations(content.stations, content.encoding).toHex(' ').toStdString(),
              expected.toHex(' ').toStdString());
}

// A mark at the start settles the encoding, even if a bad byte follows it. Without a mark, valid
// UTF-8 with a character beyond ASCII is Utf8; pure ASCII and anything with an invalid byte are
// Latin1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadStationsFile,
    ::testing::Values(
        EncodingCase{
            "Latin1", hex("43 61 66 e9 0d 0a 75 0d 0a"), TextEncoding::Latin1, {{kCafe, "u"}}},
        EncodingCase{"AsciiIsLatin1", QByteArray("A\r\nu\r\n"), TextEncoding::Latin1, {{"A", "u"}}},
        EncodingCase{"Utf8WithoutMark",
                     hex("43 61 66 c3 a9 0d 0a d0 a0 d0 b0 d0 b4 d0 b8 d0 be 0d 0a"),
                     TextEncoding::Utf8,
                     {{kCafe, kRadio}}},
        EncodingCase{"Utf8WithMark",
                     hex("ef bb bf 43 61 66 c3 a9 0d 0a 75 0d 0a"),
                     TextEncoding::Utf8WithMark,
                     {{kCafe, "u"}}},
        // One bad byte makes the whole file Latin-1, as it was always read.
        EncodingCase{"Utf8WithABadByteIsLatin1",
                     hex("c3 a9 e9 0d 0a 75 0d 0a"),
                     TextEncoding::Latin1,
                     {{QString::fromUtf8("\u00c3\u00a9\u00e9"), "u"}}},
        EncodingCase{"Utf16LittleEndian",
                     hex("ff fe 20 04 30 04 34 04 38 04 3e 04 0d 00 0a 00 75 00 0d 00 0a 00"),
                     TextEncoding::Utf16LE,
                     {{kRadio, "u"}}},
        EncodingCase{"Utf16BigEndian",
                     hex("fe ff 00 43 00 61 00 66 00 e9 00 0d 00 0a 00 75 00 0d 00 0a"),
                     TextEncoding::Utf16BE,
                     {{kCafe, "u"}}},
        EncodingCase{
            "CrOnly", QByteArray("A\ru\rB\rv\r"), TextEncoding::Latin1, {{"A", "u"}, {"B", "v"}}},
        EncodingCase{
            "LfOnlyUtf8", hex("43 61 66 c3 a9 0a 75 0a"), TextEncoding::Utf8, {{kCafe, "u"}}},
        EncodingCase{"MixedEndsAndBlankLines",
                     QByteArray("A\r\r\nB\n\rC\r\n\r"),
                     TextEncoding::Latin1,
                     {{"A", ""}, {"B", ""}, {"C", ""}}},
        EncodingCase{"CrOnlyUtf16",
                     hex("ff fe 41 00 0d 00 75 00 0d 00"),
                     TextEncoding::Utf16LE,
                     {{"A", "u"}},
                     true,
                     "ff fe 41 00 0d 00 0a 00 75 00 0d 00 0a 00"},
        EncodingCase{"Utf8MarkWithABadByte",
                     hex("ef bb bf 43 61 66 e9 0d 0a 75 0d 0a"),
                     TextEncoding::Utf8WithMark,
                     {{QString::fromUtf8("Caf\ufffd"), "u"}},
                     false},
        EncodingCase{"Utf16WithALoneLastByte",
                     hex("ff fe 41 00 0d 00 0a 00 75 00 0d 00 0a 00 42"),
                     TextEncoding::Utf16LE,
                     {{"A", "u"}},
                     false}),
    CaseName());

TEST(StationsRoundTrip, TextTheEncodingCannotHoldIsWrittenAsANewFileIs) {
    const Stations stations = {{kRadio, "u"}};
    // A Latin-1 file that gained a Cyrillic name becomes UTF-8 behind a mark.
    EXPECT_EQ(encodeStations(stations, TextEncoding::Latin1).toHex(' '),
              hex("ef bb bf d0 a0 d0 b0 d0 b4 d0 b8 d0 be 0d 0a 75 0d 0a").toHex(' '));
    // Latin-1 bytes that would read back as UTF-8 or UTF-16 are kept from it.
    for (const QString& name :
         {QString::fromUtf8("\u00c3\u00a9"), QString::fromUtf8("\u00ff\u00feA")}) {
        // As Latin-1 the first name is C3 A9, which is also UTF-8 for one "é", and the second
        // begins FF FE like a little-endian UTF-16 file. The mark rules out both readings.
        const QByteArray bytes = encodeStations({{name, "u"}});
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << bytes.toHex(' ').toStdString();
        EXPECT_EQ(decodeStations(bytes), (Stations{{name, "u"}}));
    }
    // A UTF-8 file whose first name begins with the mark's character keeps it.
    const Stations marked = {{QChar(0xFEFF) + QStringLiteral("A"), "u"}};
    // Written with no further mark, the name's own EF BB BF would be taken for the file's mark and
    // the station would come back as "A".
    EXPECT_EQ(decodeStations(encodeStations(marked, TextEncoding::Utf8)), marked);
    // Latin1 is left out, since it cannot hold the Cyrillic name and would come back as another
    // encoding.
    for (const TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Utf8WithMark,
                                        TextEncoding::Utf16LE, TextEncoding::Utf16BE}) {
        const StationsFileContent back = readStationsFile(encodeStations(stations, encoding));
        EXPECT_EQ(back.stations, stations);
        EXPECT_EQ(back.encoding, encoding);
    }
}

TEST(EncodeStations, TwoLinesPerStationInListOrder) {
    // An empty list gives no bytes at all, not even a mark, and so matches the EmptyFile case
    // above.
    EXPECT_EQ(encodeStations({}), QByteArray());
    // A station with two empty texts still writes both its lines; leaving them out would shift the
    // pairs of the stations after it.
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
    // Called without an encoding, encodeStations picks one itself: these names do not fit Latin-1,
    // so a mark is expected.
    const QByteArray bytes = encodeStations(stations);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(decodeStations(bytes), stations);
}

TEST(StationsRoundTrip, Latin1FileStaysByteExact) {
    // FC, E4 and C9 are not followed by continuation bytes, so the file is not valid UTF-8 and is
    // read as Latin-1. The last CR LF is the blank address line of the second station.
    const QByteArray file = QByteArray::fromHex(
        "52 61 64 69 6f 20 4d fc 6e 63 68 65 6e 0d 0a 68 74 74 70 3a 2f 2f 31 32 37 2e 30 2e 30 2e"
        "31 2f e4 2e 70 6c 73 0d 0a c9 63 6f 6c 65 0d 0a 0d 0a");
    const Stations stations = decodeStations(file);
    // Stops the test on a wrong count, because the lines below index both entries.
    ASSERT_EQ(stations.size(), 2u);
    EXPECT_EQ(stations[0].name, QString::fromUtf8("Radio M\u00fcnchen"));
    EXPECT_EQ(stations[1].name, QString::fromUtf8("\u00c9cole"));
    EXPECT_EQ(encodeStations(stations).toHex(' '), file.toHex(' '));
}

}  // namespace
