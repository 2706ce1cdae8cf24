#include "support/CaseName.h"
#include "support/StationHelpers.h"
#include "support/WindowFixture.h"
#include "ui/Resources.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include <optional>

namespace {

const Stations kThree = {
    {QStringLiteral("Alpha"), QStringLiteral("http://127.0.0.1:9/alpha.pls")},
    {QStringLiteral("Bravo"), QStringLiteral("http://127.0.0.1:9/bravo.pls")},
    {QStringLiteral("Charlie"), QStringLiteral("http://127.0.0.1:9/charlie.pls")},
};

QStringList namesOf(const Stations& stations) {
    QStringList names;
    for (const Station& station : stations) {
        names << station.name;
    }
    return names;
}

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
    COrvantaDlg& start(const Stations& stations) {
        writeStationsFile(stations);
        saveFileAtomically(kSettingsFileName, encodeSettings({}));
        servePlaylists(f.downloader, stations);
        COrvantaDlg& window = f.init();
        f.modal.boxes.clear();
        f.downloader.requests.clear();
        // The file left on disk tells whether an operation wrote it.
        QFile::remove(kStationsFileName);
        return window;
    }

    bool stationsFileWritten() const { return QFile::exists(kStationsFileName); }

    WindowFixture f;
};

enum class Answer { None, Yes, No, EditorOk, EditorCancel, EditorClosedWithZero };

struct OperationCase {
    const char* name;
    COrvantaDlg::Notification code;
    int id;
    int selectedBefore;
    Answer answer;
    QStringList namesAfter;
    int selectedAfter;
    std::optional<int> started;  // index into kThree
    bool written;
};

using N = COrvantaDlg::Notification;
const QStringList kABC = {"Alpha", "Bravo", "Charlie"};

class StationOperation : public StationListTest,
                         public ::testing::WithParamInterface<OperationCase> {};

