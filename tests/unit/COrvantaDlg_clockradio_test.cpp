/*
 * Drives a window built by WindowFixture through its volume, sleep timer and alarm features.
 * Stored preferences and station files are set before init(), because the window takes them up as
 * it starts. Each test then acts through keys, posted commands, the media controls or a prepared
 * dialog answer, and reads the outcome from the fixture's player, the preferences, the labels and
 * the tray icon. The sleep and alarm tests move time by advancing the fixture's clocks and then
 * running ticks. The last test saves pictures and is skipped unless its environment variable names
 * a directory.
 */
#include "app/SessionMediaControl.h"
#include "support/CaseName.h"
#include "support/StationHelpers.h"
#include "support/WindowFixture.h"
#include "ui/CAlarmDlg.h"
#include "ui/CSleepTimerDlg.h"
#include "ui/ModalHost.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace std::chrono_literals;

namespace {

QSlider* volumeSlider(const COrvantaDlg& window) {
    return dialogControlAs<QSlider>(window, res::IDC_VOLUME);
}

// A key pressed while the window is the active one, as its shortcuts need.
void press(COrvantaDlg& window, Qt::Key key) {
    QApplication::setActiveWindow(&window);
    // Control is added to whatever key is passed, so press(window, Qt::Key_T) sends Ctrl+T.
    QTest::keyClick(&window, key, Qt::ControlModifier);
}

int storedVolume(const WindowFixture& f) {
    // A second Preferences object opened on the same path answers here, so the value does not come
    // from the state of the fixture's own object.
    return Preferences(f.preferences.filePath(), QString()).volume();
}

TEST(WindowVolume, TheStoredVolumeReplacesTheFixedOneAtStart) {
    WindowFixture f;
    f.preferences.setVolume(40);
    COrvantaDlg& window = f.init();
    EXPECT_EQ(f.player.volume, 40);
    EXPECT_EQ(volumeSlider(window)->value(), 40);
    EXPECT_EQ(label(window, res::IDC_VOLUMETEXT)->text(), QStringLiteral("40 %"));
    // The text's controls keep their places: the slider sits in free space.
    for (QWidget* other : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The slider itself and hidden controls are left out; only direct children share the
        // slider's coordinate system, so their geometries can be compared as they are.
        if (other != volumeSlider(window) && other->isVisible()) {
            // An overlap counts as a failure only when the other control is not a group box: a
            // frame may surround the slider.
            EXPECT_FALSE(other->geometry().intersects(volumeSlider(window)->geometry()) &&
                         qobject_cast<QGroupBox*>(other) == nullptr)
                << other->objectName().toStdString();
        }
    }
}

TEST(WindowVolume, KeptAcrossARestart) {
    WindowFixture f;
    f.preferences.setVolume(50);
    {
        COrvantaDlg& window = f.init();
        // Two steps up and one down from 50 end at 55, so a step is 5: 50, 55, 60, 55.
        press(window, Qt::Key_Up);
        press(window, Qt::Key_Up);
        press(window, Qt::Key_Down);
        ASSERT_TRUE(WindowFixture::spinUntil([&] { return f.player.volume == 55; }));
        // Ends the first run before the file is read again. The reference above is dead from here
        // on, which is why it lives in a block of its own.
        f.window.reset();
    }
    Preferences reread(f.preferences.filePath(), QString());
    EXPECT_EQ(reread.volume(), 55);
    // No valid percentage, so a 55 seen afterwards can only have been set by the second init().
    f.player.volume = -1;
    f.init();
    EXPECT_EQ(f.player.volume, 55);
}

// One volume sent by the media controls, on a scale where 1.0 is full, and what must be left of it
// in whole percent: 0.254 becomes 25 and is reported back as 0.25.
struct SharedCase {
    const char* name;
    double fromControls;  // NaN: refused
    int volume;           // slider, player and file afterwards
    double reported;      // the controls' Volume afterwards
};

class WindowVolumeShared : public ::testing::TestWithParam<SharedCase> {};

TEST_P(WindowVolumeShared, MediaControlsAndSliderShowOneValue) {
    const SharedCase& c = GetParam();
    WindowFixture f;
    f.preferences.setVolume(30);
    COrvantaDlg& window = f.init();
    // Built on the window's own session, so the slider and the controls work on the same volume.
    SessionMediaControl control(window.session());
    int changes = 0;
    control.setStateListener([&] { ++changes; });

    control.setVolume(c.fromControls);
    // Lets queued events run before the slider, the player and the file are compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(volumeSlider(window)->value(), c.volume);
    EXPECT_EQ(f.player.volume, c.volume);
    EXPECT_EQ(storedVolume(f), c.volume);
    EXPECT_DOUBLE_EQ(control.mediaState().volume, c.reported);
    EXPECT_FALSE(std::isnan(control.mediaState().volume));

    // And the other way round.
    changes = 0;
    // 80 differs from the volume each case ends with (25, 100 or 30). QSlider signals only a real
    // change, so an equal value would tell the listener nothing.
    volumeSlider(window)->setValue(80);
    // More than one notification for a single change is accepted; silence is not.
    EXPECT_GE(changes, 1);
    EXPECT_DOUBLE_EQ(control.mediaState().volume, 0.8);
    EXPECT_EQ(storedVolume(f), 80);
}

// In the refused case the stored 30 must survive everywhere, and the controls report 0.3 rather
// than NaN.
INSTANTIATE_TEST_SUITE_P(Cases, WindowVolumeShared,
                         ::testing::Values(SharedCase{"RoundedToWholePercent", 0.254, 25, 0.25},
                                           SharedCase{"Full", 1.0, 100, 1.0},
                                           SharedCase{"AboveFullClamped", 3.0, 100, 1.0},
                                           SharedCase{"NotANumberRefused",
                                                      std::numeric_limits<double>::quiet_NaN(), 30,
                                                      0.3}),
                         CaseName());

TEST(WindowSleep, DialogOffersTheLastChoiceSelectedAndEnterStarts) {
    WindowFixture f;
    f.preferences.setSleepMinutes(23);
    COrvantaDlg& window = f.init();
    // Has to be in place before the key is pressed, since it acts as the user once the dialog
    // opens. Its return value is what the window receives as the dialog's result.
    f.modal.answerNext([](QDialog* dialog) {
        auto* sleep = qobject_cast<CSleepTimerDlg*>(dialog);
        dialog->show();
        QApplication::setActiveWindow(dialog);
        EXPECT_EQ(sleep->minutesBox()->value(), 23);
        EXPECT_EQ(QApplication::focusWidget(), sleep->minutesBox());
        // The digits replace the 23 only if the box opens with its text selected, so the 45
        // expected below checks the selection too.
        QTest::keyClicks(sleep->minutesBox(), QStringLiteral("45"));
        QTest::keyClick(sleep->minutesBox(), Qt::Key_Return);
        return dialog->result();
    });
    press(window, Qt::Key_T);
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return window.clockRadio().sleepActive(); }));
    EXPECT_EQ(f.modal.dialogTitles, QStringList{QStringLiteral("Sleep timer")});
    EXPECT_EQ(f.preferences.sleepMinutes(), 45);
    EXPECT_EQ(window.sleepMinutesLeft(), 45);
    EXPECT_TRUE(window.trayIcon().iconData().szTip.endsWith(QStringLiteral("\nSleep in 45 min")))
        << window.trayIcon().iconData().szTip.toStdString();

    // The tray menu's item opens the same dialog, which can cancel the timer.
    f.modal.answerNext([](QDialog* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("cancelTimer"))->click();
        return dialog->result();
    });
    window.postCommand(res::ID_SLEEPTIMER);
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return !window.clockRadio().sleepActive(); }));
    EXPECT_FALSE(window.trayIcon().iconData().szTip.contains(QStringLiteral("Sleep in")));
}

