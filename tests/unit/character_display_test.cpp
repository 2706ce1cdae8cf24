/*
 * Checks a text display of four lines by 20 columns that is driven by a byte stream. Each table
 * case feeds one stream to a new CharacterDisplay and compares its four lines, padded with spaces
 * to full width. The streams are built by small helpers from carriage returns, line feeds and
 * centred text, so the cases show how cursor movement, overwriting and scrolling combine. Two
 * further tests cover the text made for viewing and line numbers out of range.
 */
#include "display/CharacterDisplay.h"
#include "support/CaseName.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// CR, the centring spaces over 20 columns and at most 19 bytes, as the link
// writes a centred line.
QByteArray centred(const QByteArray& text) {
    QByteArray bytes("\r");
    if (text.size() < 19) {
        bytes += QByteArray((20 - text.size()) / 2, ' ');
    }
    return bytes + text.left(19);
}

// From a blank display this puts the text on the second line and leaves the cursor at the start of
// the third, where the clock then goes. The 13 letters get (20 - 13) / 2 = 3 spaces in front.
const QByteArray kStopBlock = "\r\n" + centred("Radio STOPPED") + "\r\n";

// The text may have at most 20 bytes, or the count of spaces would go negative.
QByteArray padded(const QByteArray& text) {
    return text + QByteArray(20 - text.size(), ' ');
}

struct Case {
    const char* name;
    QByteArray bytes;
    // Lines left out of a case are empty here and so expected to be blank.
    std::array<QByteArray, 4> lines;  // padded to 20 columns by the test
};

class CharacterDisplayTable : public ::testing::TestWithParam<Case> {};

TEST_P(CharacterDisplayTable, ShowsTheFourLines) {
    CharacterDisplay display;
    display.feed(GetParam().bytes);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(display.line(row), padded(GetParam().lines[static_cast<std::size_t>(row)]))
            << "line " << row;
    }
}

// 25 letters, more than a line holds, so that cutting and scrolling show.
const QByteArray kTitle = "ABCDEFGHIJKLMNOPQRSTUVWXY";

// A carriage return moves the cursor without erasing: in ScrollerWindowKeepsThe20thColumn 19
// letters overwrite 20 # signs and the last # stays. The literals with \x1b are split before the
// c, which would otherwise be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    PollerStreams, CharacterDisplayTable,
    ::testing::Values(
        Case{"Blank", "", {}},
        Case{"StopBlockThenClock",
             kStopBlock + "\r" + centred("12:34"),
             {"", "   Radio STOPPED", "       12:34", ""}},
        Case{"ClockTickRewritesItsLine",
             kStopBlock + "\r" + centred("12:34") + "\r" + "\r" + centred("12:35"),
             {"", "   Radio STOPPED", "       12:35", ""}},
        Case{"ArtistAndTitleScrollTheClockUp",
             kStopBlock + "\r" + centred("12:34") + "\r\n" + centred("Artist") + "\r\n" +
                 centred("Title"),
             {"   Radio STOPPED", "       12:34", "       Artist", "       Title"}},
        Case{"EmptyStopLineIsTenSpaces", "\r\n" + centred("") + "\r\n", {}},
        Case{"LongTitleIsItsFirst19Bytes",
             "\r\n\r\n\r\n" + centred(kTitle),
             {"", "", "", "ABCDEFGHIJKLMNOPQRS"}},
        Case{"ScrollerWindowKeepsThe20thColumn",
             "\r\n\r\n\r\n" + QByteArray(20, '#') + "\r" + kTitle.mid(3, 19),
             {"", "", "", "DEFGHIJKLMNOPQRSTUV#"}},
        Case{"BytesPastThe20thColumnAreLost",
             QByteArray(20, 'a') + "bcdef\r" + "Z",
             {"Zaaaaaaaaaaaaaaaaaaa", "", "", ""}},
        Case{"LineFeedKeepsTheColumn", "ab\ncd", {"ab", "  cd", "", ""}},
        Case{"LineFeedAtTheBottomScrolls", "1\r\n2\r\n3\r\n4\r\n5\r\n6", {"3", "4", "5", "6"}},
        Case{"Latin1AndControlBytesAreCells",
             "\r\n" + centred("Ondes L\xe9g\xe8res") + "\r\n" +
                 centred("a\tb\x1b"
                         "c\x7f"),
             {"", "   Ondes L\xe9g\xe8res",
              "       a\tb\x1b"
              "c\x7f",
              ""}},
        Case{"FourLineFeedsAtQuitClearTheLines",
             "\r\n" + centred("Artist") + "\r\n" + centred("Title") + "\n\n\n\n",
             {}}),
    CaseName());

// 0x9f and 0xa0 sit on either side of the limit: the first is the last Latin-1 control code and
// becomes a dot, the second is a no-break space and is kept.
TEST(CharacterDisplay, ViewTextShowsControlBytesAsADot) {
    EXPECT_EQ(CharacterDisplay::viewText("a\x01\x7f\x9f\xa0\xe9z"),
              QStringLiteral("a\u00b7\u00b7\u00b7\u00a0\u00e9z"));
}

TEST(CharacterDisplay, LinesOutsideTheDisplayAreEmpty) {
    CharacterDisplay display;
    EXPECT_EQ(display.line(-1), QByteArray());
    EXPECT_EQ(display.line(4), QByteArray());
}

}  // namespace
