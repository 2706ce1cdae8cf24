/*
 * Checks the tray icon from both ends: what the window sends to a faked shell, and what clicks and
 * menu choices coming back from it do to the window. start() writes the settings and builds the
 * window; tests then click, run ticks or make the tray host come and go, and read the recorded
 * calls in f.shellTray. The icon's own record, iconData(), is looked at separately, since it can
 * hold a text the shell was not sent. A derived fixture adds numbered stations with playlists for
 * the tests of the stations' submenu.
 */
#include "support/CaseName.h"
#include "support/StationHelpers.h"
#include "support/WindowFixture.h"
#include "ui/Resources.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QStyle>

#include <iterator>
#include <optional>

namespace {

using Request = FakeShellTray::Request;
using Host = ShellTray::Host;

// The id under which the window adds its icon; simulated clicks carry it too, so both must stay
// equal.
constexpr unsigned kIconId = 135;

// Six lines, with an option that is off still holding its place. settingsFile(false, true) gives
// 0, Stopped, an empty line, Start Minimized, Not Extended Stop and Time Only.
QByteArray settingsFile(bool balloons, bool startMinimized) {
    return QByteArray("0\r\nStopped\r\n") + (balloons ? "ShowBaloons" : "") + "\r\n" +
           (startMinimized ? "Start Minimized" : "Start Normally") +
           "\r\nNot Extended Stop\r\nTime Only\r\n";
}

// QIcon has no equality operator, so both icons are rendered at 64 pixels and their pixels
// compared. Two separately built icons with the same picture count as equal.
bool sameImage(const QIcon& a, const QIcon& b) {
    return a.pixmap(64).toImage() == b.pixmap(64).toImage();
}

class TrayWindowTest : public ::testing::Test {
protected:
    WindowFixture f;

    COrvantaDlg& start(bool startMinimized = false, bool balloons = false) {
        // The settings have to be on disk before f.init(), because the window takes its start mode
        // from them. EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a function that
        // returns a value.
        QFile file(QStringLiteral("Settings.settings"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(settingsFile(balloons, startMinimized));
        // Closing flushes the buffered bytes; without it the window could read an empty file.
        file.close();
        return f.init();
    }

    void clickMinimize() { dialogControlAs<QPushButton>(*f.window, res::IDC_MINIMIZE)->click(); }

    // The tooltips the shell was sent, in order.
    QStringList tooltipsSent() const {
        QStringList tips;
        for (const FakeShellTray::Call& call : f.shellTray.calls) {
            // A Modify that changes just the picture or a balloon has no NIF_TIP and is skipped.
            // The text sent with the first Add is skipped too, so a fresh window yields an empty
            // list.
            if (call.request == Request::Modify && (call.data.uFlags & NIF_TIP)) {
                tips << call.data.szTip;
            }
        }
        return tips;
    }

    // Qt reports a minimised window as visible, so both conditions are needed.
    bool shownNormally() const { return f.window->isVisible() && !f.window->isMinimized(); }

    void doubleClickIcon() { f.shellTray.click(kIconId, WM_LBUTTONDBLCLK); }
};

TEST_F(TrayWindowTest, TheIconIsCreatedReadyThenGetsTheProgramsImage) {
    start();
    const std::vector<FakeShellTray::Call>& calls = f.shellTray.calls;
    // Stops the test before calls[0] and calls[1] would read past the end.
    ASSERT_GE(calls.size(), 2u);
    const NotifyIconData& add = calls[0].data;
    EXPECT_EQ(calls[0].request, Request::Add);
    EXPECT_EQ(add.uID, kIconId);
    EXPECT_EQ(add.uCallbackMessage, 0x800Au);
    EXPECT_EQ(add.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    EXPECT_EQ(add.szTip, QStringLiteral("Orvanta is ready."));
    EXPECT_TRUE(add.szInfo.isEmpty());
    EXPECT_TRUE(sameImage(add.hIcon,
                          QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation)));

    EXPECT_EQ(calls[1].request, Request::Modify);
    // The second call carries the picture alone, so the tooltip given with the Add stays in force.
    EXPECT_EQ(calls[1].data.uFlags, NIF_ICON);
    EXPECT_TRUE(sameImage(calls[1].data.hIcon, res::icon(res::IDI_TRAYICON)));
    EXPECT_TRUE(f.window->trayIcon().isIconShown());
}

TEST_F(TrayWindowTest, TheTooltipTellsWhereTheWindowIs) {
    start();
    ASSERT_TRUE(shownNormally());

    clickMinimize();
    EXPECT_TRUE(f.window->isHidden());
    EXPECT_EQ(tooltipsSent(), QStringList{QStringLiteral("Orvanta is minimized.")});

    doubleClickIcon();
    // The window comes back through the event loop, not during the click, hence the wait.
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return shownNormally(); }));
    EXPECT_EQ(tooltipsSent().last(), QStringLiteral("Orvanta is shown."));