// "Cancel timer" ends the dialog with a result of its own, which the real
// modal host must hand on as it is, not as a Cancel.
TEST(WindowSleep, TheModalHostHandsOnCancelTimer) {
    CSleepTimerDlg dialog(30, 12);
    // Queued because runModal() blocks until the dialog ends: the click is delivered by the event
    // loop that runs inside it.
    QMetaObject::invokeMethod(
        &dialog,
        [&dialog] { dialog.findChild<QPushButton*>(QStringLiteral("cancelTimer"))->click(); },
        Qt::QueuedConnection);
    QtModalHost host;
    EXPECT_EQ(host.runModal(dialog), CSleepTimerDlg::kCancelTimer);
}

// Ticks go on while the dialog is open: it follows the timer through its
// fade to the stop, and offers "Cancel timer" only while there is one.
TEST(WindowSleep, TheOpenDialogShowsTheTimerAsItIs) {
    WindowFixture f;
    COrvantaDlg& window = f.init();
    f.player.state = wmppsPlaying;
    window.session().playAddress(QStringLiteral("http://127.0.0.1:1/stream"));
    window.clockRadio().startSleep(1);
    // What the dialog shows at one moment, copied out so that the three looks can be compared
    // after OnSleepTimer() has returned.
    struct Seen {
        QString text;
        bool cancelOffered;
    };
    std::vector<Seen> seen;
    f.modal.answerNext([&](QDialog* dialog) {
        auto* sleep = qobject_cast<CSleepTimerDlg*>(dialog);
        const auto look = [&] {
            seen.push_back(
                {sleep->stateText(),
                 sleep->findChild<QPushButton*>(QStringLiteral("cancelTimer"))->isEnabled()});
        };
        look();
        // These 60 seconds use up the one-minute timer, and the tick lets the window notice and
        // begin the fade. The next advance covers the fade, and its tick brings the stop.
        f.steadyClock.advance(60s);
        f.runTicks(1);
        look();
        f.steadyClock.advance(ClockRadio::kFade);
        f.runTicks(1);
        look();
        // Leaving with Cancel asks for no change, so the stop checked at the end comes from the
        // ticks and not from the answer.
        return int(IDCANCEL);
    });
    window.OnSleepTimer();
    // Guards the indexing below, and fails as well if the dialog never opened.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].text, QStringLiteral("Sleep in 1 min"));
    EXPECT_TRUE(seen[0].cancelOffered);
    EXPECT_EQ(seen[1].text, QStringLiteral("Fading out, then STOP"));
    EXPECT_TRUE(seen[1].cancelOffered);
    EXPECT_EQ(seen[2].text, QStringLiteral("No sleep timer is set."));
    EXPECT_FALSE(seen[2].cancelOffered);
    EXPECT_FALSE(window.tuner().wanted());
}

