/*
 * Checks what the window restores from its stations and settings files at start and what it writes
 * back when it changes stations or quits. A test usually puts the files in place, calls init, acts
 * through commands, keys or check boxes, and then compares file bytes, boxes, download requests
 * and the player's address. The settings are lines in a fixed order: selected row, playing or
 * stopped, balloons, start minimized, extended stop, date with time. Files must exist before init,
 * since the window reads them while it starts. Restart tests keep one fixture and replace only its
 * window, so the files carry the state across.
 */
#include "support/CaseName.h"
#include "support/FileSizeLimit.h"
#include "support/StationHelpers.h"
#include "support/WindowFixture.h"
#include "ui/Resources.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// The Latin, Cyrillic and Japanese names make every comparison of a loaded list with this one a
// check of the text encoding too. Tests refer to the stations by row, 0 to 2.
const Stations kThree = {
    {QStringLiteral("Alpha"), QStringLiteral("http://127.0.0.1:9/alpha.pls")},
    {QString::fromUtf8("\u0420\u0430\u0434\u0438\u043e \u041c\u0430\u044f\u043a"),
     QStringLiteral("http://127.0.0.1:9/mayak.pls")},
    {QString::fromUtf8("\u6771\u4eac\u30e9\u30b8\u30aa"),
     QStringLiteral("http://127.0.0.1:9/tokyo.pls")},
};

using N = COrvantaDlg::Notification;

// Braced values depend on this field order: {false, true, false, true} means start minimized and
// date with time. The defaulted comparison lets one expectation cover all the options.
struct Flags {
    bool showBalloons, startMinimized, extendedStop, dateWithTime;
    bool operator==(const Flags&) const = default;
};

Flags flagsOf(const COrvantaDlg& w) {
    return {w.options().showBalloons, w.startMinimized(), w.options().extendedStop,
            w.options().dateWithTime};
}

// Reads the same options as flagsOf, but from the check boxes, so a test can tell an option that
// was loaded from one that is also shown.
Flags boxesOf(const COrvantaDlg& w) {
    return {checkBox(w, res::IDC_SHOWBALOONS)->isChecked(),
            checkBox(w, res::IDC_STARTMINIMIZED)->isChecked(),
            checkBox(w, res::IDC_EXTENDEDSTOP)->isChecked(),
            checkBox(w, res::IDC_DATEWITHTIME)->isChecked()};
}

class StationSettingsTest : public ::testing::Test {
protected:
    // Only the playlists are prepared here. Each test calls init itself, because it must first
    // decide which files the window will find.
    void SetUp() override { servePlaylists(f.downloader, kThree); }

    // Quits as the user does with Ctrl+Q, then starts a new window on the same files.
    COrvantaDlg& quitWithKeyAndRestart() {
        // The key goes to the address field, so the shortcut has to work even while a text field
        // receives the typing.
        QTest::keyClick(addressEdit(*f.window), Qt::Key_Q, Qt::ControlModifier);
        EXPECT_FALSE(f.window->isRunning());
        // Destroys the first window before a second one opens the same files; references to the
        // first must not be used after this.
        f.window.reset();
        // Requests, boxes and the player's state are wiped so that whatever a test reads
        // afterwards was caused by the second start alone.
        f.downloader.requests.clear();
        f.modal.boxes.clear();
        f.player.state = wmppsUndefined;
        f.player.url.clear();
        return f.init();
    }

    WindowFixture f;
};

TEST_F(StationSettingsTest, BothFilesMissingShowTwoBoxesInOrderAndCreateNothing) {
    const COrvantaDlg& window = f.init();
    ASSERT_EQ(f.modal.boxes.size(), 2u);
    EXPECT_EQ(f.modal.boxes[0].text,
              QStringLiteral("File with stations not found.\nWill be created."));
    EXPECT_EQ(f.modal.boxes[0].caption, QStringLiteral("Warning"));
    EXPECT_EQ(f.modal.boxes[0].style, 0x40u);
    EXPECT_EQ(f.modal.boxes[1].text, QStringLiteral("Settings.settings file not found.\n"));
    EXPECT_EQ(f.modal.boxes[1].caption, QStringLiteral("Warning!"));
    EXPECT_EQ(f.modal.boxes[1].style, 0x30u);
    EXPECT_TRUE(window.stations().stations().empty());
    // A selection of -1 means that no row is selected, which is the only possible result with an
    // empty list.
    EXPECT_EQ(stationsList(window).GetCurSel(), -1);
    EXPECT_EQ(flagsOf(window), (Flags{false, false, false, false}));
    // The first box promises a file, but starting alone must not write one; a stations file
    // appears once a station is added.
    EXPECT_FALSE(QFile::exists(kStationsFileName));
    EXPECT_FALSE(QFile::exists(kSettingsFileName));
}

