/*
 * Checks the main window itself: the place, text and tab order of its controls, its icon and About
 * box, and how it hides, quits, takes focus and reacts to keys and clicks. Layout tests just
 * construct the window, while behaviour tests call init(), after which a timer polls the player;
 * counting those polls shows that the program is still running. The ended signal and the presence
 * of the settings file tell quitting from hiding. Anything the window reads at its start, such as
 * a stations file or the tray host, has to be prepared before init().
 */
#include "support/CaseName.h"
#include "support/WindowFixture.h"
#include "ui/DialogTemplate.h"
#include "ui/Resources.h"

#include <QMenuBar>

#include <algorithm>

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// What the window must contain for one control, looked up by id.
struct ExpectedControl {
    int id;
    // Compared with the exact class name, so a subclass that declares its own meta-object does not
    // match.
    const char* kind;  // Qt class
    const char* text;
    // Position and size in dialog units: 4 units across are one base width and 8 units down are
    // one base height of the dialog font.
    QRect dlu;
};

// Template 102, in template (and tab) order.
const ExpectedControl kMainControls[] = {
    {1001, "QLineEdit", "", {44, 252, 160, 14}},
    {1002, "QPushButton", "Play", {209, 252, 50, 14}},
    {1003, "QPushButton", "STOP", {208, 14, 50, 14}},
    {1, "QPushButton", "Quit / Close", {317, 261, 50, 14}},
    {1000, "QPushButton", "Minimize", {372, 261, 50, 14}},
    {1004, "QListWidget", "", {281, 14, 132, 147}},
    {1014, "QLabel", "Stopped", {13, 186, 106, 8}},
    {1015, "QLabel", "........", {13, 198, 250, 8}},
    {1016, "QListWidget", "", {15, 14, 188, 147}},
    {1018, "QPushButton", "New...", {208, 113, 50, 14}},
    {1019, "QPushButton", "Edit...", {208, 130, 50, 14}},
    {1020, "QPushButton", "Remove...", {208, 147, 50, 14}},
    {1021, "QLabel", "Not connected", {127, 186, 136, 8}},
    {1023, "QCheckBox", "Show baloons", {279, 187, 134, 10}},
    {1024, "QPushButton", "Serial port settings...", {318, 244, 103, 14}},
    {1025, "QPushButton", "Previous", {208, 31, 50, 14}},
    {1026, "QPushButton", "Next", {208, 48, 50, 14}},
    {1027, "QPushButton", "Move up", {208, 79, 50, 14}},
    {1028, "QPushButton", "Move down", {207, 96, 50, 14}},
    {1029, "QCheckBox", "Minimized on start", {279, 200, 73, 10}},
    {1030, "QCheckBox", "Extended stop message", {279, 212, 93, 10}},
    {1031, "QCheckBox", "Date with time", {279, 225, 62, 10}},
};

// Push buttons and check boxes share the first branch. Other widgets, such as lists, give a null
// string, which compares equal to the empty text in the table.
QString textOf(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        return b->text();
    }
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        return l->text();
    }
    if (auto* e = qobject_cast<const QLineEdit*>(w)) {
        return e->text();
    }
    return {};
}

class MainWindowTest : public ::testing::Test {
protected:
    // How often the window has polled the player so far.
    int polls() const { return f.player.reads().count(QStringLiteral("playState")); }

    // Has to run before init() for the window to load the station. The fatal assertion requires a
    // void function and leaves just this one, not the calling test; the file is flushed and closed
    // when it goes out of scope.
    static void writeOneStation() {
        QFile stations(QStringLiteral("Stations.settings"));
        ASSERT_TRUE(stations.open(QIODevice::WriteOnly));
        stations.write("One\r\nhttp://one.example/pls\r\n");
    }

    WindowFixture f;
};

