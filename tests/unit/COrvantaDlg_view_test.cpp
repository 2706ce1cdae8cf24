/*
 * Checks what the user sees of the main window: title, station line, indicators, menu bar, layout,
 * kept size and place, and where failures are told. The first tests call plain functions for texts
 * and positions with tables of numbers and need no window. The rest use WindowViewTest, which
 * prepares three stations with playlists, builds the window in start() and reaches menu entries
 * through item(). Time is moved by advancing f.steadyClock and then running a tick, because the
 * running texts are refreshed there.
 */
#include "app/SessionMediaControl.h"
#include "support/CaseName.h"
#include "support/QtPrinters.h"
#include "support/StationHelpers.h"
#include "support/WindowFixture.h"
#include "ui/Resources.h"
#include "ui/WindowTexts.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Rows 0, 1 and 2, in this order; tests select by row and compare with the name or address found
// here.
const Stations kStations = {
    {QStringLiteral("First FM"), QStringLiteral("http://127.0.0.1:1/a.pls")},
    {QStringLiteral("Second FM"), QStringLiteral("http://127.0.0.1:1/b.pls")},
    {QStringLiteral("Third FM"), QStringLiteral("http://127.0.0.1:1/c.pls")}};

TEST(WindowTextsTest, TitleNamesTheStationBeforeTheProgram) {
    // With no station the program's name stands alone, without the dash.
    EXPECT_EQ(windowTitle(QString()), QStringLiteral("Orvanta"));
    EXPECT_EQ(windowTitle(QStringLiteral("Radio One")), QStringLiteral("Radio One \u2013 Orvanta"));
}

TEST(WindowTextsTest, RecordingAndSleepIndicators) {
    // Times are cut down to whole seconds: 59999 ms shows 0:59, not 1:00. Hours appear once
    // needed, so 3600 + 62 s gives 1:01:02. No value means no recording and an empty text, while a
    // negative time shows as 0:00.
    const struct {
        std::optional<std::chrono::milliseconds> elapsed;
        const char* text;
    } recordings[] = {
        {std::nullopt, ""},
        {0ms, "\u25cf REC 0:00"},
        {59999ms, "\u25cf REC 0:59"},
        {65s, "\u25cf REC 1:05"},
        {3600s + 62s, "\u25cf REC 1:01:02"},
        {-5s, "\u25cf REC 0:00"},
    };
    for (const auto& c : recordings) {
        // The table holds UTF-8 bytes in plain char strings, so the dot at the front needs
        // fromUtf8 to survive.
        EXPECT_EQ(recordingText(c.elapsed), QString::fromUtf8(c.text));
    }
    // Zero minutes stands for no sleep timer and gives an empty text.
    EXPECT_EQ(sleepText(0), QString());
    EXPECT_EQ(sleepText(12), QStringLiteral("Sleep in 12 min"));
}

struct BesideCase {
    // Becomes the test's name through CaseName(), so it has to be unique in its table and made of
    // letters and digits.
    const char* name;
    QRect main;
    QPoint expected;
};

class BesideTest : public ::testing::TestWithParam<BesideCase> {};

// A 1000 x 700 screen and a 300 x 400 window to place.
TEST_P(BesideTest, OpensBesideTheMainWindowOnTheScreen) {
    EXPECT_EQ(besidePosition(GetParam().main, QSize(300, 400), QRect(0, 0, 1000, 700)),
              GetParam().expected);
}

// The right side is tried first: 100 + 500 = 600, and 600 + 300 fits into 1000. From 450 it would
// end at 1250, so the left side gives 450 - 300 = 150. With neither side free the window ends at
// the right edge, 1000 - 300 = 700. Vertically it follows the main window within the screen: 500 +
// 400 passes 700, so y becomes 300, and -80 becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Places, BesideTest,
    ::testing::Values(BesideCase{"RightOfIt", QRect(100, 50, 500, 400), QPoint(600, 50)},
                      BesideCase{"LeftWhenTheRightIsFull", QRect(450, 50, 500, 400),
                                 QPoint(150, 50)},
                      BesideCase{"AtTheRightEdgeWhenNeitherSideHasRoom", QRect(100, 50, 800, 400),
                                 QPoint(700, 50)},
                      BesideCase{"KeptAboveTheBottom", QRect(100, 500, 500, 150), QPoint(600, 300)},
                      BesideCase{"KeptBelowTheTop", QRect(100, -80, 500, 400), QPoint(600, 0)}),
    CaseName());