TEST_F(StationSettingsTest, StationsWithoutSettingsSelectTheFirstAndStartNothing) {
    writeStationsFile(kThree);
    const COrvantaDlg& window = f.init();
    ASSERT_EQ(f.modal.boxes.size(), 1u);
    // The exclamation mark tells this box from the one for missing stations, whose caption is
    // plain \"Warning\", so the remaining box is the one about settings.
    EXPECT_EQ(f.modal.boxes[0].caption, QStringLiteral("Warning!"));
    EXPECT_EQ(window.stations().stations(), kThree);
    EXPECT_EQ(stationsList(window).GetCurSel(), 0);
    EXPECT_TRUE(f.downloader.requests.isEmpty());
}

TEST_F(StationSettingsTest, AnEmptyStationsFileGivesNoBox) {
    // A file of zero bytes is a valid empty list, unlike a missing file. The settings are written
    // too, so that their own warning cannot appear.
    saveFileAtomically(kStationsFileName, QByteArray());
    saveFileAtomically(kSettingsFileName, encodeSettings({}));
    const COrvantaDlg& window = f.init();
    EXPECT_TRUE(f.modal.boxes.empty());
    EXPECT_TRUE(window.stations().stations().empty());
}

// One settings file and what the window must make of it. The count says how many leading entries
// of kThree are saved, and started holds the row whose playlist must be requested, or nothing when
// no station may start.
struct LoadCase {
    const char* name;
    QByteArray settings;
    std::size_t stations;
    int selected;
    std::optional<int> started;
    Flags flags;
};

class SettingsLoad : public StationSettingsTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsLoad, RestoresSelectionPlayAndOptions) {
    const LoadCase& c = GetParam();
    writeStationsFile(Stations(kThree.begin(), kThree.begin() + c.stations));
    saveFileAtomically(kSettingsFileName, c.settings);
    const COrvantaDlg& window = f.init();
    EXPECT_TRUE(f.modal.boxes.empty());
    EXPECT_EQ(stationsList(window).GetCurSel(), c.selected);
    if (c.started) {
        // Playing takes two steps, both checked: the station's address is requested from the
        // downloader, then the stream named in that playlist is handed to the player.
        EXPECT_EQ(f.downloader.requests, QStringList{kThree[*c.started].address});
        EXPECT_EQ(f.player.url, streamOf(kThree[*c.started]));
    } else {
        EXPECT_TRUE(f.downloader.requests.isEmpty());
    }
    EXPECT_EQ(flagsOf(window), c.flags);
    // Comparing the boxes as well catches an option that takes effect but is shown wrongly in the
    // window.
    EXPECT_EQ(boxesOf(window), c.flags);
}

const Flags kOff{false, false, false, false};

// Row -1 is kept as no selection and starts nothing, even with Playing. Other numbers outside the
// list fall back to row 0 and still play: with three stations, both -5 and 7 select and start row
// 0. Letters give row 0 as well. Words must match exactly, so \"playing\" and \"Playing \" start
// nothing, and a missing line leaves its option off. In the last case \"showbaloons\" and
// \"Extended\" fail to match while the fourth and sixth lines do, giving {false, true, false,
// true}.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsLoad,
    ::testing::Values(
        LoadCase{"ThirdPlayingAllOn",
                 QByteArray("2\r\nPlaying\r\nShowBaloons\r\nStart Minimized\r\nExtended "
                            "Stop\r\nDate With Time\r\n"),
                 3,
                 2,
                 2,
                 {true, true, true, true}},
        LoadCase{
            "SecondStopped", QByteArray("1\r\nStopped\r\n\r\nStart Normally\r\n"), 3, 1, {}, kOff},
        LoadCase{"MinusOneSelectsNothingAndStartsNothing",
                 QByteArray("-1\r\nPlaying\r\n"),
                 3,
                 -1,
                 {},
                 kOff},
        LoadCase{"BelowMinusOneKeepsTheFirst", QByteArray("-5\r\nPlaying\r\n"), 3, 0, 0, kOff},
        LoadCase{"PastTheEndKeepsTheFirst", QByteArray("7\r\nPlaying\r\n"), 3, 0, 0, kOff},
        LoadCase{"LettersSelectTheFirst", QByteArray("abc\r\n"), 3, 0, {}, kOff},
        LoadCase{"OtherCaseStartsNothing", QByteArray("1\r\nplaying\r\n"), 3, 1, {}, kOff},
        LoadCase{"TrailingSpaceStartsNothing", QByteArray("1\r\nPlaying \r\n"), 3, 1, {}, kOff},
        LoadCase{"EmptyFile", QByteArray(), 3, 0, {}, kOff},
        LoadCase{"PlayingWithoutStations", QByteArray("0\r\nPlaying\r\n"), 0, -1, {}, kOff},
        LoadCase{"OnlyExactWordsAreTrue",
                 QByteArray("0\r\nStopped\r\nshowbaloons\r\nStart Minimized\r\nExtended\r\nDate "
                            "With Time\r\n"),
                 3,
                 0,
                 {},
                 {false, true, false, true}}),
    CaseName());

