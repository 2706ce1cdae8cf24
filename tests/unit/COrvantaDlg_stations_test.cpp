/*
 * Drives the station commands of the main window (move, step, play, remove, edit and new) and
 * checks that the in-memory stations, the list box, the selection, the download requests and the
 * stations file agree afterwards. A shared fixture writes the input files, starts the window and
 * then wipes what the start left behind, so later findings come from the operation under test.
 * Single commands run from a table of cases, while separate tests take on short lists, nameless
 * stations, file encodings, shared addresses and commands that arrive during a dialog. Answers to
 * dialogs have to be queued before the command is sent, because the dialog opens and ends inside
 * that command.
 */
#include "support/CaseName.h"
#include "support/StationHelpers.h"
#include "support/WindowFixture.h"
#include "ui/Resources.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include <optional>

namespace {

// The case table and several tests refer to these stations by index, for example 1 for Bravo, so a
// change of order here breaks their expected selections, names and requests.
const Stations kThree = {
    {QStringLiteral("Alpha"), QStringLiteral("http://127.0.0.1:9/alpha.pls")},
    {QStringLiteral("Bravo"), QStringLiteral("http://127.0.0.1:9/bravo.pls")},
    {QStringLiteral("Charlie"), QStringLiteral("http://127.0.0.1:9/charlie.pls")},
};

// Keeps order and duplicates, so a comparison with the result catches a wrong position as well as
// a missing station.
QStringList namesOf(const Stations& stations) {
    QStringList names;
    for (const Station& station : stations) {
        names << station.name;
    }
    return names;
}

// Reads the rows the user sees, separately from the stations in memory. Checking both against one
// expectation reveals a list box that was not refreshed after a change.
QStringList listTexts(const ListBox& list) {
    QStringList texts;
    for (int i = 0; i < list.GetCount(); ++i) {
        texts << list.GetText(i);
    }
    return texts;
}

// A window started on the given stations with a settings file selecting the first.
class StationListTest : public ::testing::Test {
protected:
    // Both files have to be on disk and the playlists served before init(), since the window
    // starts from them. The clean-up comes after init() so that it also covers what the start
    // itself caused.
    COrvantaDlg& start(const Stations& stations) {
        writeStationsFile(stations);
        saveFileAtomically(kSettingsFileName, encodeSettings({}));
        servePlaylists(f.downloader, stations);
        COrvantaDlg& window = f.init();
        // Later checks compare the recorded boxes and requests exactly, so anything recorded
        // during the start would be counted as the operation's own.
        f.modal.boxes.clear();
        f.downloader.requests.clear();
        // The file left on disk tells whether an operation wrote it.
        QFile::remove(kStationsFileName);
        return window;
    }

    // Meaningful only after start(), which deletes the file: from then on its existence means that
    // something has saved the stations, even if with unchanged content.
    bool stationsFileWritten() const { return QFile::exists(kStationsFileName); }