TEST_F(MainWindowTest, EveryControlOfTheTemplateWithItsTextAndPlace) {
    COrvantaDlg& dlg = f.construct();
    const DialogUnits units(dialogFont());
    // The menu bar sits above the template's controls.
    const QMenuBar* menuBar = dlg.findChild<QMenuBar*>();
    ASSERT_NE(menuBar, nullptr);
    // The table's coordinates start below the menu bar, so its height is added to each top edge
    // and to the total window height.
    const int top = menuBar->sizeHint().height();
    for (const ExpectedControl& c : kMainControls) {
        SCOPED_TRACE(c.id);
        QWidget* w = dialogControl(dlg, c.id);
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), c.kind);
        EXPECT_EQ(textOf(w), QString::fromLatin1(c.text));
        const QRect place = units.toPixels(c.dlu).translated(0, top);
        if (qobject_cast<QCheckBox*>(w) != nullptr) {
            // A check box is as wide as its text needs, never narrower than its template.
            EXPECT_EQ(w->geometry().topLeft(), place.topLeft());
            EXPECT_EQ(w->height(), place.height());
            EXPECT_GE(w->width(), std::max(place.width(), w->sizeHint().width()));
        } else {
            EXPECT_EQ(w->geometry(), place);
        }
    }
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Orvanta"));
    EXPECT_EQ(dlg.size(), QSize(units.toPixelsX(429), units.toPixelsY(283) + top));

    const QStringList groups = {QStringLiteral("Servers list"), QStringLiteral("Radio stations"),
                                QStringLiteral("Status"), QStringLiteral("Options"),
                                QStringLiteral("Play single playlist")};
    QStringList found;
    for (const QGroupBox* g : dlg.findChildren<QGroupBox*>()) {
        found << g->title();
    }
    // Both lists are sorted because the order in which the group boxes were created does not
    // matter here.
    found.sort();
    QStringList expectedGroups = groups;
    expectedGroups.sort();
    EXPECT_EQ(found, expectedGroups);

    auto* quit = dialogControlAs<QPushButton>(dlg, 1);
    // Enter must not quit from wherever the focus is.
    EXPECT_FALSE(quit->isDefault());
    for (int id : {1023, 1029, 1030, 1031}) {
        EXPECT_FALSE(dialogControlAs<QCheckBox>(dlg, id)->isChecked());
    }
}

TEST_F(MainWindowTest, TabOrderFollowsTheTemplate) {
    COrvantaDlg& dlg = f.construct();
    QWidget* w = dialogControl(dlg, 1001);
    QList<int> order;
    // The expected order has 20 distinct stops. Taking 22 steps makes 1001 and 1002 come up again,
    // which proves that the chain closes into a ring.
    for (int i = 0; i < 22; ++i) {
        order << w->property("controlId").toInt();
        w = w->nextInFocusChain();
        // Skips widgets in Qt's focus chain that are no stops of the dialog: those without a
        // control id and those that take no focus, such as the labels.
        while (w->property("controlId").isNull() || w->focusPolicy() == Qt::NoFocus) {
            w = w->nextInFocusChain();
        }
    }
    const QList<int> expected = {1001, 1002, 1003, 1,    1000, 1004, 1016, 1018, 1019, 1020, 1023,
                                 1024, 1025, 1026, 1027, 1028, 1029, 1030, 1031, 1040, 1001, 1002};
    EXPECT_EQ(order, expected);
}

TEST(DialogUnitsTest, ConvertsWithTheFontsBaseUnits) {
    const QFont font = dialogFont();
    const DialogUnits units(font);
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Averages the width of the 52 letters, rounded to the nearest pixel. With a total of 390 the
    // average is 7.5: 390 / 26 is 15, and (15 + 1) / 2 gives 8.
    EXPECT_EQ(units.baseX(), (letters / 26 + 1) / 2);
    EXPECT_EQ(units.baseY(), metrics.height());
    // Shows the scale: 4 and 8 units become one base width and one base height, so 40 by 16 units
    // become 10 widths by 2 heights.
    EXPECT_EQ(units.toPixels(QRect(4, 8, 40, 16)),
              QRect(units.baseX(), units.baseY(), 10 * units.baseX(), 2 * units.baseY()));
}

TEST_F(MainWindowTest, IconIsA64PixelImage) {
    const QIcon icon = res::icon(res::IDR_MAINFRAME);
    ASSERT_FALSE(icon.isNull());
    // value(0) gives an invalid size when the icon lists none, so the check fails instead of
    // reading past the end.
    EXPECT_EQ(icon.availableSizes().value(0), QSize(64, 64));
    EXPECT_EQ(res::iconPixmap().toImage(), res::icon(res::IDI_TRAYICON).pixmap(64).toImage());
}