    // Shown already: the window is brought forward and says so again.
    doubleClickIcon();
    // Three texts by now: minimized, shown, and shown again. The repeat is sent although the text
    // has not changed.
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return tooltipsSent().size() == 3; }));
    EXPECT_EQ(tooltipsSent().last(), QStringLiteral("Orvanta is shown."));
    EXPECT_TRUE(shownNormally());
}

TEST_F(TrayWindowTest, StartingMinimisedHidesToTheTrayAndStaysReady) {
    start(true);
    EXPECT_TRUE(f.window->isHidden());
    // Hiding at start sends no "minimized" text, unlike the Minimize button, so the record keeps
    // the one from the Add.
    EXPECT_TRUE(tooltipsSent().isEmpty());
    EXPECT_EQ(f.window->trayIcon().iconData().szTip, QStringLiteral("Orvanta is ready."));
}

TEST_F(TrayWindowTest, TheTrayMenuShowsTheWindowAgain) {
    start(true);
    f.shellTray.click(kIconId, WM_RBUTTONUP);
    QMenu* menu = f.window->trayIcon().openMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> items = menu->actions();
    struct Item {
        QString text;  // empty for a separator
        int id;
        bool enabled;
    };
    // The order matters beyond this test: Stations sits at index 9, and the test with fifty
    // stations reaches the host's submenu by that number.
    const Item expected[] = {
        {QStringLiteral("&Show window"), 32771, true},
        {QString(), 0, true},
        {QStringLiteral("&Play"), 32772, true},
        {QStringLiteral("&Stop"), 32773, true},
        {QStringLiteral("&Next station"), 32775, true},
        {QStringLiteral("P&revious station"), 32776, true},
        {QString(), 0, true},
        {QStringLiteral("Orvanta 1.0, free internet radio"), 32774, false},
        {QString(), 0, true},
        {QStringLiteral("Stations"), 0, false},  // no stations yet
        {QStringLiteral("Output"), 0, true},
        {QStringLiteral("Sleep timer..."), 32792, true},
        {QStringLiteral("Record"), 32793, true},
        {QString(), 0, true},
        {QStringLiteral("Quit"), 32791, true},
    };
    // A fatal check, as the loop uses the same index for both lists and would run past the table
    // if the menu had grown.
    ASSERT_EQ(items.size(), static_cast<qsizetype>(std::size(expected)));
    for (qsizetype i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        const Item& want = expected[i];
        EXPECT_EQ(items[i]->isSeparator(), want.text.isEmpty());
        EXPECT_EQ(items[i]->text(), want.text);
        if (!want.text.isEmpty()) {
            EXPECT_EQ(items[i]->data().toInt(), want.id);
        }
        EXPECT_EQ(items[i]->isEnabled(), want.enabled);
        // Bold marks the entry a menu treats as its default, here the first one, "Show window".
        EXPECT_EQ(items[i]->font().bold(), i == 0);
    }
    // Opening the menu must not bring the window back by itself; the trigger below does that.
    EXPECT_TRUE(f.window->isHidden());

    items[0]->trigger();
    menu->hide();
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return shownNormally(); }));
    EXPECT_EQ(tooltipsSent().last(), QStringLiteral("Orvanta is shown."));
}

