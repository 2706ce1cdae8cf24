/*
 * Sends key presses to the controls of a COrvantaDlg and checks what the window does with them.
 * The first test clicks one key on one control per table row and works out the effect from what
 * the fixture's downloader, player and dialogs recorded since just before the key. The shortcut
 * tests give a control the focus in an active window and check that a Ctrl chord still reaches the
 * window. The last two tests call the rule functions windowTakesChord and keyOperation directly,
 * with no window at all.
 */
#include "support/CaseName.h"
#include "support/StationHelpers.h"
#include "support/WindowFixture.h"
#include "ui/CHistoryDlg.h"
#include "ui/FindStationsDlg.h"
#include "ui/WindowKeys.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>

#include <QTest>
#include <functional>
#include <string>
#include <vector>

namespace {

// The two addresses differ so that a download request tells which station was played. The test
// plays the first during its setup and leaves the second selected for the key.
const Stations kTwo = {{QStringLiteral("One"), QStringLiteral("http://127.0.0.1:1/one.pls")},
                       {QStringLiteral("Two"), QStringLiteral("http://127.0.0.1:1/two.pls")}};
// Must differ from both station addresses, or playing the typed address would look like playing a
// station.
const QString kTyped = QStringLiteral("http://127.0.0.1:1/typed.pls");

enum class Target { StationList, ServerList, AddressBox, StopButton, QuitButton, ShowBalloons };

// What the window was seen doing after the key.
enum class Seen {
    Nothing,
    PlayedStation,
    PlayedTyped,
    ConnectedServer,
    AskedRemove,
    Quit,
    Stopped
};

struct KeyCase {
    const char* name;
    Target target;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    Seen seen;
};

// Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter with KeypadModifier,
// so each has its own row. The Nothing rows matter as much as the others: Delete and Enter must
// act by focus, not everywhere.
const KeyCase kKeyCases[] = {
    {"EnterOnStationPlaysIt", Target::StationList, Qt::Key_Return, Qt::NoModifier,
     Seen::PlayedStation},
    {"KeypadEnterOnStationPlaysIt", Target::StationList, Qt::Key_Enter, Qt::KeypadModifier,
     Seen::PlayedStation},
    {"EnterInAddressPlaysIt", Target::AddressBox, Qt::Key_Return, Qt::NoModifier,
     Seen::PlayedTyped},
    {"EnterOnServerConnects", Target::ServerList, Qt::Key_Return, Qt::NoModifier,
     Seen::ConnectedServer},
    {"DeleteOnStationAsksToRemove", Target::StationList, Qt::Key_Delete, Qt::NoModifier,
     Seen::AskedRemove},
    {"DeleteInAddressOnlyEdits", Target::AddressBox, Qt::Key_Delete, Qt::NoModifier, Seen::Nothing},
    {"DeleteOnServerDoesNothing", Target::ServerList, Qt::Key_Delete, Qt::NoModifier,
     Seen::Nothing},
    {"EnterOnCheckBoxDoesNothing", Target::ShowBalloons, Qt::Key_Return, Qt::NoModifier,
     Seen::Nothing},
    {"EnterOnStopPressesStop", Target::StopButton, Qt::Key_Return, Qt::NoModifier, Seen::Stopped},
    {"EnterOnQuitQuits", Target::QuitButton, Qt::Key_Return, Qt::NoModifier, Seen::Quit},
    {"CtrlQInStationListQuits", Target::StationList, Qt::Key_Q, Qt::ControlModifier, Seen::Quit},
    {"CtrlQInAddressQuits", Target::AddressBox, Qt::Key_Q, Qt::ControlModifier, Seen::Quit},
    {"CtrlQOnCheckBoxQuits", Target::ShowBalloons, Qt::Key_Q, Qt::ControlModifier, Seen::Quit},
    {"ShiftEnterOnStationDoesNothing", Target::StationList, Qt::Key_Return, Qt::ShiftModifier,
     Seen::Nothing},
};

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// Target grows.
QWidget* target(COrvantaDlg& window, Target t) {
    switch (t) {
        case Target::StationList:
            return stationsList(window).widget();
        case Target::ServerList:
            return serversList(window).widget();
        case Target::AddressBox:
            return addressEdit(window);
        case Target::StopButton:
            return dialogControl(window, res::IDC_STOP);
        case Target::QuitButton:
            return dialogControl(window, res::IDOK);
        case Target::ShowBalloons:
            return dialogControl(window, res::IDC_SHOWBALOONS);
    }
    return nullptr;
}

class WindowKeysTest : public ::testing::TestWithParam<KeyCase> {
protected:
    // Turns the recorded traces into one Seen value. The first match wins, so the order matters: a
    // connect whose player calls also include a stop is reported as ConnectedServer, not Stopped.
    // The two counts must be taken after the setup, since the setup plays a station itself.
    Seen seen(const COrvantaDlg& window, const QSignalSpy& ended, qsizetype requestsBefore,
              qsizetype callsBefore) {
        // A second ended signal, or a result other than IDOK, does not count as quitting.
        if (ended.count() == 1 && window.result() == IDOK) {
            return Seen::Quit;
        }
        if (!f.modal.boxes.empty() && f.modal.boxes.back().caption == QStringLiteral("Remove?")) {
            return Seen::AskedRemove;
        }
        // Drops the setup's requests: with [one.pls, two.pls] and requestsBefore at 1, [two.pls]
        // is left. The comparisons below are for the whole list, so an extra request matches
        // neither.
        const QStringList requests = f.downloader.requests.mid(requestsBefore);
        if (requests == QStringList{kTwo[1].address}) {
            return Seen::PlayedStation;
        }
        if (requests == QStringList{kTyped}) {
            return Seen::PlayedTyped;
        }
        // Player calls are searched, not compared as a whole, because other calls may come with
        // the one looked for. The servers list belongs to the station played in the setup, hence
        // the stream of kTwo[0].
        const QStringList calls = f.player.calls().mid(callsBefore);
        if (calls.contains(QStringLiteral("setUrl ") + streamOf(kTwo[0]))) {
            return Seen::ConnectedServer;
        }
        if (calls.contains(QStringLiteral("stop"))) {
            return Seen::Stopped;
        }
        return Seen::Nothing;
    }

