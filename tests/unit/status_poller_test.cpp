/*
 * Drives StatusPoller one poll at a time and checks what each poll sends to the serial display,
 * the window texts and the title history. A test changes the fake player, tuner state, options or
 * clock; poll() reads them and writes bytes through CSerial to the fake device and events to the
 * fake output. Between polls the poller remembers the last play state, titles, clock text and
 * scroll position, so most expectations depend on the ticks that came before. A fresh poller
 * counts the player as stopped, and the first tick is judged against that.
 */
#include "display/CSerial.h"
#include "fakes/FakeMediaPlayer.h"
#include "fakes/FakeSerialDevice.h"
#include "fakes/FakeStatusOutput.h"
#include "fakes/FakeTimeSource.h"
#include "playback/NullMediaPlayer.h"
#include "playback/StatusPoller.h"
#include "playback/Tuner.h"
#include "support/CaseName.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

// A line as sendTextCentered writes it (ASCII text only).
QByteArray centred(const QByteArray& text) {
    // The CR returns to the start of the line. "Song" gets (20 - 4) / 2 = 8 blanks in front, and
    // an empty text gives ten blanks; nothing is padded behind. From 19 characters on there is no
    // padding, and the text is cut to 19.
    QByteArray line = "\r";
    if (text.size() < 19) {
        line += QByteArray((20 - text.size()) / 2, ' ');
    }
    return line + text.left(19);
}

// What the display gets when a state clears it: a first line, blank or with the stop text, and a
// line end that leaves the cursor on the second.
QByteArray stopBlock(const QByteArray& text = "") {
    return "\r\n" + centred(text) + "\r\n";
}

// The two lines of a stream that plays without titles: the station's name
// where the title goes.
QByteArray stationLines(const QByteArray& name = "Radio One") {
    return "\r\n" + centred("") + "\r\n" + centred(name);
}

// UTF-8, because the tooltip texts contain a dash outside ASCII.
QStringList events(std::initializer_list<const char*> list) {
    QStringList result;
    for (const char* event : list) {
        result.append(QString::fromUtf8(event));
    }
    return result;
}

const QByteArray kClock = "09:05";  // the fake clock's time, in UTC

// The tuner as the poller sees it. Tests change the fields between ticks, and the next tick takes
// up the new values.
struct FakeTuning final : TuningState {
    FakeTuning(QString s, QString n) : server(std::move(s)), name(std::move(n)) {}
    const QString& currentServer() const override { return server; }
    const QString& stationName() const override { return name; }
    bool reconnecting() const override { return dropped; }
    bool waitingForNetwork() const override { return waiting; }
    TunerStatus status() const override { return tunerStatus; }
    int connections() const override { return connection; }
    QString server;
    QString name;
    // While a dropped stream is being retried, the stop balloon and the balloon of an unchanged
    // title are held back.
    bool dropped = false;
    bool waiting = false;
    TunerStatus tunerStatus;
    // A changed number means another connection, so buffering after it shows at once and is not
    // held as a pause.
    int connection = 0;
};

class StatusPollerTest : public ::testing::Test {
protected:
    // The zone is fixed because the clock text is local time, and kClock holds just for UTC. The
    // port must be open, since a closed one would swallow every byte the tests compare.
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        ASSERT_TRUE(serial.Open(QStringLiteral("fake"), QStringLiteral("9600"), QStringLiteral("8"),
                                QStringLiteral("1"), QStringLiteral("n")));
    }

    // One tick; returns the bytes it wrote and leaves its events in output.
    QByteArray tick() {
        // Cleared before the poll and not after it, so a test can still look at both records once
        // tick() has returned or thrown. The fake output's heard list and the player's read log
        // are not cleared here and go on growing over ticks.
        device.bytes.clear();
        output.events.clear();
        poller.poll();
        return device.bytes;
    }

    // Sets online as well, since titles are read just while the player is online.
    void playing(const QString& artist, const QString& title) {
        player.state = wmppsPlaying;
        player.online = true;
        player.artist = artist;
        player.title = title;
    }

    // Members are constructed in the order of declaration, so the poller, which takes all the
    // others, has to stay last, and device has to come before serial.
    FakeMediaPlayer player;
    FakeSerialDevice device;
    CSerial serial{device};
    FakeTimeSource clock;
    FakeStatusOutput output;
    FakeTuning tuning{QStringLiteral("http://s.example/1"), QStringLiteral("Radio One")};
    PollerOptions options;
    StatusPoller poller{player, tuning, options, serial, clock, output};
};

// What the first tick in a state must give. The state is a plain int so that the table can also
// hold -1 and 12.
struct EntryCase {
    int state;
    const char* stateText;  // null: the text stays
    bool stopBlock;
    bool clock;
};