// Without an icon on screen the window must stay reachable: it minimises
// normally instead of hiding.
struct NoIconCase {
    const char* what;
    Host host;
    // The host is there but turns the icon down, which has to end the same way as having no host.
    bool refuseAdd;
    bool startMinimized;
};

class NoIconTest : public TrayWindowTest, public ::testing::WithParamInterface<NoIconCase> {};

TEST_P(NoIconTest, TheWindowMinimisesInsteadOfHiding) {
    const NoIconCase& c = GetParam();
    // Set before start(), since the window adds its icon while it is being built.
    f.shellTray.currentHost = c.host;
    f.shellTray.refuseAdd = c.refuseAdd;
    start(c.startMinimized);
    // A minimised start has already put the window in the state under test, so the button is
    // pressed for the other cases only.
    if (!c.startMinimized) {
        clickMinimize();
    }
    EXPECT_FALSE(f.window->isHidden()) << c.what;
    EXPECT_TRUE(f.window->isMinimized()) << c.what;

    // The way back must also work for a window that was minimised normally and never hidden.
    CSystemTray::MaximiseFromTray(f.window.get());
    EXPECT_TRUE(shownNormally()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoIconTest,
    ::testing::Values(NoIconCase{"no tray host", Host::None, false, false},
                      NoIconCase{"no tray host, start minimised", Host::None, false, true},
                      NoIconCase{"icon refused", Host::Embedded, true, false},
                      NoIconCase{"icon refused, start minimised", Host::Embedded, true, true}));

TEST_F(TrayWindowTest, AHostAppearingLaterLetsTheWindowHideToIt) {
    f.shellTray.currentHost = Host::None;
    start();
    f.shellTray.hostAppears();
    clickMinimize();
    EXPECT_TRUE(f.window->isHidden());
}

TEST_F(TrayWindowTest, TheWindowComesBackWhenTheTrayHostGoesAway) {
    start();
    clickMinimize();
    ASSERT_TRUE(f.window->isHidden());
    f.shellTray.hostGoes();
    // Checked without waiting: the window has to return as part of losing the host, or the user
    // would be left with neither icon nor window.
    EXPECT_TRUE(shownNormally());

    // With the host gone, Minimize keeps the window reachable.
    clickMinimize();
    EXPECT_TRUE(f.window->isMinimized());
    EXPECT_FALSE(f.window->isHidden());
}

TEST_F(TrayWindowTest, AnEndedWindowStaysClosedWhenTheHostGoes) {
    start();
    // Ending also hides the window, so hidden alone does not mean "in the tray". Losing the host
    // must tell the two apart and leave an ended window closed.
    f.window->OnBnClickedOk();
    ASSERT_TRUE(f.window->isHidden());
    f.shellTray.hostGoes();
    EXPECT_TRUE(f.window->isHidden());
}

TEST_F(TrayWindowTest, ThePollersTooltipAndBalloonReachTheShell) {
    start(false, true);
    // Drops the calls made at start, so the lists below hold what this one tick sent.
    f.shellTray.calls.clear();
    f.player.state = wmppsPlaying;
    f.player.online = true;
    f.player.artist = QStringLiteral("Artist");
    f.player.title = QStringLiteral("Title");
    f.runTicks(1);

    // No station was played, so the song stands alone in the tooltip, without a station name
    // before it.
    EXPECT_EQ(tooltipsSent(), QStringList{QStringLiteral("Artist - Title")});
    const FakeShellTray::Call* balloon = f.shellTray.lastCall();
    ASSERT_NE(balloon, nullptr);
    // The balloon travels in a call of its own after the tooltip: its flags are NIF_INFO and
    // nothing else.
    EXPECT_EQ(balloon->data.uFlags, NIF_INFO);
    EXPECT_EQ(balloon->data.szInfo, QStringLiteral("Artist\nTitle"));
    EXPECT_EQ(balloon->data.szInfoTitle, QStringLiteral("Now playing:"));
    EXPECT_EQ(balloon->data.uTimeout, 10000u);

    // Once a re-add is refused the tooltip waits in the record; balloons still go out.
    f.shellTray.calls.clear();
    // The refusal must be in place before the work area changes, because that change makes the
    // window add its icon again.
    f.shellTray.refuseAdd = true;
    f.shellTray.changeWorkArea();
    f.player.title = QStringLiteral("Next");
    f.runTicks(1);
    EXPECT_TRUE(tooltipsSent().isEmpty());
    EXPECT_EQ(f.window->trayIcon().iconData().szTip, QStringLiteral("Artist - Next"));
    EXPECT_EQ(f.shellTray.lastCall()->data.szInfo, QStringLiteral("Artist\nNext"));
}

// The stations' submenu: the first 50 in list order, "More..." behind them,
// the one playing checked.
class TrayStationsTest : public TrayWindowTest {
protected:
    static Stations numbered(int count) {
        Stations stations;
        for (int i = 0; i < count; ++i) {
            // The ampersand in the name is there to test escaping: a menu reads a single one as a
            // shortcut mark, so "R&B 3" has to appear as "R&&B 3". Each number gives its own
            // address, which keeps stations distinguishable.
            stations.push_back({QStringLiteral("R&B %1").arg(i),
                                QStringLiteral("http://127.0.0.1:1/%1.pls").arg(i)});
        }
        return stations;
    }

    // Starts the window on stations and plays the one at row, as a user does.
    void startPlaying(const Stations& stations, int row) {
        // The station list and the playlists come before start(). The selection follows it, as it
        // needs the window's list, and playSelectedStation() then plays that row.
        writeStationsFile(stations);
        servePlaylists(f.downloader, stations);
        start();
        stationsList(*f.window).SetCurSel(row);
        f.window->session().playSelectedStation();
    }

    QMenu* stationsMenu() {
        f.shellTray.click(kIconId, WM_RBUTTONUP);
        QMenu* menu = f.window->trayIcon().openMenu();
        // Returns the first submenu found, which is Stations because it stands before Output. If
        // no menu is open the loop runs over an empty list and the result is null.
        for (QAction* item : menu ? menu->actions() : QList<QAction*>{}) {
            if (item->menu() != nullptr) {
                return item->menu();
            }
        }
        return nullptr;
    }
};

TEST_F(TrayStationsTest, FiftyStationsThenMoreAndThePlayingOneChecked) {
    const Stations stations = numbered(52);
    startPlaying(stations, 3);

    QMenu* menu = stationsMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> items = menu->actions();
    // 52 stations are cut to 50 entries, and "More..." makes 51.
    ASSERT_EQ(items.size(), 51);
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i]->text(), QStringLiteral("R&&B %1").arg(i));
        EXPECT_EQ(items[i]->isChecked(), i == 3);
    }
    EXPECT_EQ(items[50]->text(), QStringLiteral("More..."));

    // The host's own copy of the menu follows the station playing.
    stationsList(*f.window).SetCurSel(7);
    f.window->session().playSelectedStation();
    // This menu outlives the popup, so its check mark has to move from row 3 to row 7 when the
    // station changes.
    QMenu* host = f.shellTray.hostMenu;
    ASSERT_NE(host, nullptr);
    QMenu* hostStations = host->actions()[9]->menu();
    ASSERT_NE(hostStations, nullptr);
    EXPECT_TRUE(hostStations->actions()[7]->isChecked());
    EXPECT_FALSE(hostStations->actions()[3]->isChecked());
}

