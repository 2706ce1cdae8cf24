/*
 * Checks how the window offers, starts, ends and reports a recording, with the recorder,
 * downloader, tray and message boxes of WindowFixture standing in for the real ones. The menu
 * cases set the recorder's state, open the tray menu and inspect its Record item. The other tests
 * start from a stream already playing, drive the window by key, command or timer tick, and read
 * the result from the recorder's call log, the collected boxes or the last tray call.
 */
#include "support/CaseName.h"
#include "support/QtPrinters.h"
#include "support/WindowFixture.h"
#include "ui/Resources.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The Record item as both menus show it, for each state of the recorder.
struct ItemCase {
    const char* name;
    RecordAvailability available;
    bool recording;
    const char* text;
    bool enabled;
};

class RecordItemTest : public ::testing::TestWithParam<ItemCase> {};

TEST_P(RecordItemTest, TheItemSaysWhetherRecordingCanBeHad) {
    const ItemCase& c = GetParam();
    WindowFixture f;
    f.init();
    f.recorder.available = c.available;
    f.recorder.recording = c.recording;
    // The recorder's state has to be set before this click, because the item is examined as it
    // stood when the menu opened.
    f.shellTray.click(135, WM_RBUTTONUP);
    const QMenu* menu = f.window->trayIcon().openMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    const auto found = std::find_if(actions.begin(), actions.end(), [](const QAction* a) {
        return a->data().toInt() == res::ID_RECORD;
    });
    // Stops here when the menu has no Record item, since the next line dereferences the iterator.
    ASSERT_NE(found, actions.end());
    const QAction* item = *found;
    EXPECT_EQ(item->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(item->isEnabled(), c.enabled);
    EXPECT_TRUE(item->isCheckable());
    EXPECT_EQ(item->isChecked(), c.recording);
}

INSTANTIATE_TEST_SUITE_P(
    States, RecordItemTest,
    ::testing::Values(ItemCase{"Ready", RecordAvailability::Ready, false, "Record", true},
                      ItemCase{"Recording", RecordAvailability::Ready, true, "Record", true},
                      ItemCase{"NothingPlays", RecordAvailability::None, false, "Record", false},
                      ItemCase{"Hls", RecordAvailability::Hls, false,
                               "Record (not for HLS streams)", false}),
    CaseName());

class RecordWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The playlist must be in place before playAddress asks for it; its File1 entry is the
        // stream that the tests then record.
        f.downloader.bodies[QStringLiteral("http://s.example/list.pls")] =
            "[playlist]\r\nNumberOfEntries=1\r\nFile1=http://s.example/stream\r\n";
        f.init();
        f.window->session().playAddress(QStringLiteral("http://s.example/list.pls"));
        f.modal.boxes.clear();  // the missing files' warnings
    }
    WindowFixture f;
};

TEST_F(RecordWindowTest, CtrlRRecordsIntoTheStationsFolderAndSwitchesOff) {
    f.preferences.setRecordingFolder(QStringLiteral("/music/Orvanta"));
    f.preferences.setRecordingMinimumSeconds(12);
    f.window->activateWindow();
    // Qt delivers a shortcut only to the active window, so without this wait Ctrl+R could be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
    QTest::keyClick(f.window.get(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return !f.recorder.calls.isEmpty(); }));
    // The log entry joins path, station and minimum length with bars: the folder /music/Orvanta
    // gains the station's name as a subfolder, and the 12 seconds come from the preferences.
    EXPECT_EQ(f.recorder.calls,
              QStringList{QStringLiteral("start /music/Orvanta/User's station|User's station|12")});

    f.window->toggleRecording();
    EXPECT_EQ(f.recorder.calls.last(), QStringLiteral("stop"));
}

TEST_F(RecordWindowTest, StoppingOrChangingTheStationEndsTheRecording) {
    f.window->toggleRecording();
    f.window->session().stopPlaying();
    EXPECT_FALSE(f.recorder.recording);

    f.window->toggleRecording();
    f.window->session().playAddress(QStringLiteral("http://other.example/stream"));
    EXPECT_FALSE(f.recorder.recording);
    // One stop belongs to stopPlaying and one to the change of address, so neither path may skip
    // the recorder or stop it twice.
    EXPECT_EQ(f.recorder.calls.filter(QStringLiteral("stop")).size(), 2);
}

// A recording started while the next station's playlist still downloads
// would credit the old stream to it.
TEST_F(RecordWindowTest, APlaylistWithNothingToPlayEndsTheRecording) {
    f.downloader.bodies[QStringLiteral("http://s.example/empty.m3u")] = "#EXTM3U\n";
    // Raising the flag from inside the download means that a stop made before the download cannot
    // satisfy the checks below.
    f.downloader.onDownload = [this](const QString&) { f.recorder.recording = true; };
    f.window->session().playAddress(QStringLiteral("http://s.example/empty.m3u"));
    EXPECT_FALSE(f.recorder.recording);
    EXPECT_EQ(f.recorder.calls.filter(QStringLiteral("stop")).size(), 1);
}

TEST_F(RecordWindowTest, AFailureIsToldOnceInABoxWhileTheWindowIsShown) {
    f.window->toggleRecording();
    f.recorder.failure = QStringLiteral("Recording stopped: No space left on device");
    f.runTicks(3);
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return !f.modal.boxes.empty(); }));
    // More ticks and a run of the event loop give a repeated report the chance to appear before
    // the boxes are counted.
    f.runTicks(3);
    QCoreApplication::processEvents();
    ASSERT_EQ(f.modal.boxes.size(), 1u);
    EXPECT_EQ(f.modal.boxes.front().text,
              QStringLiteral("Recording stopped: No space left on device"));
    EXPECT_FALSE(f.recorder.recording);
}

TEST_F(RecordWindowTest, AFailureIsABalloonWhileHiddenToTheTray) {
    // Hiding comes before the failure, because the window's visibility when the failure is noticed
    // decides between box and balloon.
    f.window->OnBnClickedMinimize();
    f.window->toggleRecording();
    f.recorder.failure = QStringLiteral("Recording stopped: File too large");
    f.runTicks(2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.modal.boxes.empty());
    const FakeShellTray::Call* last = f.shellTray.lastCall();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->data.szInfo, QStringLiteral("Recording stopped: File too large"));
}

}  // namespace