struct PlaceCase {
    const char* name;
    // A null rectangle means no place has been kept yet.
    QRect kept;
    QRect expected;
};

class RestoredPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

// A 1000 x 700 screen and a window of at least 400 x 300.
TEST_P(RestoredPlaceTest, KeptPlaceWhileItCanBeTakenHoldOf) {
    EXPECT_EQ(restoredPlace(GetParam().kept, QSize(400, 300), QRect(0, 0, 1000, 700)),
              GetParam().expected);
}

// The fallback is the smallest size, centred: (1000 - 400) / 2 = 300 and (700 - 300) / 2 = 200. It
// also replaces a kept size when the place cannot be used, as for x = 2500 or a title bar at y =
// -100. At x = 800 a 200 pixel strip is still on screen, enough to keep the place. A size that is
// too small grows to 400 x 300 without moving.
INSTANTIATE_TEST_SUITE_P(
    Places, RestoredPlaceTest,
    ::testing::Values(
        PlaceCase{"NeverKept", QRect(), QRect(300, 200, 400, 300)},
        PlaceCase{"Kept", QRect(20, 30, 600, 500), QRect(20, 30, 600, 500)},
        PlaceCase{"NeverSmallerThanTheTemplate", QRect(20, 30, 100, 100), QRect(20, 30, 400, 300)},
        PlaceCase{"PartlyOffTheRightStillHeld", QRect(800, 30, 600, 500), QRect(800, 30, 600, 500)},
        PlaceCase{"OnAScreenNoLongerThere", QRect(2500, 30, 600, 500), QRect(300, 200, 400, 300)},
        PlaceCase{"TitleAboveTheScreen", QRect(20, -100, 600, 500), QRect(300, 200, 400, 300)}),
    CaseName());

class WindowViewTest : public ::testing::Test {
protected:
    // Runs before start(), so the window finds the stations and their playlists when it is built.
    void SetUp() override {
        writeStationsFile(kStations);
        servePlaylists(f.downloader, kStations);
    }
    // Gives back the window with the record of boxes emptied, so tests can count boxes from zero.
    COrvantaDlg& start() {
        COrvantaDlg& window = f.init();
        f.modal.boxes.clear();  // the missing settings file's warning
        return window;
    }
    QMenuBar* menuBar() const { return f.window->findChild<QMenuBar*>(); }
    // The menu bar's item whose text begins with text, or null.
    QAction* item(const QString& text) const {
        // The first match in menu order wins, and the key after the tab need not be given: "Next"
        // finds the entry "Next\tCtrl+PgDown". Entries whose text changes are still found by their
        // beginning.
        for (QAction* menu : menuBar()->actions()) {
            for (QAction* action : menu->menu()->actions()) {
                if (action->text().startsWith(text)) {
                    return action;
                }
            }
        }
        return nullptr;
    }

    WindowFixture f;
};

TEST_F(WindowViewTest, TitleAndStationLineNameTheStationPlaying) {
    COrvantaDlg& window = start();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orvanta"));
    stationsList(window).SetCurSel(1);
    window.session().playSelectedStation();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Second FM \u2013 Orvanta"));
    EXPECT_EQ(label(window, res::IDC_STATIONLINE)->text(), QStringLiteral("Second FM"));

    // The address is not one of the three stations, so there is no name to show and the general
    // text takes its place.
    window.session().playAddress(QStringLiteral("http://127.0.0.1:1/typed.pls"));
    EXPECT_EQ(label(window, res::IDC_STATIONLINE)->text(), QStringLiteral("User's station"));

    window.session().stopPlaying();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orvanta"));
    EXPECT_EQ(label(window, res::IDC_STATIONLINE)->text(), QString());
}