// Gives failure messages a readable parameter in place of a dump of its bytes. GoogleTest finds it
// through the argument's namespace, so it has to stay in the same one as EntryCase.
void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << "state " << c.state;
}

class StateEntryTest : public StatusPollerTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(StateEntryTest, EnteringAStatePublishesItsTextAndDisplay) {
    const EntryCase& c = GetParam();
    // The remembered state must differ from the new one, or nothing would be entered: Stopped is
    // reached from Playing, the others from Stopped.
    poller.setLastState(c.state == wmppsStopped ? wmppsPlaying : wmppsStopped);
    player.state = c.state;

    const QByteArray bytes = tick();

    QStringList expected;
    if (c.stateText != nullptr) {
        expected.append(QStringLiteral("state ") + QString::fromLatin1(c.stateText));
    }
    expected.append(QStringLiteral("connection http://s.example/1"));
    if (c.state == wmppsPlaying) {
        // Playing without titles: the window, the tooltip and the display name the station.
        expected.append(QStringLiteral("nowPlaying Radio One"));
        expected.append(QStringLiteral("tooltip Radio One"));
    }
    EXPECT_EQ(output.events, expected);
    // The order is part of the check: stop block first, then the clock, then the lines of the
    // stream.
    EXPECT_EQ(bytes, (c.stopBlock ? stopBlock() : "") + (c.clock ? "\r" + centred(kClock) : "") +
                         (c.state == wmppsPlaying ? stationLines() : ""));
    EXPECT_EQ(poller.lastState(), c.state);

    // Staying in the state publishes nothing; only the clock's CR goes on.
    EXPECT_EQ(tick(), c.clock ? QByteArray("\r") : QByteArray());
    EXPECT_TRUE(output.events.isEmpty());
}

// States 3 and 9 are the ones here without a stop block, and 0, 1 and 10 the ones that show the
// clock. A null text means that no state event is sent, while the connection text goes out in each
// case.
INSTANTIATE_TEST_SUITE_P(
    States, StateEntryTest,
    ::testing::Values(EntryCase{0, nullptr, true, true}, EntryCase{1, "Stopped", true, true},
                      EntryCase{2, nullptr, true, false}, EntryCase{3, "Playing", false, false},
                      EntryCase{4, nullptr, true, false}, EntryCase{5, nullptr, true, false},
                      EntryCase{6, "Buffering...", true, false},
                      EntryCase{7, "Waiting...", true, false}, EntryCase{8, nullptr, true, false},
                      EntryCase{9, "Buffering...", false, false},
                      EntryCase{10, "Stopped", true, true}, EntryCase{11, nullptr, true, false},
                      EntryCase{12, nullptr, true, false}, EntryCase{-1, nullptr, true, false}),
    [](const ::testing::TestParamInfo<EntryCase>& info) {
        // GoogleTest does not take a minus sign in a test name, so -1 needs a word.
        return info.param.state < 0 ? std::string("Negative")
                                    : "State" + std::to_string(info.param.state);
    });

// The option is read when the stop block is written, which happens on entering a state. Turning it
// off while still paused therefore writes nothing, and the blank block comes with Buffering.
TEST_F(StatusPollerTest, ExtendedStopTakesEffectAtTheNextStateChange) {
    player.state = wmppsPaused;
    options.extendedStop = true;
    EXPECT_EQ(tick(), stopBlock("Radio STOPPED"));

    options.extendedStop = false;
    EXPECT_EQ(tick(), QByteArray());
    player.state = wmppsBuffering;
    EXPECT_EQ(tick(), stopBlock());
}

// A tick with an unchanged clock text sends a bare CR. The first 30 s leave 09:05 standing; the
// second 30 s reach 09:06, and the whole line is sent again. No events come, as the poller already
// counts the player as stopped.
TEST_F(StatusPollerTest, ClockIsSentWhenItsTextChanges) {
    player.state = wmppsStopped;
    EXPECT_EQ(tick(), "\r" + centred(kClock));
    EXPECT_EQ(tick(), "\r");
    clock.time += 30;
    EXPECT_EQ(tick(), "\r");
    clock.time += 30;
    EXPECT_EQ(tick(), "\r" + centred("09:06"));
    EXPECT_TRUE(output.events.isEmpty());
}

TEST_F(StatusPollerTest, DateOptionChangesTheClockAtTheNextTick) {
    player.state = wmppsReady;
    // Makes Ready the remembered state, so no stop block mixes with the clock bytes. The option
    // changes the text itself, so the comparison with the last text sent sees it within the same
    // minute.
    poller.setLastState(wmppsReady);
    EXPECT_EQ(tick(), "\r" + centred(kClock));
    options.dateWithTime = true;
    EXPECT_EQ(tick(), "\r" + centred("07-03-2009 09:05"));
    EXPECT_EQ(tick(), "\r");
    options.dateWithTime = false;
    EXPECT_EQ(tick(), "\r" + centred(kClock));
}