TEST_P(StationOperation, LeavesTheExpectedListSelectionAndFile) {
    const OperationCase& c = GetParam();
    COrvantaDlg& window = start(kThree);
    stationsList(window).SetCurSel(c.selectedBefore);
    switch (c.answer) {
        case Answer::Yes:
            f.modal.answerNext(IDYES);
            break;
        case Answer::No:
            f.modal.answerNext(IDNO);
            break;
        case Answer::EditorOk:
            f.modal.answerNext(editorAnswer([](CEditStationDlg& d) {
                d.m_editName->setText(QStringLiteral("Xray"));
                d.m_editAddress->setText(QStringLiteral("http://127.0.0.1:9/x.pls"));
                dialogControlAs<QPushButton>(d, res::IDOK)->click();
            }));
            break;
        case Answer::EditorCancel:
            f.modal.answerNext(editorAnswer([](CEditStationDlg& d) {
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

    ASSERT_TRUE(window.dispatch(c.code, c.id));

    EXPECT_EQ(namesOf(window.stations().stations()), c.namesAfter);
    EXPECT_EQ(listTexts(stationsList(window)), c.namesAfter);
    EXPECT_EQ(stationsList(window).GetCurSel(), c.selectedAfter);
    if (c.started) {
        EXPECT_EQ(f.downloader.requests, QStringList{kThree[*c.started].address});
        EXPECT_EQ(f.player.url, streamOf(kThree[*c.started]));
    } else {
        EXPECT_TRUE(f.downloader.requests.isEmpty());
    }
    EXPECT_EQ(stationsFileWritten(), c.written);
    if (c.written) {
        EXPECT_EQ(decodeStations(fileBytes(kStationsFileName)), window.stations().stations());
    }
    const bool asks = c.answer == Answer::Yes || c.answer == Answer::No;
    ASSERT_EQ(f.modal.boxes.size(), asks ? 1u : 0u);
    if (asks) {
        EXPECT_EQ(f.modal.boxes[0].text,
                  QStringLiteral("Are you sure You want to\nremove this station?"));
        EXPECT_EQ(f.modal.boxes[0].caption, QStringLiteral("Remove?"));
        EXPECT_EQ(f.modal.boxes[0].style, 0x24u);
    }
}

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

TEST_F(StationListTest, EditCancelKeepsTheStationsTexts) {
    COrvantaDlg& window = start(kThree);
    stationsList(window).SetCurSel(2);
    QString shown;
    f.modal.answerNext(editorAnswer([&shown](CEditStationDlg& d) {
        shown = d.m_editName->text() + QLatin1Char('|') + d.m_editAddress->text();
        d.m_editName->setText(QStringLiteral("Ignored"));
        d.reject();
    }));
    window.OnBnClickedEditstationbtn();
    EXPECT_EQ(shown, QStringLiteral("Charlie|http://127.0.0.1:9/charlie.pls"));
    EXPECT_EQ(window.stations().stations(), kThree);
    EXPECT_EQ(fileBytes(kStationsFileName), encodeStations(kThree));
}

TEST_F(StationListTest, EmptyListOnlyNewDoesSomething) {
    COrvantaDlg& window = start({});
    for (const int id :
         {res::IDC_EDITSTATIONBTN, res::IDC_REMOVESTATIONBTN, res::IDC_MOVEUP, res::IDC_MOVEDOWN,
          res::IDC_PREVSTATION, res::IDC_NEXTSTATION, res::ID_PLAY}) {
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
    EXPECT_EQ(f.modal.dialogTitles, QStringList{QStringLiteral("Add/Edit station...")});
    EXPECT_TRUE(window.stations().stations().empty());
    EXPECT_FALSE(stationsFileWritten());

    f.modal.answerNext(editorAnswer([](CEditStationDlg& d) {
        d.m_editAddress->setText(kThree[0].address);
        dialogControlAs<QPushButton>(d, res::IDOK)->click();
    }));
    window.dispatch(N::Command, res::IDC_NEWSTATIONBTN);
    EXPECT_EQ(window.stations().stations(), (Stations{{QString(), kThree[0].address}}));
    EXPECT_EQ(stationsList(window).GetCurSel(), -1);
    EXPECT_EQ(decodeStations(fileBytes(kStationsFileName)), window.stations().stations());
}

// A station without a name is shown by its address wherever it is named; its
// file keeps the name as the user left it, so the editor shows it empty.
TEST_F(StationListTest, AStationWithoutANameIsShownAsItsAddress) {
    const Stations stations = {kThree[0], {QString(), kThree[1].address}};
    COrvantaDlg& window = start(stations);
    EXPECT_EQ(listTexts(stationsList(window)), (QStringList{kThree[0].name, kThree[1].address}));
    const QMenu* menu = f.shellTray.hostMenu;
    ASSERT_NE(menu, nullptr);
    QStringList trayNames;
    for (const QAction* item : menu->actions()) {
        if (item->menu() != nullptr && item->text() == QStringLiteral("Stations")) {
            for (const QAction* station : item->menu()->actions()) {
                trayNames << station->text();
            }
        }
    }
    EXPECT_EQ(trayNames, (QStringList{kThree[0].name, kThree[1].address}));

    stationsList(window).SetCurSel(1);
    window.dispatch(N::DoubleClick, res::IDC_STATIONSLIST);
    EXPECT_EQ(window.tuner().stationName(), kThree[1].address);

    QString shownName = QStringLiteral("unset");
    f.modal.answerNext(editorAnswer([&shownName](CEditStationDlg& d) {
        shownName = d.m_editName->text();
        dialogControlAs<QPushButton>(d, res::IDOK)->click();
    }));
    window.dispatch(N::Command, res::IDC_EDITSTATIONBTN);
    EXPECT_EQ(shownName, QString());
    EXPECT_EQ(decodeStations(fileBytes(kStationsFileName)), stations);
}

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
    window.OnBnClickedRemovestationbtn();
    EXPECT_TRUE(window.stations().stations().empty());
    EXPECT_EQ(stationsList(window).GetCount(), 0);
    ASSERT_TRUE(stationsFileWritten());
    EXPECT_EQ(fileBytes(kStationsFileName), QByteArray());
}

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
        f.inbox.post(CommandChannel::SharedSlot, kCommandNext);
        moved =
            WindowFixture::spinUntil([&window] { return stationsList(window).GetCurSel() == 1; });
        d.m_editName->setText(QStringLiteral("Alpha renamed"));
        dialogControlAs<QPushButton>(d, res::IDOK)->click();
    }));
    window.dispatch(N::Command, res::IDC_EDITSTATIONBTN);

    ASSERT_TRUE(moved);
    EXPECT_EQ(f.downloader.requests, QStringList{kThree[1].address});
    EXPECT_EQ(namesOf(window.stations().stations()),
              (QStringList{"Alpha renamed", "Bravo", "Charlie"}));
    EXPECT_EQ(window.stations().stations()[0].address, kThree[0].address);
    EXPECT_EQ(decodeStations(fileBytes(kStationsFileName)), window.stations().stations());
}

TEST_F(StationListTest, RemoveActsOnTheStationItAskedAboutAfterARemoteNext) {
    COrvantaDlg& window = start(kThree);
    stationsList(window).SetCurSel(0);
    f.modal.answerNext([this, &window](QDialog*) {
        f.inbox.post(CommandChannel::SharedSlot, kCommandNext);
        const bool moved =
            WindowFixture::spinUntil([&window] { return stationsList(window).GetCurSel() == 1; });
        return moved ? IDYES : IDNO;
    });
    window.dispatch(N::Command, res::IDC_REMOVESTATIONBTN);

    EXPECT_EQ(f.downloader.requests, QStringList{kThree[1].address});
    EXPECT_EQ(namesOf(window.stations().stations()), (QStringList{"Bravo", "Charlie"}));
}

}  // namespace