TEST_F(StationSettingsTest, OptionBoxesSetTheirFlagsAndOnlyClearingDateSendsSpaces) {
    writeStationsFile(kThree);
    saveFileAtomically(kSettingsFileName, encodeSettings({}));
    COrvantaDlg& window = f.init();
    // With the device closed, the byte comparisons below could hold without showing anything about
    // the check box.
    ASSERT_TRUE(f.serialDevice.isOpen);

    checkBox(window, res::IDC_SHOWBALOONS)->click();
    checkBox(window, res::IDC_STARTMINIMIZED)->click();
    checkBox(window, res::IDC_EXTENDEDSTOP)->click();
    // Taken just before the tick, so that bytes sent earlier do not count; ticking the box must
    // add none of its own.
    const QByteArray beforeTick = f.serialDevice.bytes;
    checkBox(window, res::IDC_DATEWITHTIME)->click();
    EXPECT_EQ(flagsOf(window), (Flags{true, true, true, true}));
    EXPECT_EQ(f.serialDevice.bytes, beforeTick);

    const QByteArray beforeClear = f.serialDevice.bytes;
    checkBox(window, res::IDC_DATEWITHTIME)->click();
    EXPECT_FALSE(window.options().dateWithTime);
    // Clearing the box must send exactly 19 spaces after what was already there, no more and no
    // fewer.
    EXPECT_EQ(f.serialDevice.bytes, beforeClear + QByteArray(19, ' '));

    checkBox(window, res::IDC_EXTENDEDSTOP)->click();
    EXPECT_EQ(flagsOf(window), (Flags{true, true, false, false}));
    // The options reach the file only at quit.
    EXPECT_EQ(fileBytes(kSettingsFileName), encodeSettings({}));
}

TEST_F(StationSettingsTest, QuitWritesTheSixLines) {
    struct Case {
        int state;
        int selected;
        bool optionsOn;
        QByteArray bytes;
    };
    // Only the playing state is saved as Playing; buffering counts as Stopped. The row is saved as
    // it stands, so -1 goes to the file even beside Playing. An option that is off has its own
    // words, except balloons, which leave an empty line.
    const Case cases[] = {
        {wmppsStopped, 0, false,
         QByteArray("0\r\nStopped\r\n\r\nStart Normally\r\nNot Extended Stop\r\nTime Only\r\n")},
        {wmppsPlaying, 2, true,
         QByteArray("2\r\nPlaying\r\nShowBaloons\r\nStart Minimized\r\nExtended Stop\r\nDate With "
                    "Time\r\n")},
        {wmppsBuffering, 1, false,
         QByteArray("1\r\nStopped\r\n\r\nStart Normally\r\nNot Extended Stop\r\nTime Only\r\n")},
        {wmppsPlaying, -1, false,
         QByteArray("-1\r\nPlaying\r\n\r\nStart Normally\r\nNot Extended Stop\r\nTime Only\r\n")},
    };
    for (const Case& c : cases) {
        writeStationsFile(kThree);
        // Without this the window would load the previous round's settings. After the round with
        // all options on, the boxes would start ticked, and a click would clear them instead.
        QFile::remove(kSettingsFileName);
        COrvantaDlg& window = f.init();
        stationsList(window).SetCurSel(c.selected);
        if (c.optionsOn) {
            for (QCheckBox* box :
                 {checkBox(window, res::IDC_SHOWBALOONS), checkBox(window, res::IDC_STARTMINIMIZED),
                  checkBox(window, res::IDC_EXTENDEDSTOP),
                  checkBox(window, res::IDC_DATEWITHTIME)}) {
                box->click();
            }
        }
        // Set after init and right before the quit, since the saved second line reflects the
        // player's state at that moment.
        f.player.state = c.state;
        window.dispatch(N::Command, res::IDOK);
        EXPECT_EQ(fileBytes(kSettingsFileName), c.bytes) << c.state << " " << c.selected;
        // The old window must be gone before the next round builds another on the same fixture.
        f.window.reset();
    }
}