TEST_F(StatusPollerTest, StartingAStationShowsItsNameUntilTheFirstTitle) {
    options.showBalloons = true;
    player.state = wmppsTransitioning;
    EXPECT_EQ(tick(), QByteArray());
    EXPECT_EQ(output.events, events({"state Buffering...", "connection http://s.example/1"}));

    // Transitioning and Buffering have the same state text, yet it is published again, because the
    // change of state triggers it and not a change of text.
    player.state = wmppsBuffering;
    EXPECT_EQ(tick(), stopBlock());
    EXPECT_EQ(output.events, events({"state Buffering...", "connection http://s.example/1"}));

    player.state = wmppsPlaying;
    player.online = true;
    EXPECT_EQ(tick(), stationLines());
    EXPECT_EQ(output.events, events({"state Playing", "connection http://s.example/1",
                                     "nowPlaying Radio One", "tooltip Radio One"}));

    // The state stays Playing, so neither the state nor the connection text is repeated; the new
    // title alone brings the three events. The station's name before it gave no balloon.
    playing(QStringLiteral("Artist"), QStringLiteral("Song"));
    EXPECT_EQ(tick(), "\r\n" + centred("Artist") + "\r\n" + centred("Song"));
    EXPECT_EQ(output.events,
              events({"nowPlaying Artist - Song", "tooltip Radio One \u2014 Artist - Song",
                      "balloon Artist\nSong|Now playing:|0|10"}));

    // The player repeats its titles in every tick: nothing is published again.
    EXPECT_EQ(tick(), QByteArray());
    EXPECT_TRUE(output.events.isEmpty());
}

TEST_F(StatusPollerTest, ReadsTheItemOnlyWhilePlayingOnline) {
    playing(QStringLiteral("Artist"), QStringLiteral("Song"));
    player.online = false;
    tick();
    // The exact list also pins the order and that each property is read once per tick. Offline,
    // the item is still fetched but no titles are asked of it.
    EXPECT_EQ(player.reads(), QStringList({QStringLiteral("playState"), QStringLiteral("isOnline"),
                                           QStringLiteral("currentMedia")}));
    // The read log adds up over ticks, so the second list would otherwise begin with the first.
    player.clearLog();

    player.online = true;
    tick();
    EXPECT_EQ(player.reads(),
              QStringList({QStringLiteral("playState"), QStringLiteral("isOnline"),
                           QStringLiteral("currentMedia"), QStringLiteral("getItemInfo Artist"),
                           QStringLiteral("getItemInfo Title")}));
}

TEST_F(StatusPollerTest, NoMediaItemGivesEmptyTitles) {
    playing(QStringLiteral("Artist"), QStringLiteral("Song"));
    // The fake still holds Artist and Song, but without an item they cannot be reached, and the
    // station's name stands in for the title.
    player.hasMedia = false;
    EXPECT_EQ(tick(), stationLines());
    EXPECT_EQ(output.events, events({"state Playing", "connection http://s.example/1",
                                     "nowPlaying Radio One", "tooltip Radio One"}));
}

TEST_F(StatusPollerTest, SwitchingStreamsShowsBufferingAndTheStationName) {
    options.showBalloons = true;
    tuning.name = QStringLiteral("A station with a long name");
    playing(QStringLiteral("Artist"), QStringLiteral("Song"));
    tick();

    // A new connection: no pause of the stream that played.
    ++tuning.connection;
    // Coming from a stream with titles, Transitioning does write to the display, unlike the same
    // state entered from a stop.
    player.state = wmppsTransitioning;
    // Neither line is centred, and the name is cut to 19 characters. The emptied titles show in
    // the window as the bare " - " between artist and title.
    EXPECT_EQ(tick(), "\r\nBuffering... \r\nA station with a lo");
    EXPECT_EQ(output.events,
              events({"state Buffering...", "connection http://s.example/1", "nowPlaying  - "}));
}

TEST_F(StatusPollerTest, StoppingAfterTitlesShowsTheStoppedBalloon) {
    options.showBalloons = true;
    options.extendedStop = true;
    playing(QStringLiteral("Artist"), QStringLiteral("Song"));
    tick();

    player.state = wmppsStopped;
    player.online = false;
    // An empty server gives the text "Not connected"; the other stop tests keep the address and
    // see it published.
    tuning.server.clear();
    EXPECT_EQ(tick(), stopBlock("Radio STOPPED") + "\r" + centred(kClock));
    EXPECT_EQ(output.events, events({"state Stopped", "connection Not connected", "nowPlaying  - ",
                                     "balloon Stopped|Orvanta is stopped.|0|10"}));
}

