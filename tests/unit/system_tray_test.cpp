/*
 * Drives a CSystemTray against a FakeShellTray, which records the requests it gets and can be told
 * to refuse them. The tests work from both sides: they call the tray's methods as a program would,
 * and they let the fake raise events such as a new host, a changed work area or a click. Results
 * are read from the recorded calls, the tray's state flags and the command ids collected by its
 * sink. Capabilities such as display and balloons are set before the tray is built. Many tests
 * clear the recorded calls after the setup, so that the counts cover just the step being tested.
 */
#include "fakes/FakeShellTray.h"
#include "tray/CSystemTray.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>

#include <vector>

namespace {

using Request = FakeShellTray::Request;
using Host = ShellTray::Host;

constexpr unsigned kIconId = 135;
constexpr unsigned kCallback = 0x800A;
constexpr int kShowId = 32771, kPlayId = 32772, kNoticeId = 32774;

// Each call paints a new pixmap, so two icons differ in cacheKey even when their colour is the
// same.
QIcon someIcon(Qt::GlobalColor colour = Qt::red) {
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// A popup like the program's: default item first, a separator, a disabled notice.
std::unique_ptr<QMenu> testMenu(int id) {
    // The factory is asked by icon id; a null menu means there is nothing to show for that id.
    if (id != static_cast<int>(kIconId)) {
        return nullptr;
    }
    auto menu = std::make_unique<QMenu>();
    // The command id travels in the action's data, which is where the tray must find it when the
    // item is triggered.
    menu->addAction(QStringLiteral("&Show window"))->setData(kShowId);
    menu->addSeparator();
    menu->addAction(QStringLiteral("&Play"))->setData(kPlayId);
    QAction* notice = menu->addAction(QStringLiteral("notice"));
    notice->setData(kNoticeId);
    notice->setEnabled(false);
    return menu;
}

// The shell is declared before the tray and so is destroyed after it. That order matters, because
// the tray's destructor still sends a Remove request to the shell.
class SystemTrayTest : public ::testing::Test {
public:
    FakeShellTray shell;
    std::unique_ptr<CSystemTray> tray;
    std::vector<int> commands;

    // Built on demand so a test can set up the shell's capabilities first.
    CSystemTray& make() {
        tray = std::make_unique<CSystemTray>(shell);
        tray->setMenuFactory(testMenu);
        tray->setCommandSink([this](int id) { commands.push_back(id); });
        return *tray;
    }

    // Builds the tray only if make() has not run yet, so a test may call make() first and still
    // use this. The last argument is the balloon time in seconds, which reaches the shell as 10000
    // milliseconds.
    bool create(const QString& tip = QStringLiteral("Orvanta is ready."),
                const std::optional<QString>& balloon = std::nullopt,
                const std::optional<QString>& title = std::nullopt) {
        if (!tray) {
            make();
        }
        return tray->Create(kCallback, tip, someIcon(), kIconId, false, balloon, title, NIIF_NONE,
                            10);
    }

    // Counts the requests since the test began or since it last cleared shell.calls.
    size_t sent() const { return shell.calls.size(); }
};

// ---- the record's texts --------------------------------------------------------------

struct CutCase {
    // One text sent through one route: send passes the input to the tray, field picks the matching
    // text out of the recorded request, and the two lengths are in UTF-16 units.
    const char* what;
    std::function<void(SystemTrayTest&, const QString&)> send;
    std::function<QString(const NotifyIconData&)> field;
    int inputLength;
    int expectedLength;
};

// SystemTrayTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TruncationTest : public SystemTrayTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(TruncationTest, ReachesTheShellCutToItsCapacity) {
    const CutCase& c = GetParam();
    QString input;
    // The repeating alphabet shows which part was kept, not just how much. Cut to 127, the text
    // must end at index 126, and 126 % 26 = 22 gives 'w'.
    for (int i = 0; i < c.inputLength; ++i) {
        input += QChar(u'a' + i % 26);
    }
    c.send(*this, input);
    // field reads through this pointer, so the test has to stop here if nothing was sent.
    ASSERT_NE(shell.lastCall(), nullptr);
    EXPECT_EQ(c.field(shell.lastCall()->data), input.left(c.expectedLength)) << c.what;
}

// The limits are 127 units for a tooltip, 255 for a balloon text and 63 for its title. They hold
// both at creation and for later changes, so both routes are listed.
INSTANTIATE_TEST_SUITE_P(
    Texts, TruncationTest,
    ::testing::Values(
        CutCase{"tooltip at creation", [](SystemTrayTest& t, const QString& s) { t.create(s); },
                [](const NotifyIconData& d) { return d.szTip; }, 200, 127},
        CutCase{"tooltip change",
                [](SystemTrayTest& t, const QString& s) {
                    // The Add request comes first with the default tooltip; the check reads the
                    // last call, which is the one made by the change.
                    t.create();
                    t.tray->SetTooltipText(s);
                },
                [](const NotifyIconData& d) { return d.szTip; }, 200, 127},
        CutCase{"tooltip of exactly 127 stays whole",
                [](SystemTrayTest& t, const QString& s) {
                    t.create();
                    t.tray->SetTooltipText(s);
                },
                [](const NotifyIconData& d) { return d.szTip; }, 127, 127},
        CutCase{"balloon text",
                [](SystemTrayTest& t, const QString& s) {
                    t.make();
                    t.tray->ShowBalloon(s, QStringLiteral("t"), 0, 10);
                },
                [](const NotifyIconData& d) { return d.szInfo; }, 300, 255},
        CutCase{"balloon title",
                [](SystemTrayTest& t, const QString& s) {
                    t.make();
                    t.tray->ShowBalloon(QStringLiteral("x"), s, 0, 10);
                },
                [](const NotifyIconData& d) { return d.szInfoTitle; }, 80, 63},
        CutCase{"balloon text at creation",
                [](SystemTrayTest& t, const QString& s) { t.create(QStringLiteral("tip"), s); },
                [](const NotifyIconData& d) { return d.szInfo; }, 300, 255},
        CutCase{"balloon title at creation",
                [](SystemTrayTest& t, const QString& s) {
                    t.create(QStringLiteral("tip"), QStringLiteral("x"), s);
                },
                [](const NotifyIconData& d) { return d.szInfoTitle; }, 80, 63}));

// A plain cut at 127 would keep the first half of the pair alone, so the cut has to step back and
// leave 126 units.
TEST_F(SystemTrayTest, ACutNeverSplitsASurrogatePair) {
    create();
    // 126 letters, then a character outside the basic plane on units 127 and 128.
    const QString text = QString(126, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x8E\xB5");
    tray->SetTooltipText(text);
    EXPECT_EQ(shell.lastCall()->data.szTip, QString(126, QLatin1Char('a')));
}

TEST_F(SystemTrayTest, CreateHandsTheShellTheWholeRecord) {
    EXPECT_TRUE(create());
    ASSERT_EQ(sent(), 1u);
    const FakeShellTray::Call& add = shell.calls[0];
    EXPECT_EQ(add.request, Request::Add);
    // NIF_INFO is absent because no balloon was passed to Create.
    EXPECT_EQ(add.data.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    EXPECT_EQ(add.data.uID, kIconId);
    EXPECT_EQ(add.data.uCallbackMessage, kCallback);
    EXPECT_EQ(add.data.szTip, QStringLiteral("Orvanta is ready."));
    EXPECT_FALSE(add.data.hIcon.isNull());
    EXPECT_TRUE(add.data.szInfo.isEmpty());
    EXPECT_FALSE(tray->hidden());
    EXPECT_FALSE(tray->removed());
    EXPECT_FALSE(tray->addPending());
}

// ---- before Create and without a display ------------------------------------------------

TEST_F(SystemTrayTest, BeforeCreateNothingButABalloonReachesTheShell) {
    // Only make() is called, so the tray is connected to the shell but has no icon.
    make();
    EXPECT_FALSE(tray->SetTooltipText(QStringLiteral("tip")));
    EXPECT_FALSE(tray->SetIcon(someIcon()));
    // Removing an icon that was never added counts as success and sends nothing.
    EXPECT_TRUE(tray->RemoveIcon());
    shell.hostAppears();
    shell.changeWorkArea();
    EXPECT_EQ(tray->OnTrayNotification(kIconId, WM_LBUTTONDBLCLK), 0);
    EXPECT_EQ(sent(), 0u);
    EXPECT_TRUE(commands.empty());

    // A balloon does not depend on the icon.
    EXPECT_TRUE(
        tray->ShowBalloon(QStringLiteral("Stopped"), QStringLiteral("Orvanta is stopped."), 0, 10));
    ASSERT_EQ(sent(), 1u);
    EXPECT_EQ(shell.calls[0].request, Request::Modify);
    // NIF_INFO alone means that the request carries no change to the icon, tooltip or callback.
    EXPECT_EQ(shell.calls[0].data.uFlags, NIF_INFO);
    EXPECT_EQ(shell.calls[0].data.uTimeout, 10000u);
}

TEST_F(SystemTrayTest, WithoutADisplayCreateOffersNoIcon) {
    // Has to be set before create(), since it decides whether Create turns the icon on at all.
    shell.display = false;
    EXPECT_FALSE(create());
    EXPECT_FALSE(tray->enabled());
    EXPECT_FALSE(tray->SetTooltipText(QStringLiteral("tip")));
    EXPECT_EQ(sent(), 0u);
    EXPECT_FALSE(tray->isIconShown());
}

TEST_F(SystemTrayTest, NoTrayHostYetStillCreatesTheIcon) {
    // Qt adds the icon by itself once a host turns up.
    shell.currentHost = Host::None;
    EXPECT_TRUE(create());
    EXPECT_TRUE(tray->enabled());
    // hidden() and isIconShown() answer different questions: the icon is not marked hidden, yet it
    // is not on show until there is a host.
    EXPECT_FALSE(tray->hidden());
    EXPECT_FALSE(tray->isIconShown());
    shell.hostAppears();
    EXPECT_TRUE(tray->isIconShown());
}

// ---- balloons -----------------------------------------------------------------------------

TEST_F(SystemTrayTest, WithoutBalloonSupportNoBalloonIsSent) {
    shell.balloons = false;
    make();
    EXPECT_FALSE(tray->balloonsSupported());
    // The icon is still created; only the balloon part is left out, both its flag and its text.
    EXPECT_TRUE(create(QStringLiteral("tip"), QStringLiteral("hello"), QStringLiteral("title")));
    EXPECT_EQ(shell.calls[0].data.uFlags & NIF_INFO, 0u);
    EXPECT_TRUE(shell.calls[0].data.szInfo.isEmpty());

    const size_t before = sent();
    EXPECT_FALSE(tray->ShowBalloon(QStringLiteral("text"), QStringLiteral("title"), 0, 10));
    EXPECT_EQ(sent(), before);
}

// The balloon text must not stay in the tray's record. Otherwise the tooltip change, the icon
// change and the new Add, three requests in all, would each carry it again.
TEST_F(SystemTrayTest, ABalloonIsShownOnce) {
    create();
    EXPECT_TRUE(
        tray->ShowBalloon(QStringLiteral("Artist\nTitle"), QStringLiteral("Now playing:"), 0, 10));
    const NotifyIconData balloon = shell.lastCall()->data;
    EXPECT_EQ(balloon.szInfo, QStringLiteral("Artist\nTitle"));
    EXPECT_EQ(balloon.szInfoTitle, QStringLiteral("Now playing:"));
    shell.calls.clear();

    tray->SetTooltipText(QStringLiteral("Artist - Title"));
    tray->SetIcon(someIcon(Qt::blue));
    shell.hostAppears();
    ASSERT_EQ(sent(), 3u);
    for (const FakeShellTray::Call& later : shell.calls) {
        EXPECT_TRUE(later.data.szInfo.isEmpty());
    }
}

TEST_F(SystemTrayTest, ABalloonAtCreationIsNotRepeatedByAReAdd) {
    create(QStringLiteral("tip"), QStringLiteral("welcome"), QStringLiteral("Orvanta"));
    EXPECT_EQ(shell.calls[0].data.uFlags & NIF_INFO, NIF_INFO);
    EXPECT_EQ(shell.calls[0].data.szInfo, QStringLiteral("welcome"));
    EXPECT_EQ(shell.calls[0].data.uTimeout, 10000u);
    // A new host triggers a second Add, built from the record after the creation balloon has been
    // cleared from it.
    shell.hostAppears();
    ASSERT_EQ(sent(), 2u);
    EXPECT_TRUE(shell.calls[1].data.szInfo.isEmpty());
}

TEST_F(SystemTrayTest, ABalloonGoesOutWhileTheIconCountsAsHidden) {
    // A refused Add leaves the icon hidden, which holds back tooltip and icon changes but not
    // balloons.
    shell.refuseAdd = true;
    EXPECT_FALSE(create());
    EXPECT_TRUE(tray->hidden());
    shell.refuseAdd = false;
    tray->ShowBalloon(QStringLiteral("Stopped"), QStringLiteral("Orvanta is stopped."), 0, 10);
    EXPECT_EQ(shell.lastCall()->request, Request::Modify);
    EXPECT_EQ(shell.lastCall()->data.szInfo, QStringLiteral("Stopped"));
}

// ---- adding again -------------------------------------------------------------------------

TEST_F(SystemTrayTest, ANewHostGetsTheIconAsTheRecordHoldsIt) {
    create();
    const QIcon changed = someIcon(Qt::green);
    tray->SetIcon(changed);
    tray->SetTooltipText(QStringLiteral("Artist - Title"));
    // Dropping the earlier requests leaves the Add for the new host as the only one to examine.
    shell.calls.clear();

    shell.hostAppears();
    ASSERT_EQ(sent(), 1u);
    const NotifyIconData& add = shell.calls[0].data;
    EXPECT_EQ(shell.calls[0].request, Request::Add);
    EXPECT_EQ(add.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    EXPECT_EQ(add.szTip, QStringLiteral("Artist - Title"));
    // QIcon has no equality operator; copies of one icon share a cacheKey, so this proves that the
    // changed icon was sent and not the one from creation.
    EXPECT_EQ(add.hIcon.cacheKey(), changed.cacheKey());
    EXPECT_FALSE(tray->hidden());
    EXPECT_FALSE(tray->addPending());
}

// Both events take the same path, so refuse alone gives the expected flags: hidden and addPending
// equal it, and isIconShown is its opposite.
struct ReAddCase {
    const char* what;
    bool workArea;  // else a new tray host
    bool refuse;
};

class ReAddTest : public SystemTrayTest, public ::testing::WithParamInterface<ReAddCase> {};

TEST_P(ReAddTest, TheFlagsFollowTheShellsAnswer) {
    const ReAddCase& c = GetParam();
    create();
    shell.calls.clear();
    // Set after create(), so the first Add was accepted and only the repeated one can be refused.
    shell.refuseAdd = c.refuse;
    if (c.workArea) {
        shell.changeWorkArea();
    } else {
        shell.hostAppears();
    }
    ASSERT_EQ(sent(), 1u) << c.what;
    EXPECT_EQ(shell.calls[0].request, Request::Add);
    EXPECT_EQ(tray->hidden(), c.refuse) << c.what;
    EXPECT_EQ(tray->addPending(), c.refuse) << c.what;
    // A refused repeat does not mark the icon as removed, unlike a refused first Create.
    EXPECT_FALSE(tray->removed()) << c.what;
    EXPECT_EQ(tray->isIconShown(), !c.refuse) << c.what;

    // Refused: changes stay in the record, reported as done; balloons still go out.
    shell.calls.clear();
    EXPECT_TRUE(tray->SetTooltipText(QStringLiteral("later")));
    EXPECT_TRUE(tray->SetIcon(someIcon(Qt::blue)));
    // With the icon in place the tooltip and the icon send one request each, hence 2; while it is
    // hidden both are only stored.
    EXPECT_EQ(sent(), c.refuse ? 0u : 2u) << c.what;
    EXPECT_EQ(tray->iconData().szTip, QStringLiteral("later"));
    tray->ShowBalloon(QStringLiteral("text"), QStringLiteral("title"), 0, 10);
    EXPECT_EQ(shell.lastCall()->data.uFlags, NIF_INFO) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Events, ReAddTest,
                         ::testing::Values(ReAddCase{"work area, accepted", true, false},
                                           ReAddCase{"work area, refused", true, true},
                                           ReAddCase{"new host, accepted", false, false},
                                           ReAddCase{"new host, refused", false, true}));

// For an icon that is already hidden neither event sends an Add; they only move the flag. The
// refused Create leaves addPending set, the work area change clears it, and the new host sets it
// again.
TEST_F(SystemTrayTest, AHiddenIconIsNotAddedAgain) {
    shell.refuseAdd = true;
    create();
    shell.refuseAdd = false;
    shell.calls.clear();

    shell.changeWorkArea();
    EXPECT_FALSE(tray->addPending());
    shell.hostAppears();
    EXPECT_TRUE(tray->addPending());
    EXPECT_EQ(sent(), 0u);
}

TEST_F(SystemTrayTest, OnlyTheWorkAreaSettingAddsAgain) {
    create();
    shell.calls.clear();
    // A setting other than the work area must pass without any request.
    tray->OnSettingChange(0x0044);
    EXPECT_EQ(sent(), 0u);
    tray->OnSettingChange(CSystemTray::SPI_SETWORKAREA);
    EXPECT_EQ(sent(), 1u);
}

TEST_F(SystemTrayTest, ARemovedIconStaysAwayWhenAHostAppears) {
    create();
    EXPECT_TRUE(tray->RemoveIcon());
    EXPECT_EQ(shell.lastCall()->request, Request::Remove);
    EXPECT_TRUE(tray->removed());
    EXPECT_TRUE(tray->hidden());
    shell.calls.clear();
    shell.hostAppears();
    EXPECT_EQ(sent(), 0u);
    // A second removal succeeds without a request, because the icon already counts as removed.
    EXPECT_TRUE(tray->RemoveIcon());
    EXPECT_EQ(sent(), 0u);
}

// The flags change only once the shell has accepted the removal, so after a refusal they still
// describe an icon that is in place.
TEST_F(SystemTrayTest, ARefusedRemoveLeavesTheIconIn) {
    create();
    shell.refuseRemove = true;
    EXPECT_FALSE(tray->RemoveIcon());
    EXPECT_FALSE(tray->removed());
    EXPECT_FALSE(tray->hidden());
}

TEST_F(SystemTrayTest, DestructionTakesTheIconAway) {
    create();
    // Destroying the tray must also withdraw the menu it gave to the host. The shell belongs to
    // the fixture, so it can still be read afterwards.
    tray.reset();
    EXPECT_EQ(shell.lastCall()->request, Request::Remove);
    EXPECT_TRUE(shell.hostMenu.isNull());
}

TEST_F(SystemTrayTest, ARefusedCreateCountsTheIconAsHiddenAndRemoved) {
    shell.refuseAdd = true;
    EXPECT_FALSE(create());
    EXPECT_TRUE(tray->hidden());
    // Here removed() is true as well, since the icon never got in. A refused repeat after a good
    // Create leaves it false.
    EXPECT_TRUE(tray->removed());
    EXPECT_TRUE(tray->addPending());
    EXPECT_FALSE(tray->isIconShown());
    shell.calls.clear();
    // True means that the text was taken into the record, not that the shell has received it.
    EXPECT_TRUE(tray->SetTooltipText(QStringLiteral("x")));
    EXPECT_EQ(sent(), 0u);
}

TEST_F(SystemTrayTest, TheHostGoingAwayIsReported) {
    create();
    // The spy has to be connected before the host goes, or the signal would be missed.
    QSignalSpy lost(tray.get(), &CSystemTray::iconLost);
    EXPECT_TRUE(tray->isIconShown());
    shell.hostGoes();
    EXPECT_EQ(lost.count(), 1);
    EXPECT_FALSE(tray->isIconShown());
}

// ---- the mouse ----------------------------------------------------------------------------

TEST_F(SystemTrayTest, RightButtonOpensTheMenuAtTheCursorWithItsFirstItemBold) {
    create();
    QCursor::setPos(QPoint(300, 200));
    // The click returns while the menu is still open, which lets the test look at it through
    // openMenu().
    shell.click(kIconId, WM_RBUTTONUP);
    QMenu* menu = tray->openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(menu->geometry().contains(QCursor::pos()) ||
                menu->geometry().topLeft() == QCursor::pos());
    const QList<QAction*> items = menu->actions();
    // The separator is an action too, so there are four and "Play" has index 2.
    ASSERT_EQ(items.size(), 4);
    // The factory sets neither a default action nor a bold font; the tray does both to the first
    // item.
    EXPECT_EQ(menu->defaultAction(), items[0]);
    EXPECT_TRUE(items[0]->font().bold());
    EXPECT_FALSE(items[2]->font().bold());
    EXPECT_TRUE(commands.empty());

    // Triggering the item passes the id from its data to the sink; once the menu is hidden,
    // openMenu() goes back to null.
    items[2]->trigger();
    menu->hide();
    EXPECT_EQ(commands, std::vector<int>{kPlayId});
    EXPECT_EQ(tray->openMenu(), nullptr);
}

TEST_F(SystemTrayTest, TheDisabledNoticeCannotBeChosen) {
    create();
    shell.click(kIconId, WM_RBUTTONUP);
    ASSERT_NE(tray->openMenu(), nullptr);
    QAction* notice = tray->openMenu()->actions().back();
    EXPECT_FALSE(notice->isEnabled());
    // QAction ignores trigger() while it is disabled, so no command reaches the sink.
    notice->trigger();
    EXPECT_TRUE(commands.empty());
    tray->openMenu()->hide();
}

// commands lists the ids the event must post; an empty list means that the event is accepted but
// has no effect.
struct ClickCase {
    const char* what;
    Host host;
    unsigned event;
    std::vector<int> commands;
};

class ClickTest : public SystemTrayTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickTest, PostsTheDefaultCommandOnlyForADoubleClick) {
    const ClickCase& c = GetParam();
    // The host kind is chosen before the tray exists, because it changes what a left button
    // release means.
    shell.currentHost = c.host;
    create();
    // 1 says the notification was for this icon and could be served, even if no command follows.
    EXPECT_EQ(tray->OnTrayNotification(kIconId, c.event), 1) << c.what;
    EXPECT_EQ(commands, c.commands) << c.what;
    EXPECT_EQ(tray->openMenu(), nullptr) << c.what;
}

// The default command is that of the menu's first item, kShowId. A double click posts it on both
// kinds of host, while a left button release posts it only on a StatusNotifier host, where it
// stands for activation.
INSTANTIATE_TEST_SUITE_P(
    Events, ClickTest,
    ::testing::Values(
        ClickCase{"double click", Host::Embedded, WM_LBUTTONDBLCLK, {kShowId}},
        ClickCase{"double click on a StatusNotifier host",
                  Host::StatusNotifier,
                  WM_LBUTTONDBLCLK,
                  {kShowId}},
        ClickCase{"single click", Host::Embedded, WM_LBUTTONUP, {}},
        ClickCase{
            "activation on a StatusNotifier host", Host::StatusNotifier, WM_LBUTTONUP, {kShowId}},
        ClickCase{"middle button", Host::Embedded, WM_MBUTTONUP, {}},
        ClickCase{"middle button on a StatusNotifier host", Host::StatusNotifier, WM_MBUTTONUP, {}},
        ClickCase{"right button press", Host::Embedded, 0x0204, {}},
        ClickCase{"mouse move", Host::Embedded, 0x0200, {}}));

TEST_F(SystemTrayTest, NotificationsThatCannotBeServedReturnZero) {
    create();
    EXPECT_EQ(tray->OnTrayNotification(kIconId + 1, WM_LBUTTONDBLCLK), 0);
    EXPECT_EQ(tray->OnTrayNotification(kIconId + 1, WM_RBUTTONUP), 0);

    // Without a menu the double click fails too, as it needs the first item to know its command.
    tray->setMenuFactory([](int) { return std::unique_ptr<QMenu>(); });
    EXPECT_EQ(tray->OnTrayNotification(kIconId, WM_RBUTTONUP), 0);
    EXPECT_EQ(tray->OnTrayNotification(kIconId, WM_LBUTTONDBLCLK), 0);

    // The working factory is put back so that the missing sink is the only reason left for
    // returning 0. Even the right click then opens no menu.
    tray->setMenuFactory(testMenu);
    tray->setCommandSink({});
    EXPECT_EQ(tray->OnTrayNotification(kIconId, WM_LBUTTONDBLCLK), 0);
    EXPECT_EQ(tray->OnTrayNotification(kIconId, WM_RBUTTONUP), 0);
    EXPECT_EQ(tray->openMenu(), nullptr);
    EXPECT_TRUE(commands.empty());
}

TEST_F(SystemTrayTest, AHostThatDrawsMenusGetsTheSameMenu) {
    create();
    // Create hands this menu to the shell at once, with no click needed, and its items post to the
    // same sink as the popup's.
    ASSERT_FALSE(shell.hostMenu.isNull());
    const QList<QAction*> items = shell.hostMenu->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(shell.hostMenu->defaultAction(), items[0]);
    items[0]->trigger();
    EXPECT_EQ(commands, std::vector<int>{kShowId});
}

// ---- where the tray is --------------------------------------------------------------------

TEST_F(SystemTrayTest, TrayRectIsTheIconWhenKnownElseTheWorkAreasCorner) {
    make();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // With no icon geometry known, a 150 by 30 area in the bottom right corner is used. In a work
    // area of 800 by 600 at the origin, it would start at (650, 570) and end at (799, 599).
    const QRect fallback = tray->GetTrayWndRect();
    EXPECT_EQ(fallback.size(), QSize(150, 30));
    EXPECT_EQ(fallback.bottomRight(), work.bottomRight());

    // A known icon geometry is returned unchanged, even though Create has not been called.
    shell.geometry = QRect(10, 20, 24, 24);
    EXPECT_EQ(tray->GetTrayWndRect(), QRect(10, 20, 24, 24));
}

}  // namespace