TEST_F(StationSettingsTest, RestartResumesTheSelectedStationPlaying) {
    writeStationsFile(kThree);
    COrvantaDlg& first = f.init();
    stationsList(first).SetCurSel(1);
    // A double click plays the row that is selected, so the selection has to be set first.
    first.dispatch(N::DoubleClick, res::IDC_STATIONSLIST);
    f.player.state = wmppsPlaying;
    checkBox(first, res::IDC_SHOWBALOONS)->click();

    const COrvantaDlg& second = quitWithKeyAndRestart();
    EXPECT_TRUE(f.modal.boxes.empty());
    EXPECT_EQ(second.stations().stations(), kThree);
    EXPECT_EQ(stationsList(second).GetCurSel(), 1);
    // The request list was emptied during the restart, so this single entry shows that the new
    // window resumed the station without a click.
    EXPECT_EQ(f.downloader.requests, QStringList{kThree[1].address});
    EXPECT_EQ(f.player.url, streamOf(kThree[1]));
    EXPECT_EQ(second.tuner().stationName(), kThree[1].name);
    EXPECT_EQ(flagsOf(second), (Flags{true, false, false, false}));
}

// A stream that dropped and is waiting for its reconnection counts as
// playing: the next start resumes it. Quitting cancels the retry.
TEST_F(StationSettingsTest, QuitWhileADropIsRetriedSavesPlaying) {
    writeStationsFile(kThree);
    COrvantaDlg& first = f.init();
    stationsList(first).SetCurSel(1);
    first.dispatch(N::DoubleClick, res::IDC_STATIONSLIST);
    f.player.state = wmppsPlaying;
    // One tick sees the player playing and the next sees it ready, which the tuner takes for a
    // drop. Without the first tick there would be no playing stream to lose.
    f.runTicks(1);
    f.player.state = wmppsReady;
    f.runTicks(1);
    ASSERT_TRUE(first.tuner().retryPending());

    first.dispatch(N::Command, res::IDOK);
    EXPECT_FALSE(first.tuner().retryPending());
    // The player itself is only ready at this point, so the word Playing must come from the
    // pending retry.
    EXPECT_TRUE(fileBytes(kSettingsFileName).startsWith("1\r\nPlaying\r\n"))
        << fileBytes(kSettingsFileName).toStdString();
}

// The order after a move is on disk at once, so the index saved at quit
// names the station the user left selected.
TEST_F(StationSettingsTest, RestartAfterAMoveKeepsTheNewOrder) {
    writeStationsFile(kThree);
    COrvantaDlg& first = f.init();
    stationsList(first).SetCurSel(2);
    // Moving row 2 up gives the order 0, 2, 1, and the selection follows the station to row 1. The
    // double click therefore plays kThree[2], and the saved index 1 still names it after the
    // restart.
    first.dispatch(N::Command, res::IDC_MOVEUP);
    first.dispatch(N::DoubleClick, res::IDC_STATIONSLIST);
    f.player.state = wmppsPlaying;

    const COrvantaDlg& second = quitWithKeyAndRestart();
    EXPECT_EQ(second.stations().stations(), (Stations{kThree[0], kThree[2], kThree[1]}));
    EXPECT_EQ(stationsList(second).GetCurSel(), 1);
    EXPECT_EQ(f.downloader.requests, QStringList{kThree[2].address});
}