// The Output menu chooses where the sound goes; while the Snapcast server
// plays, the station line and the tooltip name it, and a lost server is told
// once, by notification while the window is hidden.
TEST_F(WindowViewTest, TheOutputMenuChoosesAndTheServerIsNamedWhileItPlays) {
    // Both settings come before start(), so the window begins with the Snapcast server chosen.
    f.player.withOutputs = true;
    f.preferences.setOutputKind(QStringLiteral("snapcast"));
    COrvantaDlg& window = start();
    QAction* here = item(QStringLiteral("This computer"));
    QAction* snapcast = item(QStringLiteral("Snapcast server"));
    ASSERT_NE(here, nullptr);
    ASSERT_NE(snapcast, nullptr);
    for (QMenu* menu : menuBar()->findChildren<QMenu*>()) {
        if (menu->actions().contains(snapcast)) {
            EXPECT_EQ(menu->title(), QStringLiteral("&Output"));
            // Sent by hand because no menu is really opened here; the check marks are read after
            // it.
            Q_EMIT menu->aboutToShow();
        }
    }
    EXPECT_TRUE(snapcast->isChecked());
    EXPECT_FALSE(here->isChecked());

    stationsList(window).SetCurSel(1);
    window.session().playSelectedStation();
    EXPECT_EQ(label(window, res::IDC_STATIONLINE)->text(),
              QStringLiteral("Second FM on Snapcast (127.0.0.1)"));
    ASSERT_NE(f.shellTray.lastCall(), nullptr);
    // The server's name goes on a second line of the tooltip, while the station line carries it in
    // the same line.
    EXPECT_TRUE(
        f.shellTray.lastCall()->data.szTip.contains(QStringLiteral("\non Snapcast (127.0.0.1)")))
        << f.shellTray.lastCall()->data.szTip.toStdString();

    // Changing the output during play shows at once in the preference, the player, the station
    // line and the tooltip, without a tick.
    here->trigger();
    EXPECT_EQ(f.preferences.values().outputKind, QStringLiteral("local"));
    EXPECT_EQ(f.player.outputs.used.back().kind, OutputKind::Local);
    EXPECT_EQ(label(window, res::IDC_STATIONLINE)->text(), QStringLiteral("Second FM"));
    EXPECT_FALSE(f.shellTray.lastCall()->data.szTip.contains(QStringLiteral("Snapcast")));

    // The tray's Output menu carries the same choice by command id.
    f.player.outputs.reachable = false;
    window.hide();
    f.shellTray.click(static_cast<unsigned>(res::IDR_TRAYMENU), WM_RBUTTONUP);
    QMenu* trayOutput = nullptr;
    for (QAction* action : window.trayIcon().openMenu()->actions()) {
        // Matched by text as well, because Stations can be a submenu of the same tray menu.
        if (action->menu() != nullptr && action->text() == QStringLiteral("Output")) {
            trayOutput = action->menu();
        }
    }
    ASSERT_NE(trayOutput, nullptr);
    ASSERT_EQ(trayOutput->actions().size(), 2);
    EXPECT_TRUE(trayOutput->actions()[0]->isChecked());
    EXPECT_EQ(trayOutput->actions()[1]->data().toInt(), res::ID_OUTPUT_SNAPCAST);
    window.dispatch(COrvantaDlg::Notification::Command, res::ID_OUTPUT_SNAPCAST);
    EXPECT_EQ(f.preferences.values().outputKind, QStringLiteral("snapcast"));
    // Several ticks, to show that the notice is not repeated. The preference stays at snapcast
    // although the sound has gone back to this computer.
    f.runTicks(3);
    EXPECT_EQ(f.player.outputs.used.back().kind, OutputKind::Local);
    int told = 0;
    for (const FakeShellTray::Call& call : f.shellTray.calls) {
        // Looks through all calls, not just the last one, so a second notice would raise the count
        // to 2.
        told += call.data.szInfo.contains(QStringLiteral("cannot be reached")) ? 1 : 0;
    }
    EXPECT_EQ(told, 1);
    EXPECT_EQ(label(window, res::IDC_STATIONLINE)->text(), QStringLiteral("Second FM"));
}

