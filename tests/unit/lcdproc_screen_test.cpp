/*
 * Checks the text commands that LcdprocScreen builds for an LCDproc server from the four rows of a
 * CharacterDisplay. A test sets the panel size first, then feeds a display and compares the bytes
 * returned by changes(), registration() or removal(). The screen remembers what it last handed
 * out, so calling changes() is itself a step: it returns the rows that differ and makes them the
 * new baseline. Setting the panel again drops that baseline.
 */
#include "display/LcdprocScreen.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Leaves the rows as state, time, artist and title, with the cursor still on the title row. A
// later feed that starts with a carriage return therefore rewrites the title and nothing else.
CharacterDisplay playing(const QByteArray& artist, const QByteArray& title) {
    CharacterDisplay display;
    display.feed("\r\n   Radio STOPPED\r\n\r       12:34\r\n\r" + artist + "\r\n\r" + title);
    return display;
}

TEST(LcdprocScreen, RegistersOneForegroundScreenWithoutHeartbeat) {
    LcdprocScreen screen;
    screen.setPanel(20, 4);
    EXPECT_EQ(screen.registration(),
              QByteArray("client_set -name Orvanta\n"
                         "screen_add orvanta\n"
                         "screen_set orvanta -heartbeat off -priority foreground\n"
                         "widget_add orvanta l1 string\n"
                         "widget_add orvanta l2 string\n"
                         "widget_add orvanta l3 string\n"
                         "widget_add orvanta l4 string\n"));
    EXPECT_EQ(screen.removal(), QByteArray("screen_del orvanta\n"));
}

TEST(LcdprocScreen, SendsOnlyTheLinesThatChanged) {
    LcdprocScreen screen;
    CharacterDisplay display = playing("   Artist", "    Title");
    EXPECT_EQ(screen.changes(display),
              QByteArray("widget_set orvanta l1 1 1 \"   Radio STOPPED    \"\n"
                         "widget_set orvanta l2 1 2 \"       12:34        \"\n"
                         "widget_set orvanta l3 1 3 \"   Artist           \"\n"
                         "widget_set orvanta l4 1 4 \"    Title           \"\n"));
    // The call to changes() above took these rows as sent, so the same display now yields neither
    // a pending change nor any bytes.
    EXPECT_FALSE(screen.hasChanges(display));
    EXPECT_EQ(screen.changes(display), QByteArray());

    // The new text has 12 visible characters, so 8 blanks fill the row to 20 and wipe the old
    // title. The control byte does not reach the command, and quotes and backslashes gain a
    // backslash because the text travels inside quotes.
    display.feed("\rSay \"hi\" \\o/\x01");
    EXPECT_TRUE(screen.hasChanges(display));
    EXPECT_EQ(screen.changes(display),
              QByteArray("widget_set orvanta l4 1 4 \"Say \\\"hi\\\" \\\\o/        \"\n"));

    // A new panel size, as after a reconnect, sends everything again.
    screen.setPanel(20, 4);
    EXPECT_EQ(screen.changes(display).count('\n'), 4);
}

struct PanelCase {
    int width;
    int height;
    QByteArray commands;
};

// A narrow panel gets the middle of the 20 columns: width 16 drops (20 - 16) / 2 = 2 on the left,
// width 8 drops 6, so "  The Title Line" starts at "Title Li". A wide one centres the row instead:
// (40 - 20) / 2 = 10 columns stay free and the text starts at column 11. With fewer than four rows
// the last ones win, so two rows show artist and title, and one row the title.
TEST(LcdprocScreen, ASmallerPanelShowsTheArtistAndTheTitle) {
    const CharacterDisplay display = playing("   A Longer Artist", "  The Title Line");
    const PanelCase cases[] = {
        {16, 2,
         "widget_set orvanta l1 1 1 \" A Longer Artist\"\n"
         "widget_set orvanta l2 1 2 \"The Title Line  \"\n"},
        {20, 2,
         "widget_set orvanta l1 1 1 \"   A Longer Artist  \"\n"
         "widget_set orvanta l2 1 2 \"  The Title Line    \"\n"},
        {8, 1, "widget_set orvanta l1 1 1 \"Title Li\"\n"},
        {40, 4,
         "widget_set orvanta l1 11 1 \"   Radio STOPPED    \"\n"
         "widget_set orvanta l2 11 2 \"       12:34        \"\n"
         "widget_set orvanta l3 11 3 \"   A Longer Artist  \"\n"
         "widget_set orvanta l4 11 4 \"  The Title Line    \"\n"},
    };
    for (const PanelCase& panel : cases) {
        LcdprocScreen screen;
        screen.setPanel(panel.width, panel.height);
        EXPECT_EQ(screen.changes(display), panel.commands) << panel.width << "x" << panel.height;
        // One widget is registered per panel row, up to the four rows the display has.
        EXPECT_EQ(screen.registration().count("widget_add"), std::min(panel.height, 4));
    }
}

}  // namespace