    WindowFixture f;
};

TEST_P(WindowKeysTest, KeyRunsTheOperationOfItsFocus) {
    const KeyCase& c = GetParam();
    writeStationsFile(kTwo);
    servePlaylists(f.downloader, kTwo);
    COrvantaDlg& window = f.init();
    // One station played, so the servers list has a row to connect to.
    stationsList(window).SetCurSel(0);
    window.session().playSelectedStation();
    serversList(window).SetCurSel(0);
    // The selection moves on after the first station was played, so Enter on the list has to
    // request the second address, which nothing has requested so far.
    stationsList(window).SetCurSel(1);
    addressEdit(window)->setText(kTyped);
    f.modal.boxes.clear();
    // Queued before the key, so that the remove question finds its answer when it is asked.
    f.modal.answerNext(IDNO);
    const qsizetype requestsBefore = f.downloader.requests.size();
    const qsizetype callsBefore = f.player.calls().size();
    // A spy records only signals emitted after it was made, so it has to exist before the key is
    // sent.
    QSignalSpy ended(&window, &COrvantaDlg::ended);

    QTest::keyClick(target(window, c.target), c.key, c.modifiers);

    EXPECT_EQ(seen(window, ended, requestsBefore, callsBefore), c.seen);
    // A key that did its work but also ended the window fails here.
    if (c.seen != Seen::Quit) {
        EXPECT_TRUE(window.isRunning());
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, WindowKeysTest, ::testing::ValuesIn(kKeyCases), CaseName{});

// The window's shortcuts, each with what shows that it ran.
struct ShortcutCase {
    const char* name;
    Qt::Key key;
    // Used as the condition for spinUntil, so it should only look at the fixture and change
    // nothing.
    std::function<bool(WindowFixture&)> ran;
};

// Compares the whole list of titles, so a second dialog, even with the same title, makes this
// false.
bool opened(const WindowFixture& f, const char* title) {
    return f.modal.dialogTitles == QStringList{QString::fromLatin1(title)};
}

// Rows hold the bare key; the test adds Ctrl. The volume row relies on the test setting 50 before
// init(): one step gives 55, and a chord that ran twice would not match.
const ShortcutCase kShortcuts[] = {
    {"CtrlF", Qt::Key_F,
     [](WindowFixture& f) { return f.window->findStationsDialog() != nullptr; }},
    {"CtrlI", Qt::Key_I, [](WindowFixture& f) { return opened(f, "Import stations"); }},
    {"CtrlE", Qt::Key_E, [](WindowFixture& f) { return opened(f, "Export stations"); }},
    {"CtrlT", Qt::Key_T, [](WindowFixture& f) { return opened(f, "Sleep timer"); }},
    {"CtrlH", Qt::Key_H,
     [](WindowFixture& f) {
         return f.window->historyWindow() != nullptr && f.window->historyWindow()->isVisible();
     }},
    {"CtrlUp", Qt::Key_Up, [](WindowFixture& f) { return f.player.volume == 55; }},
};

struct FocusCase {
    const char* name;
    Target target;
};

const FocusCase kFocuses[] = {{"StationList", Target::StationList},
                              {"ServerList", Target::ServerList},
                              {"AddressBox", Target::AddressBox},
                              {"Button", Target::StopButton},
                              {"CheckBox", Target::ShowBalloons}};

// The pointer refers to an element of kShortcuts, which lives as long as the program, so the cases
// may be copied freely.
struct ShortcutFocusCase {
    std::string name;
    const ShortcutCase* shortcut;
    Target target;
};

// Crosses the 6 shortcuts with the 5 focus places into 30 cases, with names such as
// "CtrlFInStationList". The outer loop must go by reference, or the stored pointer would refer to
// a loop variable that is gone.
std::vector<ShortcutFocusCase> shortcutFocusCases() {
    std::vector<ShortcutFocusCase> cases;
    for (const ShortcutCase& shortcut : kShortcuts) {
        for (const FocusCase& focus : kFocuses) {
            cases.push_back(
                {std::string(shortcut.name) + "In" + focus.name, &shortcut, focus.target});
        }
    }
    return cases;
}

// No control keeps a window shortcut for itself: the address box's line
// edit, for one, would take Ctrl+E as "end of line".
TEST(WindowShortcutsTest, EveryShortcutWorksWhereverTheFocusIs) {
    for (const ShortcutFocusCase& c : shortcutFocusCases()) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so that a dialog title or window left by one chord cannot
        // satisfy the next.
        WindowFixture g;
        g.preferences.setVolume(50);
        COrvantaDlg& window = g.init();
        QApplication::setActiveWindow(&window);
        // Keyboard focus needs an active window; without this wait the focus check below could
        // fail for a reason unrelated to the chord.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QWidget* focus = target(window, c.target);
        focus->setFocus();
        // Makes sure the chord really starts at the intended control, and not at one that kept the
        // focus.
        ASSERT_EQ(QApplication::focusWidget(), focus);
        QTest::keyClick(focus, c.shortcut->key, Qt::ControlModifier);
        // The effect may arrive after keyClick has returned, so it is waited for.
        EXPECT_TRUE(WindowFixture::spinUntil([&] { return c.shortcut->ran(g); }));
        EXPECT_TRUE(window.isRunning());
    }
}

// Which chords a line edit keeps depends on the desktop's key scheme (Ctrl+E
// under X11's); Undo it keeps under every scheme, so a window shortcut on its
// chord shows that the window's shortcut wins.
TEST(WindowShortcutsTest, AChordTheAddressBoxWouldKeepGoesToTheWindow) {
    WindowFixture f;
    COrvantaDlg& window = f.init();
    int ran = 0;
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), &window);
    QObject::connect(shortcut, &QShortcut::activated, &window, [&ran] { ++ran; });
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QLineEdit* address = addressEdit(window);
    address->setFocus();
    // Typed key by key because setText clears a line edit's undo history. With nothing to undo,
    // the text check below would hold even if the edit had taken the chord.
    QTest::keyClicks(address, QStringLiteral("http://127.0.0.1:1/a"));
    QTest::keyClick(address, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(address->text(), QStringLiteral("http://127.0.0.1:1/a"));
}

