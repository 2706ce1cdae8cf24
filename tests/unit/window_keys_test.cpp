/*
 * Presses one key in one control of the dialog and checks, table row by table row, which operation
 * the window carried out. The parameterized test first brings the window into a state where the
 * possible outcomes can be told apart, notes how many requests and player calls already exist, and
 * then sends the key. seen() turns what was added since then, plus the message boxes and the ended
 * signal, into a single Seen value. A separate test asks keyOperation directly, without a window.
 */
#include "support/CaseName.h"
#include "support/StationHelpers.h"
#include "support/WindowFixture.h"
#include "ui/WindowKeys.h"

#include <gtest/gtest.h>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Two stations are needed so that the one already played (One) differs from the one selected when
// the key arrives (Two).
const Stations kTwo = {{QStringLiteral("One"), QStringLiteral("http://127.0.0.1:1/one.pls")},
                       {QStringLiteral("Two"), QStringLiteral("http://127.0.0.1:1/two.pls")}};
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

// The same key is tried in several places because the focus decides: Delete asks to remove in the
// station list but does nothing in the server list. Modifiers count too: Shift+Return on a station
// is ignored, while the keypad modifier that comes with Key_Enter must not block playing.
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

class WindowKeysTest : public ::testing::TestWithParam<KeyCase> {
protected:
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
        // Reached only if t holds a value outside the enumerators, since each case above returns.
        return nullptr;
    }

    // The order of the checks matters, because one operation can leave several traces. Playing or
    // connecting may also stop the player, so a plain "stop" is looked for last.
    Seen seen(const COrvantaDlg& window, const QSignalSpy& ended, qsizetype requestsBefore,
              qsizetype callsBefore) {
        // A window that ended with another result than IDOK does not count as quitting.
        if (ended.count() == 1 && window.result() == IDOK) {
            return Seen::Quit;
        }
        if (!f.modal.boxes.empty() && f.modal.boxes.back().caption == QStringLiteral("Remove?")) {
            return Seen::AskedRemove;
        }
        // Compares the whole remainder, so exactly one new request must have been made; a second
        // one would not match.
        const QStringList requests = f.downloader.requests.mid(requestsBefore);
        if (requests == QStringList{kTwo[1].address}) {
            return Seen::PlayedStation;
        }
        if (requests == QStringList{kTyped}) {
            return Seen::PlayedTyped;
        }
        const QStringList calls = f.player.calls().mid(callsBefore);
        // The server row belongs to station One, which was played during the setup, so connecting
        // shows as One's stream although Two is selected by then.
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
    // Selecting Two without playing it makes a request for Two's address proof that the key played
    // the selection.
    stationsList(window).SetCurSel(1);
    addressEdit(window)->setText(kTyped);
    f.modal.boxes.clear();
    // keyClick returns only after the key was handled, so the reply to a box has to be queued
    // beforehand.
    f.modal.answerNext(IDNO);
    // Playing station One has already left entries in both logs. With one earlier request, mid(1)
    // in seen() leaves just what the key caused.
    const qsizetype requestsBefore = f.downloader.requests.size();
    const qsizetype callsBefore = f.player.calls().size();
    // A spy records only signals emitted after its construction, so it must exist before the key
    // press.
    QSignalSpy ended(&window, &COrvantaDlg::ended);

    QTest::keyClick(target(window, c.target), c.key, c.modifiers);

    EXPECT_EQ(seen(window, ended, requestsBefore, callsBefore), c.seen);
    if (c.seen != Seen::Quit) {
        EXPECT_TRUE(window.isRunning());
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, WindowKeysTest, ::testing::ValuesIn(kKeyCases), CaseName{});

// Plain Q differs from the quitting Ctrl+Q only in its modifier, so this guards typing a "q" in
// the address box.
TEST(WindowKeysRuleTest, EscapeAndPlainLettersAreLeftToTheControls) {
    for (KeyFocus focus :
         {KeyFocus::StationList, KeyFocus::ServerList, KeyFocus::AddressBox, KeyFocus::Other}) {
        EXPECT_EQ(keyOperation(focus, Qt::Key_Escape, Qt::NoModifier), KeyOperation::None);
        EXPECT_EQ(keyOperation(focus, Qt::Key_Q, Qt::NoModifier), KeyOperation::None);
    }
}

}  // namespace