// The alarm's station is the one marked playing, not the one the user asked
// for last.
TEST_F(TrayStationsTest, TheAlarmsStationIsMarkedPlaying) {
    const Stations stations = numbered(3);
    startPlaying(stations, 0);
    // The alarm plays by address and leaves the station chosen earlier, row 0, without the mark.
    f.window->session().playForAlarm(stations[2].address);
    EXPECT_EQ(f.player.url, streamOf(stations[2]));
    QListWidget* list = stationsList(*f.window).widget();
    EXPECT_TRUE(list->item(2)->font().bold());
    EXPECT_FALSE(list->item(0)->font().bold());
}

TEST_F(TrayStationsTest, AStationClickedSelectsAndPlaysIt) {
    const Stations stations = numbered(3);
    writeStationsFile(stations);
    servePlaylists(f.downloader, stations);
    start();
    // Leaves just the request caused by the click, so the exact comparison below holds.
    f.downloader.requests.clear();
    QMenu* menu = stationsMenu();
    ASSERT_NE(menu, nullptr);
    menu->actions()[2]->trigger();
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return !f.downloader.requests.isEmpty(); }));
    EXPECT_EQ(f.downloader.requests, QStringList{stations[2].address});
    EXPECT_EQ(stationsList(*f.window).GetCurSel(), 2);
    EXPECT_EQ(f.player.url, streamOf(stations[2]));
    // Bold marks the station playing, wherever the selection goes.
    stationsList(*f.window).SetCurSel(0);
    QListWidget* list = stationsList(*f.window).widget();
    EXPECT_TRUE(list->item(2)->font().bold());
    EXPECT_FALSE(list->item(0)->font().bold());
    f.window->session().stopPlaying();
    EXPECT_FALSE(list->item(2)->font().bold());
}