    WindowFixture f;
};

// What the test replies if the command opens a dialog. EditorCancel types a name and presses
// Cancel inside the editor, while EditorClosedWithZero gives 0 as the dialog's result without
// touching its fields; the window treats the two differently. None queues no reply.
enum class Answer { None, Yes, No, EditorOk, EditorCancel, EditorClosedWithZero };

// One command with the state before it and the full state expected after it.
struct OperationCase {
    const char* name;
    COrvantaDlg::Notification code;
    int id;
    // Row selected before the command, counted from 0, or -1 for no selection.
    int selectedBefore;
    Answer answer;
    // Expected both of the stations in memory and of the rows in the list box.
    QStringList namesAfter;
    int selectedAfter;
    // Empty means that the command must not request a playlist at all.
    std::optional<int> started;  // index into kThree
    // Whether the command must save the stations; false also rules out a needless save of an
    // unchanged list.
    bool written;
};

using N = COrvantaDlg::Notification;
const QStringList kABC = {"Alpha", "Bravo", "Charlie"};

class StationOperation : public StationListTest,
                         public ::testing::WithParamInterface<OperationCase> {};

// Queues the reply, sends a single command and compares the whole outcome. For MoveUp, row 1 is
// selected, so Bravo changes places with Alpha, the selection goes to row 0, no playlist is
// requested and the file is written.
TEST_P(StationOperation, LeavesTheExpectedListSelectionAndFile) {
    const OperationCase& c = GetParam();
    COrvantaDlg& window = start(kThree);
    stationsList(window).SetCurSel(c.selectedBefore);
    // The reply is queued ahead of dispatch(), which does not return until the dialog has been
    // answered.
    switch (c.answer) {
        case Answer::Yes:
            f.modal.answerNext(IDYES);
            break;
        case Answer::No:
            f.modal.answerNext(IDNO);
            break;
        case Answer::EditorOk:
            f.modal.answerNext(editorAnswer([](CEditStationDlg& d) {
                // Runs while the editor is open. EditOk and NewOk share this input, so Xray
                // replaces Bravo in the first and is appended as a fourth station in the second.
                d.m_editName->setText(QStringLiteral("Xray"));
                d.m_editAddress->setText(QStringLiteral("http://127.0.0.1:9/x.pls"));
                dialogControlAs<QPushButton>(d, res::IDOK)->click();
            }));
            break;
        case Answer::EditorCancel:
            f.modal.answerNext(editorAnswer([](CEditStationDlg& d) {
                // The typed name must appear nowhere afterwards. EditCancel does write the file,
                // so a name taken over by mistake would show up there too.
                d.m_editName->setText(QStringLiteral("Ignored"));
                dialogControlAs<QPushButton>(d, res::IDCANCEL)->click();
            }));
            break;
        case Answer::EditorClosedWithZero:
            f.modal.answerNext(0);
            break;
        case Answer::None:
            break;
    }

    // True means that the pair of notification and id has a handler, not that the handler changed
    // anything: MoveUpFirst also expects true.
    ASSERT_TRUE(window.dispatch(c.code, c.id));

    EXPECT_EQ(namesOf(window.stations().stations()), c.namesAfter);
    EXPECT_EQ(listTexts(stationsList(window)), c.namesAfter);
    EXPECT_EQ(stationsList(window).GetCurSel(), c.selectedAfter);
    // For Previous from row 2 the index is 1, so Bravo's address must be the one request and the
    // player must hold Bravo's stream. No events are processed after dispatch(), so both have to
    // be in place when it returns.
    if (c.started) {
        EXPECT_EQ(f.downloader.requests, QStringList{kThree[*c.started].address});
        EXPECT_EQ(f.player.url, streamOf(kThree[*c.started]));
    } else {
        EXPECT_TRUE(f.downloader.requests.isEmpty());
    }
    EXPECT_EQ(stationsFileWritten(), c.written);
    if (c.written) {
        // Existence alone would not reveal a file saved before the change was made, so the content
        // is decoded and compared with the stations in memory.
        EXPECT_EQ(decodeStations(fileBytes(kStationsFileName)), window.stations().stations());
    }
    // Only the remove question is a message box; the editor is a dialog and leaves this list
    // empty. Cases without a selection have no reply, so they also prove that nothing is asked
    // when there is nothing to remove.
    const bool asks = c.answer == Answer::Yes || c.answer == Answer::No;
    // A fatal check, because the lines below index the first box.
    ASSERT_EQ(f.modal.boxes.size(), asks ? 1u : 0u);
    if (asks) {
        EXPECT_EQ(f.modal.boxes[0].text,
                  QStringLiteral("Are you sure You want to\nremove this station?"));
        EXPECT_EQ(f.modal.boxes[0].caption, QStringLiteral("Remove?"));
        EXPECT_EQ(f.modal.boxes[0].style, 0x24u);
    }
}

// CaseName() supplies the test name for each row, and GoogleTest does not accept two equal names
// in one suite. Note the pairs that look alike but differ: EditCancel saves and drops the
// selection, whereas NewCancel does neither; RemoveYes ends with -1, whereas RemoveNo keeps row 1.
INSTANTIATE_TEST_SUITE_P(
    Table, StationOperation,
    ::testing::Values(
        // Reordering: the selection follows the moved station; nothing at the ends.
        OperationCase{"MoveUp",
                      N::Command,
                      res::IDC_MOVEUP,
                      1,
                      Answer::None,
                      {"Bravo", "Alpha", "Charlie"},
                      0,
                      {},
                      true},
        OperationCase{
            "MoveUpFirst", N::Command, res::IDC_MOVEUP, 0, Answer::None, kABC, 0, {}, false},
        OperationCase{"MoveUpNoSelection",
                      N::Command,
                      res::IDC_MOVEUP,
                      -1,
                      Answer::None,
                      kABC,
                      -1,
                      {},
                      false},
        OperationCase{"MoveDown",
                      N::Command,
                      res::IDC_MOVEDOWN,
                      1,
                      Answer::None,
                      {"Alpha", "Charlie", "Bravo"},
                      2,
                      {},
                      true},
        OperationCase{
            "MoveDownLast", N::Command, res::IDC_MOVEDOWN, 2, Answer::None, kABC, 2, {}, false},
        OperationCase{"MoveDownNoSelection",
                      N::Command,
                      res::IDC_MOVEDOWN,
                      -1,
                      Answer::None,
                      kABC,
                      -1,
                      {},
                      false},
        // Stepping: selects and starts; no wrap-around.
        OperationCase{"Previous", N::Command, res::IDC_PREVSTATION, 2, Answer::None, kABC, 1, 1,
                      false},
        OperationCase{"PreviousAtFirst",
                      N::Command,
                      res::IDC_PREVSTATION,
                      0,
                      Answer::None,
                      kABC,
                      0,
                      {},
                      false},
        OperationCase{"PreviousNoSelection",
                      N::Command,
                      res::IDC_PREVSTATION,
                      -1,
                      Answer::None,
                      kABC,
                      -1,
                      {},
                      false},
        OperationCase{"Next", N::Command, res::IDC_NEXTSTATION, 0, Answer::None, kABC, 1, 1, false},
        OperationCase{
            "NextAtLast", N::Command, res::IDC_NEXTSTATION, 2, Answer::None, kABC, 2, {}, false},
        OperationCase{"NextNoSelection",
                      N::Command,
                      res::IDC_NEXTSTATION,
                      -1,
                      Answer::None,
                      kABC,
                      -1,
                      {},
                      false},
        OperationCase{"TrayPrevious", N::Command, res::ID_PREVSTATION, 1, Answer::None, kABC, 0, 0,
                      false},
        OperationCase{"TrayNext", N::Command, res::ID_NEXTSTATION, 1, Answer::None, kABC, 2, 2,
                      false},
        // Playing the selection leaves it selected.
        OperationCase{"DoubleClick", N::DoubleClick, res::IDC_STATIONSLIST, 2, Answer::None, kABC,
                      2, 2, false},
        OperationCase{"DoubleClickNoSelection",
                      N::DoubleClick,
                      res::IDC_STATIONSLIST,
                      -1,
                      Answer::None,
                      kABC,
                      -1,
                      {},
                      false},
        OperationCase{"TrayPlay", N::Command, res::ID_PLAY, 1, Answer::None, kABC, 1, 1, false},
        // Remove asks first; Yes rebuilds the list without a selection.
        OperationCase{"RemoveYes",
                      N::Command,
                      res::IDC_REMOVESTATIONBTN,
                      1,
                      Answer::Yes,
                      {"Alpha", "Charlie"},
                      -1,
                      {},
                      true},
        OperationCase{
            "RemoveNo", N::Command, res::IDC_REMOVESTATIONBTN, 1, Answer::No, kABC, 1, {}, false},
        OperationCase{"RemoveNoSelection",
                      N::Command,
                      res::IDC_REMOVESTATIONBTN,
                      -1,
                      Answer::None,
                      kABC,
                      -1,
                      {},
                      false},
        // Edit: OK and Cancel both write back and rebuild; only a result of 0 stops.
        OperationCase{"EditOk",
                      N::Command,
                      res::IDC_EDITSTATIONBTN,
                      1,
                      Answer::EditorOk,
                      {"Alpha", "Xray", "Charlie"},
                      -1,
                      {},
                      true},
        OperationCase{"EditCancel",
                      N::Command,
                      res::IDC_EDITSTATIONBTN,
                      1,
                      Answer::EditorCancel,
                      kABC,
                      -1,
                      {},
                      true},
        OperationCase{"EditResultZero",
                      N::Command,
                      res::IDC_EDITSTATIONBTN,
                      1,
                      Answer::EditorClosedWithZero,
                      kABC,
                      1,
                      {},
                      false},
        OperationCase{"EditNoSelection",
                      N::Command,
                      res::IDC_EDITSTATIONBTN,
                      -1,
                      Answer::None,
                      kABC,
                      -1,
                      {},
                      false},
        // New appends whatever is selected.
        OperationCase{"NewOk",
                      N::Command,
                      res::IDC_NEWSTATIONBTN,
                      0,
                      Answer::EditorOk,
                      {"Alpha", "Bravo", "Charlie", "Xray"},
                      -1,
                      {},
                      true},
        OperationCase{"NewCancel",
                      N::Command,
                      res::IDC_NEWSTATIONBTN,
                      2,
                      Answer::EditorCancel,
                      kABC,
                      2,
                      {},
                      false}),
    CaseName());

// Cancelling the editor still goes through the save, so this checks that the save carries the old
// texts and not the typed one.
TEST_F(StationListTest, EditCancelKeepsTheStationsTexts) {
    COrvantaDlg& window = start(kThree);
    stationsList(window).SetCurSel(2);
    QString shown;
    f.modal.answerNext(editorAnswer([&shown](CEditStationDlg& d) {
        // Joining both fields lets one comparison check that the editor was filled with the name
        // and the address of the selected row.
        shown = d.m_editName->text() + QLatin1Char('|') + d.m_editAddress->text();
        d.m_editName->setText(QStringLiteral("Ignored"));
        // Ends the dialog through Qt's own reject path instead of the Cancel button that the table
        // cases press.
        d.reject();
    }));
    window.OnBnClickedEditstationbtn();
    EXPECT_EQ(shown, QStringLiteral("Charlie|http://127.0.0.1:9/charlie.pls"));
    EXPECT_EQ(window.stations().stations(), kThree);
    // start() removed the file, so matching bytes mean it was written again with the same
    // stations.
    EXPECT_EQ(fileBytes(kStationsFileName), encodeStations(kThree));
}

// With no stations there is no selection to act on, so the first half expects no trace of these
// commands: no box, no dialog, no request and no file. The second half shows that New works from
// this state.
TEST_F(StationListTest, EmptyListOnlyNewDoesSomething) {
    COrvantaDlg& window = start({});
    for (const int id :
         {res::IDC_EDITSTATIONBTN, res::IDC_REMOVESTATIONBTN, res::IDC_MOVEUP, res::IDC_MOVEDOWN,
          res::IDC_PREVSTATION, res::IDC_NEXTSTATION, res::ID_PLAY}) {
        // The return value is left unchecked because only the absence of effects matters here.
        window.dispatch(N::Command, id);
    }
    window.dispatch(N::DoubleClick, res::IDC_STATIONSLIST);
    EXPECT_TRUE(f.modal.boxes.empty());
    EXPECT_TRUE(f.modal.dialogTitles.empty());
    EXPECT_TRUE(f.downloader.requests.isEmpty());
    EXPECT_FALSE(stationsFileWritten());

    // An empty station is refused: the editor's OK does nothing until an address is typed.
    f.modal.answerNext(editorAnswer(
        [](CEditStationDlg& d) { dialogControlAs<QPushButton>(d, res::IDOK)->click(); }));
    window.dispatch(N::Command, res::IDC_NEWSTATIONBTN);
    // The recorded title proves that the editor did open, so the empty list below comes from the
    // refused OK and not from a command that did nothing.
    EXPECT_EQ(f.modal.dialogTitles, QStringList{QStringLiteral("Add/Edit station...")});
    EXPECT_TRUE(window.stations().stations().empty());
    EXPECT_FALSE(stationsFileWritten());

    f.modal.answerNext(editorAnswer([](CEditStationDlg& d) {
        // Only the address is typed. That is enough for OK to be accepted, and the station is
        // stored with an empty name.
        d.m_editAddress->setText(kThree[0].address);
        dialogControlAs<QPushButton>(d, res::IDOK)->click();
    }));
    window.dispatch(N::Command, res::IDC_NEWSTATIONBTN);
    EXPECT_EQ(window.stations().stations(), (Stations{{QString(), kThree[0].address}}));
    // The new station is not selected, just as in the NewOk case of the table.
    EXPECT_EQ(stationsList(window).GetCurSel(), -1);
    EXPECT_EQ(decodeStations(fileBytes(kStationsFileName)), window.stations().stations());
}

// A station without a name is shown by its address wherever it is named; its
// file keeps the name as the user left it, so the editor shows it empty.
TEST_F(StationListTest, AStationWithoutANameIsShownAsItsAddress) {
    // The second station has an empty name, so its address is the expected text wherever a name
    // would be displayed.
    const Stations stations = {kThree[0], {QString(), kThree[1].address}};
    COrvantaDlg& window = start(stations);
    EXPECT_EQ(listTexts(stationsList(window)), (QStringList{kThree[0].name, kThree[1].address}));
    const QMenu* menu = f.shellTray.hostMenu;
    ASSERT_NE(menu, nullptr);
    QStringList trayNames;
    for (const QAction* item : menu->actions()) {
        // Finds the submenu by its title. If it is missing or renamed, trayNames stays empty and
        // the comparison below fails.
        if (item->menu() != nullptr && item->text() == QStringLiteral("Stations")) {
            for (const QAction* station : item->menu()->actions()) {
                trayNames << station->text();
            }
        }
    }
    EXPECT_EQ(trayNames, (QStringList{kThree[0].name, kThree[1].address}));

    stationsList(window).SetCurSel(1);
    window.dispatch(N::DoubleClick, res::IDC_STATIONSLIST);
    // The fallback also has to reach the tuner, which holds the name of what is being played.
    EXPECT_EQ(window.tuner().stationName(), kThree[1].address);

    // Starts with a text the editor would not show, so that an editor that never opened is not
    // mistaken for one with an empty name.
    QString shownName = QStringLiteral("unset");
    f.modal.answerNext(editorAnswer([&shownName](CEditStationDlg& d) {
        shownName = d.m_editName->text();
        dialogControlAs<QPushButton>(d, res::IDOK)->click();
    }));
    window.dispatch(N::Command, res::IDC_EDITSTATIONBTN);
    EXPECT_EQ(shownName, QString());
    // OK was pressed without typing, so the saved name must still be empty. Had the display text
    // been put into the editor, the address would have been saved as the name.
    EXPECT_EQ(decodeStations(fileBytes(kStationsFileName)), stations);
}

// A single row is first and last at once, so it meets both end conditions of moving and stepping.
// Neither may lose the selection, and stepping may not start the same row again.
TEST_F(StationListTest, OneStationOnlyPlays) {
    COrvantaDlg& window = start({kThree[0]});
    for (const int id :
         {res::IDC_MOVEUP, res::IDC_MOVEDOWN, res::IDC_PREVSTATION, res::IDC_NEXTSTATION}) {
        window.dispatch(N::Command, id);
        EXPECT_EQ(stationsList(window).GetCurSel(), 0) << id;
    }
    EXPECT_TRUE(f.downloader.requests.isEmpty());
    window.dispatch(N::DoubleClick, res::IDC_STATIONSLIST);
    EXPECT_EQ(f.downloader.requests, QStringList{kThree[0].address});
    EXPECT_FALSE(stationsFileWritten());
}

TEST_F(StationListTest, RemovingTheLastStationLeavesAnEmptyFile) {
    COrvantaDlg& window = start({kThree[0]});
    // No reply is queued, so the removal relies on the fixture's default answer to the question.
    window.OnBnClickedRemovestationbtn();
    EXPECT_TRUE(window.stations().stations().empty());
    EXPECT_EQ(stationsList(window).GetCount(), 0);
    // Checked before the content, since an empty result should come from a file of zero bytes and
    // not from a missing one.
    ASSERT_TRUE(stationsFileWritten());
    EXPECT_EQ(fileBytes(kStationsFileName), QByteArray());
}

// The file is written back in its own encoding; one it cannot write back
// unchanged is first kept aside, and the user is told once.
TEST_F(StationListTest, SavesInTheFilesEncodingAndKeepsAnUnfaithfulFileAside) {
    // The bytes found at the start, the bytes expected once the first station has moved below the
    // second, and whether the original had to be kept aside.
    struct Case {
        const char* name;
        QByteArray file;
        QByteArray afterMove;
        bool backedUp;
    };
    const Case cases[] = {
        {"Utf16", QByteArray::fromHex("fffe 4100 0d00 6100 0d00 4200 0d00 6200 0d00"),
         QByteArray::fromHex("fffe 4200 0d00 0a00 6200 0d00 0a00 4100 0d00 0a00 6100 0d00 0a00"),
         false},
        {"Utf8", QByteArray::fromHex("c3 89 0a 61 0a 42 0a 62 0a"),
         QByteArray::fromHex("42 0d 0a 62 0d 0a c3 89 0d 0a 61 0d 0a"), false},
        {"Utf8MarkWithABadByte",
         QByteArray::fromHex("ef bb bf e9 0d 0a 61 0d 0a 42 0d 0a 62 0d 0a"),
         QByteArray::fromHex("ef bb bf 42 0d 0a 62 0d 0a ef bf bd 0d 0a 61 0d 0a"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A backup left by an earlier case would make the existence check below pass or fail for
        // the wrong reason.
        QFile::remove(kStationsBackupName);
        // Each case needs a window that loads its own file, so it builds a separate fixture and
        // saves the file before init().
        WindowFixture fixture;
        saveFileAtomically(kStationsFileName, c.file);
        saveFileAtomically(kSettingsFileName, encodeSettings({}));
        COrvantaDlg& window = fixture.init();
        // Drops boxes from the start, so the count below covers just the three moves.
        fixture.modal.boxes.clear();

        stationsList(window).SetCurSel(0);
        // The selection follows the station from row 0 to 1, back to 0 and to 1 again, so the net
        // effect is one swap but the list is saved three times. The repeats matter: a second save
        // must neither replace the backup with converted content nor tell the user again.
        window.OnBnClickedMovedown();
        window.OnBnClickedMoveup();
        window.OnBnClickedMovedown();

        // Compared as hex so that a failure prints readable bytes.
        EXPECT_EQ(fileBytes(kStationsFileName).toHex(' '), c.afterMove.toHex(' '));
        EXPECT_EQ(QFile::exists(kStationsBackupName), c.backedUp);
        if (c.backedUp) {
            EXPECT_EQ(fileBytes(kStationsBackupName), c.file);
            ASSERT_EQ(fixture.modal.boxes.size(), 1u);
            EXPECT_TRUE(fixture.modal.boxes[0].text.contains(kStationsBackupName));
        } else {
            EXPECT_TRUE(fixture.modal.boxes.empty());
        }
    }
}

// Two rows share an address: the row played names the request, and the bold
// mark stays on that row's station as it moves.
TEST_F(StationListTest, TheRowPlayedNamesTheStationWhenAnotherHasItsAddress) {
    // With one address for two stations, a lookup by address cannot tell which row was played, so
    // both the name and the mark have to come from the row.
    const QString shared = QStringLiteral("http://127.0.0.1:9/shared.pls");
    const Stations stations = {
        {"First", shared}, {"Second", shared}, {"Other", "http://127.0.0.1:9/o.pls"}};
    COrvantaDlg& window = start(stations);
    QListWidget* list = stationsList(window).widget();
    // Collects every bold row instead of stopping at the first, so a mark wrongly given to the
    // other station with the same address is noticed.
    const auto boldRows = [list] {
        QList<int> rows;
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->font().bold()) {
                rows << i;
            }
        }
        return rows;
    };
    // Going from 0 to 1 and back makes the name and the mark change in both directions while the
    // address stays the same.
    for (const int row : {0, 1, 0}) {
        SCOPED_TRACE(row);
        // Without this the wait below would end at once on the address left by the previous round.
        f.player.url.clear();
        stationsList(window).SetCurSel(row);
        window.OnLbnDblClkStationslist();
        ASSERT_TRUE(WindowFixture::spinUntil([this] { return !f.player.url.isEmpty(); }));
        EXPECT_EQ(window.session().tuner().stationName(),
                  stations[static_cast<std::size_t>(row)].name);
        EXPECT_EQ(boldRows(), QList<int>{row});
    }
    // First, playing, moves below Second and then to the end.
    stationsList(window).SetCurSel(0);
    // The selection moves along with the station, so the second call acts on the same one without
    // selecting it again: row 0, then 1, then 2.
    window.OnBnClickedMovedown();
    EXPECT_EQ(boldRows(), QList<int>{1});
    window.OnBnClickedMovedown();
    EXPECT_EQ(boldRows(), QList<int>{2});
    // Renamed, it keeps the mark and the name it was started under.
    f.modal.answerNext(editorAnswer([](CEditStationDlg& d) {
        // Edit rebuilds the list, so the bold mark has to be set anew on the row of the edited
        // station.
        d.m_editName->setText(QStringLiteral("First renamed"));
        dialogControlAs<QPushButton>(d, res::IDOK)->click();
    }));
    stationsList(window).SetCurSel(2);
    window.OnBnClickedEditstationbtn();
    EXPECT_EQ(boldRows(), QList<int>{2});
    // The tuner keeps the name given when playback started; editing the station does not change
    // it.
    EXPECT_EQ(window.session().tuner().stationName(), QStringLiteral("First"));
}

// The editor shows the station's guessed title encoding and keeps the one chosen.
TEST_F(StationListTest, EditShowsTheGuessAndStoresTheChoice) {
    COrvantaDlg& window = start(kThree);
    // The last argument marks the encoding as a guess, which is why the editor presents it as
    // automatic. The stored entry ends with false once the user has chosen.
    f.preferences.setTitleEncoding(kThree[1].address, "windows-1251", true);
    stationsList(window).SetCurSel(1);
    QString shown;
    f.modal.answerNext(editorAnswer([&shown](CEditStationDlg& d) {
        shown = d.m_comboEncoding->currentText();
        // Selects by the data attached to the entry, so the test does not depend on the label's
        // wording.
        d.m_comboEncoding->setCurrentIndex(d.m_comboEncoding->findData(QByteArray("KOI8-R")));
        dialogControlAs<QPushButton>(d, res::IDOK)->click();
    }));
    window.OnBnClickedEditstationbtn();
    EXPECT_EQ(shown, QStringLiteral("Automatic: Cyrillic (Windows-1251)"));
    // The choice replaces the guess for that address, so exactly one entry remains.
    EXPECT_EQ(f.preferences.values().titleEncodings,
              (QList<TitleEncodingSetting>{{kThree[1].address, "KOI8-R", false}}));
}

// Clicks the real buttons, which proves that they are connected, unlike the tests that call
// dispatch() or a handler. Move down takes Bravo from row 1 to 2 with the selection; Previous then
// goes to row 1, which now holds Charlie, so the third address is requested.
TEST_F(StationListTest, ButtonsReachTheirHandlers) {
    COrvantaDlg& window = start(kThree);
    stationsList(window).SetCurSel(1);
    dialogControlAs<QPushButton>(window, res::IDC_MOVEDOWN)->click();
    EXPECT_EQ(namesOf(window.stations().stations()), (QStringList{"Alpha", "Charlie", "Bravo"}));
    dialogControlAs<QPushButton>(window, res::IDC_PREVSTATION)->click();
    EXPECT_EQ(f.downloader.requests, QStringList{kThree[2].address});
    EXPECT_EQ(stationsList(window).GetCurSel(), 1);
}

// A remote command runs from the ticks inside the editor's or the question's
// modal loop and moves the selection; the operation must still act on the
// station it was opened for.
TEST_F(StationListTest, EditActsOnTheStationItWasOpenedForAfterARemoteNext) {
    COrvantaDlg& window = start(kThree);
    stationsList(window).SetCurSel(0);
    bool moved = false;
    f.modal.answerNext(editorAnswer([this, &window, &moved](CEditStationDlg& d) {
        // Posting merely queues the command. The wait that follows processes events while the
        // editor is still open, and that lets a tick pick the command up.
        f.inbox.post(CommandChannel::SharedSlot, kCommandNext);
        moved =
            WindowFixture::spinUntil([&window] { return stationsList(window).GetCurSel() == 1; });
        // Typed after the selection has gone to row 1. An edit that looked up the selection again
        // when the editor closed would rename Bravo.
        d.m_editName->setText(QStringLiteral("Alpha renamed"));
        dialogControlAs<QPushButton>(d, res::IDOK)->click();
    }));
    window.dispatch(N::Command, res::IDC_EDITSTATIONBTN);

    // If the selection never moved, the remaining checks would prove nothing about the
    // interruption.
    ASSERT_TRUE(moved);
    EXPECT_EQ(f.downloader.requests, QStringList{kThree[1].address});
    EXPECT_EQ(namesOf(window.stations().stations()),
              (QStringList{"Alpha renamed", "Bravo", "Charlie"}));
    EXPECT_EQ(window.stations().stations()[0].address, kThree[0].address);
    EXPECT_EQ(decodeStations(fileBytes(kStationsFileName)), window.stations().stations());
}

// The question was asked about Alpha, but by the time of the answer Bravo is selected. Removing
// the current selection would leave Alpha and Charlie instead of the expected pair.
TEST_F(StationListTest, RemoveActsOnTheStationItAskedAboutAfterARemoteNext) {
    COrvantaDlg& window = start(kThree);
    stationsList(window).SetCurSel(0);
    f.modal.answerNext([this, &window](QDialog*) {
        f.inbox.post(CommandChannel::SharedSlot, kCommandNext);
        const bool moved =
            WindowFixture::spinUntil([&window] { return stationsList(window).GetCurSel() == 1; });
        // Answers No if the remote command had no effect, so Alpha stays and the name check fails
        // instead of passing without the interruption.
        return moved ? IDYES : IDNO;
    });
    window.dispatch(N::Command, res::IDC_REMOVESTATIONBTN);

    EXPECT_EQ(f.downloader.requests, QStringList{kThree[1].address});
    EXPECT_EQ(namesOf(window.stations().stations()), (QStringList{"Bravo", "Charlie"}));
}

}  // namespace