TEST_F(StationSettingsTest, ANewStationCreatesTheFileAndSurvivesARestart) {
    COrvantaDlg& first = f.init();
    // The answer is queued before the command is sent, because the command opens the dialog and
    // the answer fills it in and presses OK.
    f.modal.answerNext(editorAnswer([](CEditStationDlg& d) {
        d.m_editName->setText(kThree[2].name);
        d.m_editAddress->setText(kThree[2].address);
        dialogControlAs<QPushButton>(d, res::IDOK)->click();
    }));
    first.dispatch(N::Command, res::IDC_NEWSTATIONBTN);
    // The file must exist before any quit, and it starts with the UTF-8 byte order mark.
    EXPECT_TRUE(fileBytes(kStationsFileName).startsWith("\xEF\xBB\xBF"));

    // New leaves no selection, so the quit stores -1 and the restart starts nothing.
    f.player.state = wmppsPlaying;
    const COrvantaDlg& second = quitWithKeyAndRestart();
    EXPECT_EQ(second.stations().stations(), Stations{kThree[2]});
    EXPECT_EQ(stationsList(second).GetCurSel(), -1);
    EXPECT_TRUE(f.downloader.requests.isEmpty());
}

// The window opens its files in the data directory it is handed, and nothing
// lands in the working directory.
TEST_F(StationSettingsTest, TheFilesAreKeptInTheDataDirectoryHandedIn) {
    const QTemporaryDir data;
    // The directory has to be replaced before init, which opens the files through it.
    f.files = DataFiles(data.path());
    const QDir directory(data.path());
    saveFileAtomically(directory.filePath(kStationsFileName), encodeStations(kThree));
    COrvantaDlg& window = f.init();
    EXPECT_EQ(window.stations().stations(), kThree);
    stationsList(window).SetCurSel(1);
    window.dispatch(N::DoubleClick, res::IDC_STATIONSLIST);
    EXPECT_EQ(f.player.url, streamOf(kThree[1]));
    window.dispatch(N::Command, res::IDOK);
    for (const QString& name : {kStationsFileName, kSettingsFileName, kPlaylistFileName}) {
        EXPECT_TRUE(QFile::exists(directory.filePath(name))) << name.toStdString();
        // The bare name resolves against the working directory, so this fails if a file was
        // written there as well.
        EXPECT_FALSE(QFile::exists(name)) << name.toStdString();
    }
    // The player was never set to playing here, so the selected row 1 is saved as Stopped although
    // its stream was handed over.
    EXPECT_TRUE(fileBytes(directory.filePath(kSettingsFileName)).startsWith("1\r\nStopped\r\n"));
}

// A stray Escape costs nothing: the window hides, and the option changed
// before it is saved when the program is quit from the tray.
TEST_F(StationSettingsTest, EscapeHidesAndTheTraysQuitSavesTheOptions) {
    writeStationsFile(kThree);
    COrvantaDlg& window = f.init();
    checkBox(window, res::IDC_SHOWBALOONS)->click();
    QTest::keyClick(addressEdit(window), Qt::Key_Escape);
    EXPECT_TRUE(window.isRunning());
    EXPECT_TRUE(window.isHidden());
    EXPECT_FALSE(QFile::exists(kSettingsFileName));
    // A posted command runs only when the event loop does, hence the wait that follows.
    window.postCommand(res::ID_QUIT);
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return !window.isRunning(); }));
    EXPECT_EQ(decodeSettings(fileBytes(kSettingsFileName)).showBalloons, true);
}

struct ResumeCase {
    const char* name;
    Stations stations;
    int played;    // the row played, -1 for the typed address
    int selected;  // the selection at quit
    int state;     // the player's at quit
    QByteArray firstLines;
    std::optional<int> resumed;  // the row the next start plays
};