// The stop balloon depends on titles having been shown. This stream sent none, so the texts change
// but no balloon comes, although balloons are on.
TEST_F(StatusPollerTest, StoppingWithoutTitlesShowsNoBalloon) {
    options.showBalloons = true;
    player.state = wmppsPlaying;
    tick();

    player.state = wmppsStopped;
    tick();
    EXPECT_EQ(output.events,
              events({"state Stopped", "connection http://s.example/1", "nowPlaying  - "}));
}

// A drop that is being retried: the texts and the display follow the states,
// but only a new title brings a balloon back.
TEST_F(StatusPollerTest, ARetriedDropGivesNoStopBalloonAndNoRepeatedTitle) {
    options.showBalloons = true;
    playing(QStringLiteral("Artist"), QStringLiteral("Song"));
    tick();

    // Tells the poller that the coming Ready state belongs to a retry, which suppresses the
    // balloon a real stop would bring.
    tuning.dropped = true;
    player.state = wmppsReady;
    player.online = false;
    tick();
    EXPECT_EQ(output.events,
              events({"state Stopped", "connection http://s.example/1", "nowPlaying  - "}));

    playing(QStringLiteral("Artist"), QStringLiteral("Song"));
    tick();
    // The window's title line comes back because the drop had emptied it, but the tooltip and the
    // balloon wait for a title that differs from the last one.
    EXPECT_EQ(output.events, events({"state Playing", "connection http://s.example/1",
                                     "nowPlaying Artist - Song"}));

    player.title = QStringLiteral("Next");
    tick();
    EXPECT_EQ(output.events,
              events({"nowPlaying Artist - Next", "tooltip Radio One \u2014 Artist - Next",
                      "balloon Artist\nNext|Now playing:|0|10"}));
}

TEST_F(StatusPollerTest, GoingOfflineInPlayingEmptiesTheTitles) {
    options.showBalloons = true;
    playing(QStringLiteral("Artist"), QStringLiteral("Song"));
    tick();

    // The play state does not change, so no state or connection text comes; going offline empties
    // the titles, and the display falls back to the station's name.
    player.online = false;
    EXPECT_EQ(tick(), stationLines());
    EXPECT_EQ(output.events, events({"nowPlaying Radio One", "tooltip Radio One",
                                     "balloon \n|Now playing:|0|10"}));
}

// Many streams send artist and title in one text. It is split at " - " just when the artist is
// empty: with "Band" given, "Artist - Song" stays whole as the title. Without a dash the whole
// text is the title and the artist stays empty.
TEST_F(StatusPollerTest, TitleIsSplitOnlyWithoutAnArtist) {
    playing(QString(), QStringLiteral("Artist - Song"));
    EXPECT_EQ(tick(), "\r\n" + centred("Artist") + "\r\n" + centred("Song"));

    playing(QStringLiteral("Band"), QStringLiteral("Artist - Song"));
    EXPECT_EQ(tick(), "\r\n" + centred("Band") + "\r\n" + centred("Artist - Song"));
    EXPECT_EQ(output.events, events({"nowPlaying Band - Artist - Song",
                                     "tooltip Radio One \u2014 Band - Artist - Song"}));

    playing(QString(), QStringLiteral("No dash here"));
    tick();
    EXPECT_EQ(output.events.front(), QStringLiteral("nowPlaying  - No dash here"));
}

TEST_F(StatusPollerTest, OnlyTitlesOfTwentyOrMoreScroll) {
    playing(QStringLiteral("A"), QStringLiteral("1234567890123456789"));
    tick();
    EXPECT_EQ(tick(), QByteArray());

    playing(QStringLiteral("A"), QStringLiteral("12345678901234567890"));
    // The display shows 19 characters, so a title of 20 is the first that does not fit. Its line
    // comes twice in this tick, once from the title change and once as the scroller's first
    // position, with the same 19 characters.
    EXPECT_EQ(tick(), "\r\n" + centred("A") + "\r\n" + centred("12345678901234567890") + "\r" +
                          "1234567890123456789");
    // The line stays until it moves.
    EXPECT_EQ(tick(), QByteArray());
}

