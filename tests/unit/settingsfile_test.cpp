/*
 * Checks the saved settings format in both directions and the integer parsing it relies on. Two
 * full byte examples are encoded and decoded, one with every flag off and one with every flag on.
 * Tables then cover the lenient side of reading: odd numbers, missing lines, inexact words and
 * other line ends.
 */
#include "stations/SettingsFile.h"
#include "common/CrtInt.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const QByteArray kFirstStoppedAllOff = QByteArray::fromHex(
    "30 0D 0A 53 74 6F 70 70 65 64 0D 0A 0D 0A 53 74 61 72 74 20 4E 6F 72 6D 61 6C 6C 79 0D 0A 4E"
    "6F 74 20 45 78 74 65 6E 64 65 64 20 53 74 6F 70 0D 0A 54 69 6D 65 20 4F 6E 6C 79 0D 0A");
const QByteArray kThirdPlayingAllOn = QByteArray::fromHex(
    "32 0D 0A 50 6C 61 79 69 6E 67 0D 0A 53 68 6F 77 42 61 6C 6F 6F 6E 73 0D 0A 53 74 61 72 74 20"
    "4D 69 6E 69 6D 69 7A 65 64 0D 0A 45 78 74 65 6E 64 65 64 20 53 74 6F 70 0D 0A 44 61 74 65 20"
    "57 69 74 68 20 54 69 6D 65 0D 0A");

TEST(SettingsVectors, EncodeAndDecodeTheTwoExamples) {
    // fromHex skips characters that are not hex digits, so a slip in the tables above would pass
    // silently. The size checks stop the test before it compares against a damaged example.
    ASSERT_EQ(kFirstStoppedAllOff.size(), 60);
    ASSERT_EQ(kThirdPlayingAllOn.size(), 73);
    const SavedSettings allOff{0, false, false, false, false, false};
    const SavedSettings allOn{2, true, true, true, true, true};
    // Comparing as spaced hex makes a failure readable byte by byte, including the line ends.
    EXPECT_EQ(encodeSettings(allOff).toHex(' '), kFirstStoppedAllOff.toHex(' '));
    EXPECT_EQ(encodeSettings(allOn).toHex(' '), kThirdPlayingAllOn.toHex(' '));
    EXPECT_EQ(decodeSettings(kFirstStoppedAllOff), allOff);
    EXPECT_EQ(decodeSettings(kThirdPlayingAllOn), allOn);
}

TEST(SettingsVectors, NoSelectionIsWrittenAsMinusOne) {
    // The number is written as it is, not clamped to 0, and the state word follows on the second
    // line.
    EXPECT_TRUE(
        encodeSettings({-1, false, false, false, false, false}).startsWith("-1\r\nStopped\r\n"));
}

struct WtoiCase {
    const char* text;
    int value;
};

class Wtoi : public ::testing::TestWithParam<WtoiCase> {};

TEST_P(Wtoi, ReadsTheLeadingInteger) {
    EXPECT_EQ(wtoi(QString::fromUtf8(GetParam().text)), GetParam().value);
}

// Leading blanks are skipped, one sign is accepted, and reading stops at the first character that
// is not an ASCII digit. Hence "1 2" gives 1, while "- 1" and "--1" give 0 because no digit
// follows the sign directly. Values out of range stick at the nearest limit: 99999999999 becomes
// the largest int.
INSTANTIATE_TEST_SUITE_P(
    Cases, Wtoi,
    ::testing::Values(WtoiCase{"", 0}, WtoiCase{"7", 7}, WtoiCase{"-1", -1}, WtoiCase{"-5", -5},
                      WtoiCase{"+3", 3}, WtoiCase{" \t 12", 12}, WtoiCase{"2abc", 2},
                      WtoiCase{"abc", 0}, WtoiCase{"- 1", 0}, WtoiCase{"--1", 0},
                      WtoiCase{"1 2", 1}, WtoiCase{"007", 7}, WtoiCase{"\xd9\xa3", 0},
                      WtoiCase{"2147483647", std::numeric_limits<int>::max()},
                      WtoiCase{"99999999999", std::numeric_limits<int>::max()},
                      WtoiCase{"-2147483648", std::numeric_limits<int>::min()},
                      WtoiCase{"-99999999999", std::numeric_limits<int>::min()}));

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    SavedSettings settings;
};

class DecodeSettings : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeSettings, OnlyTheExactWordIsTrue) {
    EXPECT_EQ(decodeSettings(GetParam().bytes), GetParam().settings);
}

// Lines are matched by position, and a flag is set only by its exact word; a missing or different
// line means false. In the mixed case "playing" has the wrong case and "ShowBaloons " a trailing
// space, so only "Extended Stop" counts and just the fifth value is true. Negative numbers such as
// -5 are kept. Lone line feeds separate lines as well as CR LF does.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeSettings,
    ::testing::Values(
        DecodeCase{"EmptyFile", QByteArray(), {0, false, false, false, false, false}},
        DecodeCase{
            "OnlyTwoLines", QByteArray("1\r\nPlaying\r\n"), {1, true, false, false, false, false}},
        DecodeCase{"LettersReadAsZero",
                   QByteArray("abc\r\nStopped\r\n"),
                   {0, false, false, false, false, false}},
        DecodeCase{"OtherCaseAndTrailingSpace",
                   QByteArray("2\r\nplaying\r\nShowBaloons \r\nstart minimized\r\nExtended "
                              "Stop\r\nDate With Time \r\n"),
                   {2, false, false, false, true, false}},
        DecodeCase{"TrailingSpaceOnPlaying",
                   QByteArray("0\r\nPlaying \r\n"),
                   {0, false, false, false, false, false}},
        DecodeCase{"FalseWordsAreNeverCompared",
                   QByteArray("-5\r\nPaused\r\nno\r\nStart Normally\r\nx\r\nTime Only\r\n"),
                   {-5, false, false, false, false, false}},
        DecodeCase{"LoneLineFeeds",
                   QByteArray("3\nPlaying\nShowBaloons\nStart Minimized\nExtended Stop\nDate "
                              "With Time\n"),
                   {3, true, true, true, true, true}}),
    CaseName());

}  // namespace