TEST_F(WindowViewTest, MediaControlsOfferNextAndPreviousAsTheListWouldDoThem) {
    COrvantaDlg& window = start();
    // Built on the window's session, so a row selected in the list has to reach its listener and
    // its state.
    SessionMediaControl control(window.session());
    int changes = 0;
    control.setStateListener([&] { ++changes; });
    const struct {
        int row;
        bool next;
        bool previous;
    } cases[] = {{-1, false, false}, {0, true, false}, {1, true, true}, {2, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const int before = changes;
        stationsList(window).SetCurSel(c.row);
        // More than one notice for a row is acceptable, none is not, hence greater than and not an
        // exact count.
        EXPECT_GT(changes, before) << "a new row is news to the controls";
        EXPECT_EQ(control.mediaState().canGoNext, c.next);
        EXPECT_EQ(control.mediaState().canGoPrevious, c.previous);
    }
    // Next on the last station does nothing, as the controls said.
    window.session().nextStation();
    EXPECT_TRUE(f.downloader.requests.isEmpty());
}

TEST_F(WindowViewTest, RecordingShowsItsRunningTime) {
    COrvantaDlg& window = start();
    window.session().playSelectedStation();
    EXPECT_EQ(label(window, res::IDC_RECORDINGTEXT)->text(), QString());
    window.toggleRecording();
    EXPECT_EQ(label(window, res::IDC_RECORDINGTEXT)->text(), QStringLiteral("\u25cf REC 0:00"));
    // The fake clock moves by 65 s at once, and the tick after it turns that into 1:05. The label
    // does not change from the clock alone.
    f.steadyClock.advance(65s);
    f.runTicks(1);
    EXPECT_EQ(label(window, res::IDC_RECORDINGTEXT)->text(), QStringLiteral("\u25cf REC 1:05"));

    // A recording that ends by a failure takes its indicator with it.
    f.recorder.failure = QStringLiteral("Disk full");
    f.runTicks(1);
    EXPECT_EQ(label(window, res::IDC_RECORDINGTEXT)->text(), QString());
}

TEST_F(WindowViewTest, SleepTimerShowsItsMinutes) {
    COrvantaDlg& window = start();
    window.clockRadio().startSleep(12);
    EXPECT_EQ(label(window, res::IDC_SLEEPTEXT)->text(), QStringLiteral("Sleep in 12 min"));
    // 12 minutes less 2 leave 10. Starting and cancelling change the label at once, while time
    // passing needs a tick.
    f.steadyClock.advance(2min);
    f.runTicks(1);
    EXPECT_EQ(label(window, res::IDC_SLEEPTEXT)->text(), QStringLiteral("Sleep in 10 min"));
    window.clockRadio().cancelSleep();
    EXPECT_EQ(label(window, res::IDC_SLEEPTEXT)->text(), QString());
}

TEST_F(WindowViewTest, MenuBarHoldsEveryItemWithItsKey) {
    start();
    // One line for each menu: its title, a colon, then the entries joined by bars, with "-" for a
    // separator and the key after a tab. Comparing whole lines fixes order, wording and keys
    // together, so a new or moved entry has to be entered here too.
    const QStringList expected = {
        QStringLiteral("&Station: New...\tCtrl+N|Edit...\tF2|Remove...\tDel|-|Find stations..."
                       "\tCtrl+F|Import stations...\tCtrl+I|Export stations...\tCtrl+E|-|Quit"
                       "\tCtrl+Q"),
        QStringLiteral("&Playback: Play\tCtrl+P|Stop\tCtrl+S|Previous\tCtrl+PgUp|Next\tCtrl+PgDown|"
                       "-|Record\tCtrl+R|Sleep timer...\tCtrl+T|Alarm...\tCtrl+L"),
        QStringLiteral("&Output: This computer|Snapcast server"),
        QStringLiteral("&View: History...\tCtrl+H"),
        QStringLiteral("&Help: -|&About Orvanta...\tF1"),
    };
    QStringList menus;
    for (const QAction* menu : menuBar()->actions()) {
        QStringList items;
        for (const QAction* action : menu->menu()->actions()) {
            items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        menus << menu->text() + QStringLiteral(": ") + items.join(u'|');
    }
    EXPECT_EQ(menus, expected);
}

TEST_F(WindowViewTest, MenuItemsDoWhatTheirButtonsDo) {
    COrvantaDlg& window = start();
    stationsList(window).SetCurSel(0);
    // From row 0, Next selects row 1 and requests its address. The wait is needed because the
    // entry acts through the event loop, as do the ones below.
    item(QStringLiteral("Next"))->trigger();
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return !f.downloader.requests.isEmpty(); }));
    EXPECT_EQ(f.downloader.requests, QStringList{kStations[1].address});
    EXPECT_EQ(stationsList(window).GetCurSel(), 1);

    item(QStringLiteral("Stop"))->trigger();
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return !window.tuner().wanted(); }));

    item(QStringLiteral("Record"))->trigger();
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return !f.recorder.calls.isEmpty(); }));
    item(QStringLiteral("History"))->trigger();
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return window.historyWindow() != nullptr; }));

    // The answer is queued before Remove opens its box; answering No leaves the station in the
    // list.
    f.modal.answerNext(IDNO);
    item(QStringLiteral("Remove"))->trigger();
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return !f.modal.boxes.empty(); }));
    EXPECT_EQ(f.modal.boxes.front().caption, QStringLiteral("Remove?"));
}