TEST_F(StatusPollerTest, ScrollerFollowsTheWorkedExample) {
    const QByteArray title = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    playing(QStringLiteral("A"), QString::fromLatin1(title));
    std::vector<QByteArray> lines;  // the line written at each counter value, or none
    // The line moves one character every 7 ticks. 26 letters and the 5 characters of " >>> " make
    // 31 positions, so a cycle is 31 * 7 = 217 ticks, and 223 is the last tick on the first
    // position of the second cycle.
    for (int counter = 0; counter <= 223; ++counter) {
        const QByteArray bytes = tick();
        if (!bytes.isEmpty()) {
            ASSERT_TRUE(bytes.size() >= 20) << counter;
            // A scroller line is a CR and 19 characters, so the CR is the twentieth byte from the
            // end. The first tick has the title change in front of it, which is why the check
            // counts from the back.
            ASSERT_EQ(bytes.at(bytes.size() - 20), '\r') << counter;
        }
        lines.push_back(bytes.right(19));
        if (counter == 217) {
            // At 217 the counter starts again at 0, shows that position and moves on to 1, all in
            // the same tick.
            EXPECT_EQ(poller.scrollTick(), 1);
        }
    }
    // The start of each range divided by 7 is the position of its first character: 84 / 7 = 12 is
    // M, and 182 / 7 = 26 is the blank that opens " >>> ".
    const struct {
        int first;
        int last;
        QByteArray line;
    } expected[] = {
        {0, 6, "ABCDEFGHIJKLMNOPQRS"},     {7, 13, "BCDEFGHIJKLMNOPQRST"},
        {49, 55, "HIJKLMNOPQRSTUVWXYZ"},   {56, 62, "IJKLMNOPQRSTUVWXYZ "},
        {84, 90, "MNOPQRSTUVWXYZ >>> "},   {91, 97, "NOPQRSTUVWXYZ >>> A"},
        {182, 188, " >>> ABCDEFGHIJKLMN"}, {210, 216, " ABCDEFGHIJKLMNOPQR"},
        {217, 223, "ABCDEFGHIJKLMNOPQRS"},  // 217 restarts; 218 to 223 are counters 1 to 6
    };
    // Each line is written once, when the scroller reaches it.
    for (const auto& range : expected) {
        EXPECT_EQ(lines.at(range.first), range.line) << "counter " << range.first;
        for (int counter = range.first + 1; counter <= range.last; ++counter) {
            EXPECT_EQ(lines.at(counter), QByteArray()) << "counter " << counter;
        }
    }
}