TEST_F(MainWindowTest, AboutBoxFromTheWindowMenuWhileTheTimerRuns) {
    COrvantaDlg& dlg = f.init();
    // Stays negative if the About box never opens, which makes the final comparison fail.
    int pollsDuringAbout = -1;
    f.modal.answerNext([&](QDialog* about) {
        EXPECT_EQ(about->windowTitle(), QStringLiteral("About Orvanta"));
        // Template 100: the icon, four texts and OK, in template order.
        QStringList texts;
        for (const QWidget* control : about->findChildren<QWidget*>()) {
            // Leaves out children without text, such as the icon label, so the list holds just the
            // readable parts.
            if (!textOf(control).isEmpty()) {
                texts << textOf(control);
            }
        }
        EXPECT_EQ(texts, (QStringList{
                             QStringLiteral("Orvanta, Version 1.0"),
                             QStringLiteral("Internet radio for the desktop"),
                             QStringLiteral("Orvanta authors"),
                             QStringLiteral("Orvanta plays radio streams that others publish. It "
                                            "comes with no warranty of any kind; the streams and "
                                            "their contents belong to their broadcasters."),
                             QStringLiteral("OK"),
                         }));
        auto* icon = dialogControlAs<QLabel>(*about, res::IDR_MAINFRAME);
        EXPECT_TRUE(icon != nullptr && !icon->pixmap().isNull());
        const int before = polls();
        // The window's timer must keep polling while the box is open. The result of the wait is
        // not needed, because the counted polls are checked after the box has closed.
        WindowFixture::spinUntil([&] { return polls() > before + 2; });
        pollsDuringAbout = polls() - before;
        return IDOK;
    });
    dlg.OnSysCommand(0x0010);
    EXPECT_EQ(f.modal.dialogTitles, QStringList{QStringLiteral("About Orvanta")});
    EXPECT_GT(pollsDuringAbout, 2);
    EXPECT_EQ(res::string(res::IDS_ABOUTBOX), QStringLiteral("&About Orvanta..."));
}

TEST_F(MainWindowTest, HidingAndShowingKeepsTheProgramRunning) {
    COrvantaDlg& dlg = f.init();
    QSignalSpy ended(&dlg, &COrvantaDlg::ended);
    dlg.hide();
    const int before = polls();
    // More than three further polls while hidden show that the timer does not depend on the window
    // being visible.
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return polls() > before + 3; }));
    dlg.show();
    EXPECT_TRUE(dlg.isRunning());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(ended.count(), 0);
}