TEST_F(WindowViewTest, RecordItemSaysWhyItIsOff) {
    start();
    // Changed after the window was built, so the entry can pick it up only when the menu is about
    // to show.
    f.recorder.available = RecordAvailability::Hls;
    // Playback is the second menu of the bar, as the list of all menus above has it.
    QAction* playback = menuBar()->actions().at(1);
    Q_EMIT playback->menu()->aboutToShow();
    QAction* record = item(QStringLiteral("Record"));
    EXPECT_EQ(record->text(), QStringLiteral("Record (not for HLS streams)\tCtrl+R"));
    EXPECT_FALSE(record->isEnabled());
}

// Every pair of controls that did not overlap in the template.
std::vector<std::pair<QWidget*, QWidget*>> apart(const COrvantaDlg& window) {
    // Controls of the template are recognised by their controlIndex property, which leaves out the
    // menu bar and other children without one. Group boxes are skipped because they surround other
    // controls and would overlap them by design.
    std::vector<QWidget*> controls;
    for (QObject* child : window.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && widget->property("controlIndex").isValid() &&
            qobject_cast<QGroupBox*>(widget) == nullptr) {
            controls.push_back(widget);
        }
    }
    std::vector<std::pair<QWidget*, QWidget*>> pairs;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        // Starting at i + 1 takes each pair once and never pairs a control with itself.
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            if (!controls[i]->geometry().intersects(controls[j]->geometry())) {
                pairs.emplace_back(controls[i], controls[j]);
            }
        }
    }
    return pairs;
}