TEST_F(TrayStationsTest, QuitEndsAndSavesMoreShowsTheWindow) {
    // 51 is the smallest count above the limit of 50, so "More..." is the last entry of the
    // submenu.
    writeStationsFile(numbered(51));
    start(true);
    QMenu* menu = stationsMenu();
    ASSERT_NE(menu, nullptr);
    menu->actions().back()->trigger();
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return shownNormally(); }));

    f.shellTray.click(kIconId, WM_RBUTTONUP);
    // The menu is opened afresh and its last entry is Quit; the window stops running once the
    // event loop has handled it.
    f.window->trayIcon().openMenu()->actions().back()->trigger();
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return !f.window->isRunning(); }));
    EXPECT_EQ(f.window->result(), IDOK);
    EXPECT_TRUE(QFile::exists(QStringLiteral("Settings.settings")));
}

// The tooltip through a listening session: the song under the station, the
// window's own texts kept until the next change, a second line, "Stopped".
TEST_F(TrayWindowTest, TheTooltipFollowsTheStationAndTheSong) {
    const Stations one = {
        {QStringLiteral("Radio One"), QStringLiteral("http://127.0.0.1:1/1.pls")}};
    writeStationsFile(one);
    servePlaylists(f.downloader, one);
    start();
    stationsList(*f.window).SetCurSel(0);
    f.window->session().playSelectedStation();
    // From here every tooltip counts, and the expected list names all six in order.
    f.shellTray.calls.clear();

    f.player.state = wmppsPlaying;
    f.player.online = true;
    f.runTicks(1);
    f.player.artist = QStringLiteral("Artist");
    f.player.title = QStringLiteral("Title");
    f.runTicks(1);
    clickMinimize();
    // Three ticks with the same song send nothing, so "Orvanta is minimized." stays until the
    // title changes.
    f.runTicks(3);
    f.player.title = QStringLiteral("Next");
    f.runTicks(1);
    // The sleep line goes out without waiting for a tick. After the stop the next tick replaces
    // the station and song with "Stopped" and keeps the second line.
    f.window->clockRadio().startSleep(5);
    f.window->session().stopPlaying();
    f.player.state = wmppsStopped;
    f.player.online = false;
    f.runTicks(1);

    EXPECT_EQ(tooltipsSent(), QStringList({QStringLiteral("Radio One"),
                                           QStringLiteral("Radio One \u2014 Artist - Title"),
                                           QStringLiteral("Orvanta is minimized."),
                                           QStringLiteral("Radio One \u2014 Artist - Next"),
                                           QStringLiteral("Radio One \u2014 Artist - Next\n"
                                                          "Sleep in 5 min"),
                                           QStringLiteral("Stopped\nSleep in 5 min")}));
}

}  // namespace