TEST(WindowKeysRuleTest, OnlyTheWindowsChordsAreTakenFromALineEdit) {
    // Delete is listed although it must stay with the edit: matching a shortcut is not enough when
    // the key has neither Ctrl nor Alt. Ctrl+A is the opposite case, a chord that is not in the
    // list.
    const QList<QKeySequence> shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_E),
                                           QKeySequence(Qt::ALT | Qt::Key_M),
                                           QKeySequence(Qt::Key_Delete)};
    struct Case {
        QKeyCombination pressed;
        bool taken;
    };
    // The keypad flag tells only where a key sits, so Ctrl+E with it still matches. Shift makes a
    // different chord, so Ctrl+Shift+E does not.
    const Case cases[] = {
        {Qt::CTRL | Qt::Key_E, true},
        {Qt::ALT | Qt::Key_M, true},
        {QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_E), true},
        // The edit's own chords and plain keys stay with it.
        {Qt::CTRL | Qt::Key_A, false},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_E, false},
        {QKeyCombination(Qt::Key_Delete), false},
        {QKeyCombination(Qt::Key_E), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windowTakesChord(c.pressed, shortcuts), c.taken)
            << QKeySequence(c.pressed).toString().toStdString();
    }
}

// Q without Ctrl must give None for each focus listed, although Ctrl+Q quits; the modifiers
// decide, not the letter alone.
TEST(WindowKeysRuleTest, EscapeAndPlainLettersAreLeftToTheControls) {
    for (KeyFocus focus :
         {KeyFocus::StationList, KeyFocus::ServerList, KeyFocus::AddressBox, KeyFocus::Other}) {
        EXPECT_EQ(keyOperation(focus, Qt::Key_Escape, Qt::NoModifier), KeyOperation::None);
        EXPECT_EQ(keyOperation(focus, Qt::Key_Q, Qt::NoModifier), KeyOperation::None);
    }
}

}  // namespace