TEST_F(WindowViewTest, GrowsFromItsTemplateSizeAndTheListsTakeTheRoom) {
    COrvantaDlg& window = start();
    const QSize smallest = window.size();
    EXPECT_EQ(window.minimumSize(), smallest);
    EXPECT_EQ(window.font(), QApplication::font());
    // Taken at the smallest size; whatever was apart then must still be apart after growing.
    const auto pairs = apart(window);
    QWidget* stationList = stationsList(window).widget();
    QWidget* serverList = serversList(window).widget();
    const QRect stationsBefore = stationList->geometry();
    const QRect serversBefore = serverList->geometry();
    const QRect quitBefore = dialogControl(window, res::IDOK)->geometry();

    // Of the 300 extra pixels in width the station list takes 200 and the server list 100. The
    // server list also moves right by 200, pushed by its neighbour. Both edges the Quit button
    // follows move, so it shifts by the full 300 and 200.
    window.resize(smallest + QSize(300, 200));
    EXPECT_EQ(stationList->width(), stationsBefore.width() + 200);
    EXPECT_EQ(stationList->height(), stationsBefore.height() + 200);
    EXPECT_EQ(serverList->width(), serversBefore.width() + 100);
    EXPECT_EQ(serverList->x(), serversBefore.x() + 200);
    EXPECT_EQ(dialogControl(window, res::IDOK)->geometry(), quitBefore.translated(300, 200));
    for (const auto& [a, b] : pairs) {
        EXPECT_FALSE(a->geometry().intersects(b->geometry()))
            << a->objectName().toStdString() << " runs into " << b->objectName().toStdString();
    }
    for (QObject* child : window.children()) {
        // Hidden controls are left out, as their place does not matter to the user.
        if (auto* widget = qobject_cast<QWidget*>(child); widget && widget->isVisibleTo(&window)) {
            EXPECT_TRUE(window.rect().contains(widget->geometry()))
                << widget->objectName().toStdString();
        }
    }

    // The minimum size refuses the smaller one, and the station list has to land exactly where it
    // began, with no drift from rounding.
    window.resize(smallest - QSize(50, 50));
    EXPECT_EQ(window.size(), smallest);
    EXPECT_EQ(stationList->geometry(), stationsBefore);
}

TEST_F(WindowViewTest, SizeAndPlaceAreKeptForTheNextStart) {
    COrvantaDlg& window = start();
    const QSize larger = window.size() + QSize(120, 80);
    window.resize(larger);
    window.move(40, 30);
    window.OnBnClickedOk();
    // Compared with pos() and not with (40, 30), since the platform may place the window elsewhere
    // than asked.
    EXPECT_EQ(f.preferences.windowGeometry(), QRect(window.pos(), larger));

    // Builds a second window on the same fixture, so the reference to the first one must not be
    // used after this.
    COrvantaDlg& again = f.init();
    EXPECT_EQ(again.size(), larger);
    EXPECT_EQ(again.pos(), f.preferences.windowGeometry().topLeft());
}

TEST_F(WindowViewTest, FailuresWhileHiddenInTheTrayAreNotifications) {
    COrvantaDlg& window = start();
    // The folder does not exist, so opening the file for writing fails and every export in this
    // test is a failure to be told.
    const QString unwritable = QStringLiteral("no-such-folder/stations.m3u");

    window.OnBnClickedMinimize();
    ASSERT_TRUE(window.isHidden());
    // Removes the calls made by minimising, so that the last call can only come from the failed
    // export.
    f.shellTray.calls.clear();
    window.exportStationsTo(unwritable);
    EXPECT_TRUE(f.modal.boxes.empty());
    const FakeShellTray::Call* notice = f.shellTray.lastCall();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->data.szInfoTitle, QStringLiteral("Error!"));
    EXPECT_TRUE(notice->data.szInfo.startsWith(QStringLiteral("Could not save ") + unwritable))
        << notice->data.szInfo.toStdString();
    EXPECT_EQ(notice->data.dwInfoFlags, NIIF_ERROR);

    // A notification the desktop refuses leaves the box as the only way to tell.
    f.shellTray.refuseModify = true;
    window.exportStationsTo(unwritable);
    // The window is still hidden, so this single box comes from the refused notification.
    EXPECT_EQ(f.modal.boxes.size(), 1u);

    f.shellTray.refuseModify = false;
    // Shown again, the window tells failures by a box even though notifications work, which makes
    // two boxes in all.
    window.Handler_ShowWindow();
    window.exportStationsTo(unwritable);
    ASSERT_EQ(f.modal.boxes.size(), 2u);
    EXPECT_EQ(f.modal.boxes.back().caption, QStringLiteral("Error!"));
}

}  // namespace