// Cancelled during its fade, the timer neither stops the station nor leaves
// it faded.
TEST(WindowSleep, CancelDuringTheFadeKeepsPlayingAtTheVolume) {
    WindowFixture f;
    f.preferences.setVolume(60);
    COrvantaDlg& window = f.init();
    f.player.state = wmppsPlaying;
    window.session().playAddress(QStringLiteral("http://127.0.0.1:1/stream"));
    window.clockRadio().startSleep(1);
    // Lands halfway through the fade: past the minute, but before the stop.
    f.steadyClock.advance(60s + ClockRadio::kFade / 2);
    f.runTicks(1);
    // Shows that the fade has really begun; without it the test could pass with the volume never
    // lowered.
    ASSERT_LT(f.player.volume, 60);
    f.modal.answerNext([](QDialog* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("cancelTimer"))->click();
        return dialog->result();
    });
    window.OnSleepTimer();
    // The clock now stands one and a half fades past the minute, so a timer still alive would have
    // stopped the station by these ticks.
    f.steadyClock.advance(ClockRadio::kFade);
    f.runTicks(2);
    EXPECT_TRUE(window.tuner().wanted());
    EXPECT_FALSE(f.player.calls().contains(QStringLiteral("stop")));
    EXPECT_EQ(f.player.volume, 60);
}

TEST(WindowSleep, TheEndDoesWhatStopDoes) {
    WindowFixture f;
    COrvantaDlg& window = f.init();
    f.player.state = wmppsPlaying;
    window.session().playAddress(QStringLiteral("http://127.0.0.1:1/stream"));
    ASSERT_TRUE(window.tuner().wanted());
    window.clockRadio().startSleep(1);
    // One jump passes both the minute and the whole fade; two ticks follow before the outcome is
    // judged.
    f.steadyClock.advance(60s + ClockRadio::kFade);
    f.runTicks(1);
    f.runTicks(1);
    EXPECT_FALSE(window.tuner().wanted());
    EXPECT_TRUE(f.player.calls().contains(QStringLiteral("stop")));
    // The fade must not leave its low volume behind after the stop: the player is back at 100,
    // with no other volume stored by this test.
    EXPECT_EQ(f.player.volume, 100);
}

TEST(WindowAlarm, DialogKeepsTheAddressOfAStationNoLongerListed) {
    WindowFixture f;
    AlarmSettings alarm;
    alarm.enabled = true;
    alarm.time = QTime(6, 45);
    alarm.days = {6, 7};
    alarm.station = QStringLiteral("http://127.0.0.1:1/gone.pls");
    alarm.volume = 70;
    f.preferences.setAlarm(alarm);
    COrvantaDlg& window = f.init();
    f.modal.answerNext([](QDialog* dialog) {
        auto* dlg = qobject_cast<CAlarmDlg*>(dialog);
        // No station file lists this address, so the box has to carry it itself; otherwise OK
        // would store a different station.
        EXPECT_EQ(dlg->stationBox()->currentData().toString(),
                  QStringLiteral("http://127.0.0.1:1/gone.pls"));
        dlg->dayBox(1)->setChecked(true);
        dlg->timeEdit()->setTime(QTime(6, 30));
        return int(IDOK);
    });
    window.OnAlarm();
    // Day 1 joins 6 and 7, and 6:45 becomes 6:30. The comparison takes the whole struct, so a lost
    // station, volume or enabled flag fails too.
    alarm.days = {1, 6, 7};
    alarm.time = QTime(6, 30);
    EXPECT_EQ(f.preferences.alarm(), alarm);
}