// A scroll step is one write where the port takes it.
TEST_F(StatusPollerTest, AScrollStepIsOneWrite) {
    // More than the 20 bytes of a scroll step, so the port can take the step whole.
    device.takeAtOnce = 64;
    playing(QStringLiteral("A"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    for (int i = 0; i < 7; ++i) {
        tick();
    }
    // The seven ticks above used counters 0 to 6 and wrote the title's first lines. Counting from
    // here leaves just the step to position 1.
    device.bulkCalls = 0;
    device.writeCalls = 0;
    EXPECT_EQ(tick(), "\rBCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(device.bulkCalls, 1);
    EXPECT_EQ(device.writeCalls, 0);
}

TEST_F(StatusPollerTest, ScrollCounterRunsOnAcrossTitlesAndStops) {
    playing(QStringLiteral("A"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    for (int i = 0; i < 70; ++i) {
        tick();
    }
    ASSERT_EQ(poller.scrollTick(), 70);

    // A stop leaves the counter where it was.
    player.state = wmppsStopped;
    player.online = false;
    tick();
    tick();
    EXPECT_EQ(poller.scrollTick(), 70);

    // A new long title continues at position 10, inside its own cycle.
    playing(QStringLiteral("A"), QStringLiteral("abcdefghijklmnopqrstuvwxyz0123"));
    // 70 / 7 is position 10, the letter k. The title has 30 characters, so its cycle is (30 + 5) *
    // 7 = 245 ticks and 70 lies inside it.
    EXPECT_TRUE(tick().endsWith("\rklmnopqrstuvwxyz012"));
    EXPECT_EQ(poller.scrollTick(), 71);

    // At counter 175 (position 25) a title of 20 characters is past the end
    // of its cycle and starts again at position 0.
    for (int i = 0; i < 104; ++i) {
        tick();
    }
    ASSERT_EQ(poller.scrollTick(), 175);
    playing(QStringLiteral("A"), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    // A title of 20 characters has 25 positions, 0 to 24, so its counters end at 174 and 175
    // restarts it.
    EXPECT_TRUE(tick().endsWith("\rABCDEFGHIJKLMNOPQRS"));
    EXPECT_EQ(poller.scrollTick(), 1);
}

// The scroller counts the display's cells: two Han characters of a title
// take nine, so a title of nine characters scrolls.
TEST_F(StatusPollerTest, ATitleScrollsByItsDisplayCells) {
    // The title is written out as "dong jing shi bian dong jing", 28 cells, well past the 19 that
    // fit. Measured by its own few characters it would stand still and be cut.
    playing(QStringLiteral("A"), QStringLiteral("\u6771\u4EAC\u4E8B\u5909 \u6771\u4EAC"));
    EXPECT_EQ(tick(), "\r\n" + centred("A") + "\r\n" + centred("dong jing shi bian d") +
                          "\rdong jing shi bian ");
    for (int i = 0; i < 7; ++i) {
        tick();
    }
    // The first tick used counter 0 and the loop 1 to 7, so these two are 8 and 9 and fall between
    // steps. The 25 ticks after them end at 34, and the next one is 35.
    EXPECT_EQ(tick(), QByteArray());
    EXPECT_EQ(tick(), QByteArray());
    // Position 5 of "dong jing shi bian dong jing", at counter 35.
    for (int i = 0; i < 4 * 7 - 3; ++i) {
        tick();
    }
    EXPECT_EQ(tick(), "\rjing shi bian dong ");
}

// A stream without titles: the station's name takes the title's line, and a
// long one scrolls like a title; the history hears nothing.
TEST_F(StatusPollerTest, ALongStationNameScrollsWhileNoTitlesCome) {
    tuning.name = QStringLiteral("A station with a long name");
    playing(QString(), QString());
    // The name's line is followed at once by the scroller's first position, just as for a title of
    // 20 or more characters.
    EXPECT_EQ(tick(), stationLines("A station with a long name") + "\rA station with a lo");
    EXPECT_EQ(output.events.at(2), QStringLiteral("nowPlaying A station with a long name"));
    for (int i = 0; i < 7; ++i) {
        tick();
    }
    // The bytes of the loop's last tick, at counter 7, are still in the device, because tick()
    // clears them when it starts.
    EXPECT_EQ(device.bytes, "\r station with a lon");
    // Covers all eight ticks so far: a station's name on the title line must not reach the history
    // as a title.
    EXPECT_TRUE(output.heard.isEmpty());

    // The first title replaces the name.
    playing(QStringLiteral("Artist"), QStringLiteral("Song"));
    EXPECT_EQ(tick(), "\r\n" + centred("Artist") + "\r\n" + centred("Song"));
}

// Controls from the stream are blanks before anything shows them.
TEST_F(StatusPollerTest, ControlCharactersInTitlesArriveAsBlanks) {
    // The raw text has no " - ", since a CR follows its dash. The split into artist and title
    // works just because the controls are blanks by then. Of the escape sequence the ESC goes and
    // its printable "[2J" stays.
    playing(QString(), QStringLiteral("Art\x1b[2Jist -\r\nSo\u2028ng\a"));
    EXPECT_EQ(tick(), "\r\n" + centred("Art [2Jist") + "\r\n" + centred("So ng "));
    EXPECT_TRUE(output.events.contains(QStringLiteral("nowPlaying Art [2Jist - So ng ")))
        << output.events.join(u'|').toStdString();
    EXPECT_EQ(output.heard, QStringList{QStringLiteral("title Radio One|Art [2Jist|So ng ")});
    EXPECT_EQ(poller.lastTitle(), QStringLiteral("So ng "));
}

// A pause of the connection that plays (a chained stream's song change, a
// slow server) keeps the title and writes no stop block for up to 2 s.
struct PauseCase {
    const char* name;
    int state;
    int ticks;
    bool newConnection;
    bool shown;  // the pause reached the window and the display
};

// The hold lasts kBoundaryHoldTicks ticks: a pause of exactly that length stays hidden and one
// tick more shows it. A new connection gets no hold and shows in its first tick.
const PauseCase kPauseCases[] = {
    {"ShortBuffering", wmppsBuffering, StatusPoller::kBoundaryHoldTicks, false, false},
    {"ShortTransition", wmppsTransitioning, StatusPoller::kBoundaryHoldTicks, false, false},
    {"LongBuffering", wmppsBuffering, StatusPoller::kBoundaryHoldTicks + 1, false, true},
    {"NewConnection", wmppsBuffering, 1, true, true},
};

class PauseTest : public StatusPollerTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseTest, APauseOfThePlayingConnectionWaitsBeforeItShows) {
    const PauseCase& c = GetParam();
    // Puts a text into the stop block, so that the check below can find it among the bytes.
    options.extendedStop = true;
    playing(QStringLiteral("Artist"), QStringLiteral("Song"));
    tick();
    tuning.connection += c.newConnection ? 1 : 0;
    player.state = c.state;
    player.online = false;
    QByteArray bytes;
    // Each tick() drops the events of the one before, so they are gathered here over the whole
    // pause.
    QStringList seen;
    for (int i = 0; i < c.ticks; ++i) {
        bytes += tick();
        seen += output.events;
    }
    // Transitioning writes no stop block, whether it is held or not, so the text is expected for
    // Buffering alone.
    EXPECT_EQ(bytes.contains("Radio STOPPED"), c.shown && c.state == wmppsBuffering);
    EXPECT_EQ(seen.contains(QStringLiteral("state Buffering...")), c.shown)
        << seen.join(u'|').toStdString();

    // Back to playing: a pause that was not shown leaves nothing to repair.
    playing(QStringLiteral("Artist"), QStringLiteral("Song"));
    bytes = tick();
    // After a hidden pause the title still stands on the display and nothing is written; after a
    // shown one its lines have to be sent again.
    EXPECT_EQ(bytes.isEmpty(), !c.shown);
}

INSTANTIATE_TEST_SUITE_P(Pauses, PauseTest, ::testing::ValuesIn(kPauseCases), CaseName{});

// The tuner's retry and give-up texts replace the state text, once a second
// while a retry waits; the connection text names the server to be retried.
TEST_F(StatusPollerTest, RetryCountdownAndGiveUpReplaceTheStateText) {
    playing(QStringLiteral("Artist"), QStringLiteral("Song"));
    tick();
    player.state = wmppsReady;
    player.online = false;
    tuning.tunerStatus = TunerStatus::retrying(2, 1, 3, QStringLiteral("http://s.example/2"));
    tick();
    // The first two events are compared, because leaving the titles brings others after them.
    EXPECT_EQ(output.events.mid(0, 2),
              events({"state Retry in 2 s (1/3)", "connection http://s.example/2"}));
    // An unchanged countdown publishes nothing, even though the tuner reports it again in each
    // tick.
    EXPECT_TRUE(tick().size() <= 1);  // the clock's CR
    EXPECT_TRUE(output.events.isEmpty());

    // One second less is enough of a change to send both texts again, without any change of the
    // play state.
    tuning.tunerStatus.secondsToRetry = 1;
    tick();
    EXPECT_EQ(output.events, events({"state Retry in 1 s (1/3)", "connection http://s.example/2"}));

    // Giving up ends the naming of the retried server: the connection text returns to the tuner's
    // current one, and the tooltip loses the last title.
    tuning.tunerStatus = TunerStatus::of(TunerStatus::Kind::GaveUp);
    tick();
    EXPECT_EQ(output.events, events({"state No server could be played",
                                     "connection http://s.example/1", "tooltip Stopped"}));

    tuning.tunerStatus = TunerStatus::of(TunerStatus::Kind::Idle);
    player.state = wmppsStopped;
    tick();
    EXPECT_EQ(output.events.front(), QStringLiteral("state Stopped"));
}

// The poller reads all it needs from the player before it writes or remembers anything. An
// exception in between therefore loses nothing, and the next tick still sees the change to Playing
// and sends the full set of texts.
TEST_F(StatusPollerTest, PlayerFailureLeavesTheTickToBeRepeated) {
    playing(QStringLiteral("Artist"), QStringLiteral("Song"));
    player.fail.getItemInfo = true;

    EXPECT_THROW(tick(), PlayerError);
    // tick() emptied both records before it threw, so these checks speak of the failed tick alone.
    EXPECT_EQ(device.bytes, QByteArray());
    EXPECT_TRUE(output.events.isEmpty());
    EXPECT_EQ(poller.lastState(), wmppsStopped);

    player.fail.getItemInfo = false;
    EXPECT_EQ(tick(), "\r\n" + centred("Artist") + "\r\n" + centred("Song"));
    EXPECT_EQ(output.events,
              events({"state Playing", "connection http://s.example/1", "nowPlaying Artist - Song",
                      "tooltip Radio One \u2014 Artist - Song"}));
}

// The poller keeps its record of what was sent even when the port takes nothing. After reopening
// there is just the clock's CR, and the time itself appears with its next change.
TEST_F(StatusPollerTest, ClosedDisplayStillKeepsTheRules) {
    serial.Close();
    player.state = wmppsStopped;
    EXPECT_EQ(tick(), QByteArray());
    ASSERT_TRUE(serial.Open(QStringLiteral("fake"), QStringLiteral("9600"), QStringLiteral("8"),
                            QStringLiteral("1"), QStringLiteral("n")));
    // The clock counts as sent while the link was closed.
    EXPECT_EQ(tick(), "\r");
}

// The wait for the network shows in the connection text as it starts and
// ends, within a state or on entering one, and nothing else is republished.
TEST_F(StatusPollerTest, TheConnectionTextSaysWhenItWaitsForTheNetwork) {
    player.state = wmppsReady;
    tick();
    // dropped stays true to the end of the test, which shows that the connection text follows
    // waiting and not the retry.
    tuning.dropped = true;
    tuning.waiting = true;
    tick();
    EXPECT_EQ(output.events, events({"connection Waiting for the network"}));
    tick();
    EXPECT_TRUE(output.events.isEmpty());
    player.state = wmppsStopped;
    tick();
    // Entering Stopped brings other texts too, so the test looks for this one among them.
    EXPECT_TRUE(output.events.contains(QStringLiteral("connection Waiting for the network")));
    tuning.waiting = false;
    tick();
    EXPECT_EQ(output.events, events({"connection http://s.example/1"}));
}

// Sets up its own objects, because the fixture's poller is tied to the fake player. The zone and
// the open port that SetUp would provide are therefore repeated here.
TEST(StatusPollerWithoutPlayer, ReadsAsUndefinedAndOffline) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    FakeSerialDevice device;
    CSerial serial(device);
    ASSERT_TRUE(serial.Open(QStringLiteral("fake"), QStringLiteral("9600"), QStringLiteral("8"),
                            QStringLiteral("1"), QStringLiteral("n")));
    FakeTimeSource clock;
    FakeStatusOutput output;
    NullMediaPlayer player;
    const FakeTuning tuning{QString(), QString()};
    const PollerOptions options;
    StatusPoller poller(player, tuning, options, serial, clock, output);

    poller.poll();

    // Undefined differs from the stopped state a new poller assumes, so this tick counts as
    // entering it: a stop block and the clock, no state text, and "Not connected" for the empty
    // server.
    EXPECT_EQ(poller.lastState(), wmppsUndefined);
    EXPECT_EQ(output.events, events({"connection Not connected"}));
    EXPECT_EQ(device.bytes, stopBlock() + "\r" + centred(kClock));
}

}  // namespace

// What the history is told over a sequence of ticks: each title change while
// playing, the player's failure reason on failing, nothing for a stream
// without titles or for a reconnection's empty titles.
struct HeardStep {
    // What the player reports in one tick, and the lines the history must get from it; an empty
    // heard means that nothing may be told.
    int state;
    bool online;
    const char* artist;
    const char* title;
    const char* error;
    std::vector<const char*> heard;
};

struct HeardCase {
    const char* name;
    std::vector<HeardStep> steps;
};

class HistoryFeedTest : public StatusPollerTest, public ::testing::WithParamInterface<HeardCase> {};

// All steps of a case run through the same poller, so each is judged against what the steps before
// it left behind.
TEST_P(HistoryFeedTest, TellsTheHistoryWhatTheStreamSent) {
    for (const HeardStep& step : GetParam().steps) {
        player.state = step.state;
        player.online = step.online;
        player.artist = QString::fromUtf8(step.artist);
        player.title = QString::fromUtf8(step.title);
        player.error = QString::fromUtf8(step.error);
        // Needed here because tick() leaves this list alone; without it a step would also see the
        // lines of earlier ones.
        output.heard.clear();
        tick();
        QStringList expected;
        for (const char* line : step.heard) {
            expected.append(QString::fromUtf8(line));
        }
        EXPECT_EQ(output.heard, expected) << "state " << step.state;
    }
}

// A title is told when it changes while playing, and a failure once, on entering Ready with a
// reason. After that failure the same title is told again, since the break had emptied it. Stopped
// ignores an error text the player still holds, and titles seen while buffering wait until playing
// starts.
INSTANTIATE_TEST_SUITE_P(
    Sequences, HistoryFeedTest,
    ::testing::Values(
        HeardCase{"TitleChanges",
                  {{wmppsPlaying, true, "A", "One", "", {"title Radio One|A|One"}},
                   {wmppsPlaying, true, "A", "One", "", {}},
                   {wmppsPlaying, true, "B", "Two", "", {"title Radio One|B|Two"}}}},
        HeardCase{"TitleSplitFromArtist",
                  {{wmppsPlaying, true, "", "A - One", "", {"title Radio One|A|One"}}}},
        HeardCase{"StreamWithoutTitles",
                  {{wmppsPlaying, true, "", "", "", {}}, {wmppsPlaying, true, "", "", "", {}}}},
        HeardCase{"NotWhileBuffering",
                  {{wmppsBuffering, true, "A", "One", "", {}},
                   {wmppsPlaying, true, "A", "One", "", {"title Radio One|A|One"}}}},
        HeardCase{"FailureWithReason",
                  {{wmppsPlaying, true, "A", "One", "", {"title Radio One|A|One"}},
                   {wmppsReady,
                    false,
                    "",
                    "",
                    "Connection refused",
                    {"failed Radio One|Connection refused"}},
                   {wmppsReady, false, "", "", "Connection refused", {}},
                   {wmppsPlaying, true, "A", "One", "", {"title Radio One|A|One"}}}},
        HeardCase{"FailureWithoutReason", {{wmppsReady, false, "", "", "", {}}}},
        HeardCase{"StopIsNoFailure", {{wmppsStopped, false, "", "", "stale", {}}}}),
    CaseName());