TEST_F(MainWindowTest, CtrlQRunsTheQuitSequence) {
    COrvantaDlg& dlg = f.init();
    QSignalSpy ended(&dlg, &COrvantaDlg::ended);
    // Sent to the address field, so the shortcut has to work even while a text field has the
    // focus.
    QTest::keyClick(addressEdit(dlg), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_FALSE(dlg.isRunning());
    // The quit sequence saves the settings, so this file is its visible trace; the Escape test
    // relies on its absence.
    EXPECT_TRUE(QFile::exists(QStringLiteral("Settings.settings")));
}

struct EscapeCase {
    const char* name;
    bool trayHost;  // a tray shows the icon to come back from
    bool hidden;    // the window afterwards
};

class WindowEscape : public ::testing::TestWithParam<EscapeCase> {};

// Escape never ends the program: it hides the window as Minimize does, or
// does nothing when there is no tray icon to bring it back.
TEST_P(WindowEscape, HidesToTheTrayOrDoesNothing) {
    const EscapeCase& c = GetParam();
    WindowFixture f;
    if (!c.trayHost) {
        // Set before init(), so that the window starts without a host for its icon. The check of
        // isIconShown() below confirms that the case really has the tray state it names.
        f.shellTray.currentHost = ShellTray::Host::None;
    }
    COrvantaDlg& dlg = f.init();
    ASSERT_EQ(dlg.trayIcon().isIconShown(), c.trayHost);
    QSignalSpy ended(&dlg, &COrvantaDlg::ended);
    // A list and a text field handle keys on their own, so Escape is tried from both.
    for (QWidget* focus : {static_cast<QWidget*>(stationsList(dlg).widget()),
                           static_cast<QWidget*>(addressEdit(dlg))}) {
        SCOPED_TRACE(focus->objectName().toStdString());
        // Needed for the second round, because the first may have hidden the window.
        dlg.show();
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_EQ(dlg.isHidden(), c.hidden);
        EXPECT_FALSE(dlg.isMinimized());
        EXPECT_TRUE(dlg.isRunning());
        EXPECT_EQ(ended.count(), 0);
        EXPECT_FALSE(QFile::exists(QStringLiteral("Settings.settings")));
    }
    if (c.hidden) {
        EXPECT_EQ(dlg.trayIcon().iconData().szTip, QStringLiteral("Orvanta is minimized."));
    }
}

INSTANTIATE_TEST_SUITE_P(Trays, WindowEscape,
                         ::testing::Values(EscapeCase{"WithATray", true, true},
                                           EscapeCase{"WithoutATray", false, false}),
                         CaseName());

// Enter and Delete act on the selected station right after the start.
TEST_F(MainWindowTest, TheWindowOpensWithTheFocusOnTheStationList) {
    writeOneStation();
    COrvantaDlg& dlg = f.init();
    // Qt reports a focus widget only for an active window, so the window is activated and waited
    // for before the focus is read.
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    EXPECT_EQ(QApplication::focusWidget(), stationsList(dlg).widget());
    ASSERT_EQ(stationsList(dlg).GetCurSel(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(f.downloader.requests, QStringList{QStringLiteral("http://one.example/pls")});
}

TEST_F(MainWindowTest, CloseBoxRunsTheQuitSequence) {
    COrvantaDlg& dlg = f.init();
    QSignalSpy ended(&dlg, &COrvantaDlg::ended);
    // Unlike Escape, closing the window ends the program with the same result as quitting.
    dlg.close();
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_TRUE(QFile::exists(QStringLiteral("Settings.settings")));
}

TEST_F(MainWindowTest, PostedCommandsGoThroughTheMessageTable) {
    COrvantaDlg& dlg = f.init();
    QSignalSpy ended(&dlg, &COrvantaDlg::ended);
    dlg.postCommand(res::IDOK);
    EXPECT_EQ(ended.count(), 0) << "a posted command runs from the event queue";
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return ended.count() == 1; }));
    // A command is looked up by notification and id together: an unknown id fails, and so does the
    // known play id with a double click.
    EXPECT_FALSE(dlg.dispatch(COrvantaDlg::Notification::Command, 4242));
    EXPECT_FALSE(dlg.dispatch(COrvantaDlg::Notification::DoubleClick, res::IDC_PLAY));
}

TEST_F(MainWindowTest, ASingleClickOnAListDoesNotPlay) {
    writeOneStation();
    COrvantaDlg& dlg = f.init();
    QListWidget* list = stationsList(dlg).widget();
    ASSERT_EQ(list->count(), 1);
    const QRect row = list->visualItemRect(list->item(0));
    // The row's rectangle is in viewport coordinates, so the clicks go to the viewport and not to
    // the list widget.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    // One tick gives a start that was merely deferred the chance to show up before its absence is
    // checked.
    f.runTicks(1);
    EXPECT_TRUE(f.downloader.requests.isEmpty());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(f.downloader.requests, QStringList{QStringLiteral("http://one.example/pls")});
}

TEST_F(MainWindowTest, AClickOnTheBlankAreaOfAListKeepsItsSelection) {
    COrvantaDlg& dlg = f.init();
    for (ListBox box : {stationsList(dlg), serversList(dlg)}) {
        QListWidget* list = box.widget();
        SCOPED_TRACE(list->objectName().toStdString());
        box.SetContent({QStringLiteral("first"), QStringLiteral("second")});
        ASSERT_TRUE(box.SetCurSel(1));
        const QRect last = list->visualItemRect(list->item(1));
        // A point 20 pixels below the last row. The two assertions after it make sure that it is
        // still inside the viewport and hits no item, otherwise the clicks would test something
        // else.
        const QPoint blank(last.center().x(), last.bottom() + 20);
        ASSERT_LT(blank.y(), list->viewport()->height());
        ASSERT_EQ(list->itemAt(blank), nullptr);

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, blank);
        EXPECT_EQ(box.GetCurSel(), 1);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, blank);
        EXPECT_EQ(box.GetCurSel(), 1);
        // Qt handles a click with Ctrl held as a separate selection command, so it needs its own
        // check.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, blank);
        EXPECT_EQ(box.GetCurSel(), 1);

        // A click on a row still selects it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
        EXPECT_EQ(box.GetCurSel(), 0);
    }
    // The double clicks on the blank area must not have started the row that stayed selected.
    EXPECT_TRUE(f.downloader.requests.isEmpty());
}

}  // namespace