TEST(WindowAlarm, TheToneSaysAlarmEverywhere) {
    WindowFixture f;
    AlarmSettings alarm;
    alarm.enabled = true;
    // One minute ahead on the fixture's clock, then cut to the whole minute: 10:15:42 gives
    // 10:16:42 and then 10:16:00, which is 18 seconds away. The alarm is thus 1 to 60 seconds
    // ahead.
    alarm.time = QDateTime::fromSecsSinceEpoch(f.clock.time + 60).time();
    alarm.time = QTime(alarm.time.hour(), alarm.time.minute());
    alarm.station = QStringLiteral("http://127.0.0.1:1/dead.pls");
    alarm.volume = 40;
    f.preferences.setAlarm(alarm);
    // The alarm's station is second in the file, hence row 1 in the checks on bold type below.
    writeStationsFile({{QStringLiteral("Other FM"), QStringLiteral("http://127.0.0.1:1/o.pls")},
                       {QStringLiteral("Wake FM"), alarm.station}});
    COrvantaDlg& window = f.init();
    SessionMediaControl control(window.session());
    f.player.state = wmppsReady;
    // At most 140 simulated seconds. The alarm is due within 60 of them, which leaves at least 80
    // for the station to fail and the tone to take over.
    for (int second = 0; second < 120 + 20 && !f.tone.isSounding; ++second) {
        // Both clocks move by the same second, as they would in a real run.
        f.clock.time += 1;
        f.steadyClock.advance(1s);
        f.runTicks(1);
    }
    ASSERT_TRUE(f.tone.isSounding);
    EXPECT_EQ(label(window, res::IDC_STATE)->text(), QStringLiteral("Alarm"));
    EXPECT_EQ(label(window, res::IDC_NOWPLAYING)->text(), QStringLiteral("Alarm"));
    // The alarm's station is the one shown playing, though it could not be had.
    EXPECT_TRUE(stationsList(window).widget()->item(1)->font().bold());
    EXPECT_FALSE(stationsList(window).widget()->item(0)->font().bold());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Wake FM \u2013 Orvanta"));
    EXPECT_EQ(window.trayIcon().iconData().szTip, QStringLiteral("Alarm"));
    EXPECT_EQ(control.mediaState().title, QStringLiteral("Alarm"));
    EXPECT_TRUE(control.mediaState().wantedPlaying);
    // A single start at the alarm's volume of 40: the ticks in between must not start the tone
    // again.
    EXPECT_EQ(f.tone.calls, QStringList{QStringLiteral("start 40")});

    // An ordinary stop must silence the tone and take the alarm's text and the bold row away
    // again.
    window.session().stopPlaying();
    EXPECT_FALSE(f.tone.isSounding);
    EXPECT_NE(label(window, res::IDC_STATE)->text(), QStringLiteral("Alarm"));
    EXPECT_FALSE(stationsList(window).widget()->item(1)->font().bold());
    EXPECT_NE(label(window, res::IDC_NOWPLAYING)->text(), QStringLiteral("Alarm"));
    EXPECT_NE(control.mediaState().title, QStringLiteral("Alarm"));
}

}  // namespace

namespace {

// The pictures of the README: written to $ORVANTA_SCREENSHOT_DIR when it is set.
TEST(ClockRadioScreenshots, VolumeSleepTimerAndAlarm) {
    const QString directory = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    // Unset and empty are treated alike, so an ordinary run writes no pictures.
    if (directory.isEmpty()) {
        GTEST_SKIP() << "ORVANTA_SCREENSHOT_DIR is not set";
    }
    WindowFixture f;
    f.preferences.setVolume(65);
    COrvantaDlg& window = f.init();
    const DialogUnits units(window.font());
    // The rectangle is in dialog units and is converted with the window's font, so the cut-out
    // follows the font's size.
    const QImage volume = window.grab(units.toPixels(QRect(4, 172, 264, 72))).toImage();
    EXPECT_TRUE(volume.save(directory + QStringLiteral("/orvanta-volume.png")));

    CSleepTimerDlg sleep(30, 23, &window);
    // show() returns at once, unlike a modal run, so the dialog can be grabbed right after it.
    sleep.show();
    EXPECT_TRUE(sleep.grab().save(directory + QStringLiteral("/orvanta-sleep.png")));

    AlarmSettings alarm;
    alarm.enabled = true;
    alarm.time = QTime(6, 45);
    alarm.days = {1, 2, 3, 4, 5};
    alarm.station = QStringLiteral("http://127.0.0.1:8000/morning.pls");
    alarm.volume = 70;
    // The second station has the alarm's own address, so the pictured alarm points at a listed
    // station.
    const Stations stations{{QStringLiteral("Loopback FM (MP3)"), QStringLiteral("x")},
                            {QStringLiteral("Morning Radio"), alarm.station}};
    CAlarmDlg dialog(alarm, stations, &window);
    dialog.show();
    EXPECT_TRUE(dialog.grab().save(directory + QStringLiteral("/orvanta-alarm.png")));
}

}  // namespace