// GoogleTest finds this overload through the type's namespace and prints the case's name in
// failure messages instead of its raw bytes.
void PrintTo(const ResumeCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsResume : public StationSettingsTest,
                       public ::testing::WithParamInterface<ResumeCase> {};

// The next start plays the station that played at quit, wherever the
// selection had moved to since.
TEST_P(SettingsResume, TheFirstLineNamesTheStationPlaying) {
    const ResumeCase& c = GetParam();
    writeStationsFile(c.stations);
    servePlaylists(f.downloader, c.stations);
    const QString typed = QStringLiteral("http://127.0.0.1:9/typed.pls");
    // This address is in no station list, so while it plays there is no row that the settings
    // could name.
    f.downloader.bodies[typed] = "[playlist]\r\nFile1=http://127.0.0.1:9/typed\r\n";
    COrvantaDlg& first = f.init();
    if (c.played >= 0) {
        stationsList(first).SetCurSel(c.played);
        first.dispatch(N::DoubleClick, res::IDC_STATIONSLIST);
    } else {
        addressEdit(first)->setText(typed);
        first.dispatch(N::Command, res::IDC_PLAY);
    }
    f.player.state = c.state;
    // The selection moves only after playback has begun; this is what separates the row played
    // from the row selected.
    stationsList(first).SetCurSel(c.selected);

    const COrvantaDlg& second = quitWithKeyAndRestart();
    // Read after the restart, when the second window has started but not quit, so the lines are
    // still those the first one left.
    EXPECT_TRUE(fileBytes(kSettingsFileName).startsWith(c.firstLines))
        << fileBytes(kSettingsFileName).toStdString();
    if (c.resumed) {
        // The resumed row is also selected. With kTwiceAlpha this is the check that tells the rows
        // apart, since rows 0 and 2 request the same address.
        EXPECT_EQ(stationsList(second).GetCurSel(), *c.resumed);
        EXPECT_EQ(f.downloader.requests, QStringList{c.stations[*c.resumed].address});
    } else {
        EXPECT_TRUE(f.downloader.requests.isEmpty());
    }
}

// Rows 0 and 2 are the same station, so the address alone cannot say which of them is playing.
const Stations kTwiceAlpha = {kThree[0], kThree[1], kThree[0]};

// The row played wins only while the player is playing: with row 2 played and row 0 selected, the
// file gets 2 when playing but 0 when stopped. Buffering counts as stopped here too, so its case
// keeps the selected row 1 and starts nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsResume,
    ::testing::Values(
        ResumeCase{"PlayingNotTheSelected", kThree, 2, 0, wmppsPlaying, "2\r\nPlaying\r\n", 2},
        ResumeCase{"PlayingWithNothingSelected", kThree, 1, -1, wmppsPlaying, "1\r\nPlaying\r\n",
                   1},
        ResumeCase{"StoppedKeepsTheSelection", kThree, 2, 0, wmppsStopped, "0\r\nStopped\r\n", {}},
        ResumeCase{
            "BufferingKeepsTheSelection", kThree, 2, 1, wmppsBuffering, "1\r\nStopped\r\n", {}},
        // An address that is no station cannot be named: the selection stands in.
        ResumeCase{"ATypedAddressKeepsTheSelection", kThree, -1, 1, wmppsPlaying,
                   "1\r\nPlaying\r\n", 1},
        // Of two rows with the address playing, the selected one is kept.
        ResumeCase{"TheSelectedRowOfTheSameAddress", kTwiceAlpha, 0, 0, wmppsPlaying,
                   "0\r\nPlaying\r\n", 0},
        // With another station selected, the row that was played is named.
        ResumeCase{"AnotherRowOfTheSameAddress", kTwiceAlpha, 0, 1, wmppsPlaying,
                   "0\r\nPlaying\r\n", 0}),
    CaseName());

// On a full disk the old files stay whole, and the user is told which one
// was not saved and why; quitting still ends the program.
TEST_F(StationSettingsTest, AFailedSaveSaysWhichFileAndWhyAndQuitStillEnds) {
    writeStationsFile(kThree);
    const QByteArray stationsBefore = fileBytes(kStationsFileName);
    COrvantaDlg& window = f.init();
    // Drops the warning about the missing settings file, so that the boxes counted below are only
    // those of the failed saves.
    f.modal.boxes.clear();
    stationsList(window).SetCurSel(0);
    {
        // Eight bytes are too few for either file. The move saves the stations and the quit saves
        // the settings, so both writes fail, in the order of the boxes checked below. The inner
        // block keeps the limit away from the checks.
        FileSizeLimit limit(8);
        window.dispatch(N::Command, res::IDC_MOVEDOWN);
        QTest::keyClick(addressEdit(window), Qt::Key_Q, Qt::ControlModifier);
    }
    EXPECT_FALSE(window.isRunning());
    EXPECT_EQ(fileBytes(kStationsFileName), stationsBefore);
    // There was no settings file before the failed save, and no partly written one may be left
    // behind.
    EXPECT_FALSE(QFile::exists(kSettingsFileName));
    ASSERT_EQ(f.modal.boxes.size(), 2u);
    EXPECT_EQ(f.modal.boxes[0].text,
              QStringLiteral("Could not save Stations.settings:\nFile too large"));
    EXPECT_EQ(f.modal.boxes[1].text,
              QStringLiteral("Could not save Settings.settings:\nFile too large"));
    for (const auto& box : f.modal.boxes) {
        EXPECT_EQ(box.caption, QStringLiteral("Error!"));
        EXPECT_EQ(box.style, unsigned{MB_OK | MB_ICONERROR});
    }
}

}  // namespace
