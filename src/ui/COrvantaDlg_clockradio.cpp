// The volume slider, the sleep timer and the alarm: the window's side of the
// clock radio.
#include "ui/COrvantaDlg.h"

#include "config/Preferences.h"
#include "ui/CAlarmDlg.h"
#include "ui/CSleepTimerDlg.h"
#include "ui/ModalHost.h"
#include "ui/Resources.h"

#include <QLabel>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>

namespace {
// Joins the window's controls to the session's clock radio. The slider and the volume shortcuts
// only ask the volume object for a change; its changed signal leads back to showVolume, which puts
// the resulting output on the slider and the label. Two modal dialogs take the sleep timer and the
// alarm from the user. In the other direction the clock radio calls the overrides below, which
// stop or play through the session and redraw the texts. createVolumeControls looks up the slider
// and the label, so it must run before showVolume is called.
const QString kAlarmText = QStringLiteral("Alarm");
}  // namespace

void COrvantaDlg::createVolumeControls() {
    m_sliderVolume = dialogControlAs<QSlider>(*this, res::IDC_VOLUME);
    m_staticVolume = dialogControlAs<QLabel>(*this, res::IDC_VOLUMETEXT);
    m_sliderVolume->setSingleStep(1);
    m_sliderVolume->setPageStep(VolumeControl::kStep);
    m_sliderVolume->setToolTip(QStringLiteral("Volume (Ctrl+Up, Ctrl+Down)"));
    connect(m_sliderVolume, &QSlider::valueChanged, this, [this](int value) {
        guarded([this, value] { m_session.clockRadio().volume().setVolume(value); });
    });
    connect(&m_session.clockRadio().volume(), &VolumeControl::changed, this,
            &COrvantaDlg::showVolume);
    showVolume();

    const auto shortcut = [this](QKeySequence keys, std::function<void()> fn) {
        auto* item = new QShortcut(keys, this);
        item->setContext(Qt::WindowShortcut);
        connect(item, &QShortcut::activated, this, [this, fn = std::move(fn)] { submitWork(fn); });
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Up),
             [this] { m_session.clockRadio().volume().step(1); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Down),
             [this] { m_session.clockRadio().volume().step(-1); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_T), [this] { OnSleepTimer(); });
}

void COrvantaDlg::showVolume() {
    const int output = m_session.clockRadio().volume().output();
    // Without the blocker setValue would emit valueChanged, and the slider's lambda would hand the
    // shown output back to setVolume as if the user had moved the slider.
    const QSignalBlocker blocker(m_sliderVolume);
    m_sliderVolume->setValue(output);
    m_staticVolume->setText(QStringLiteral("%1 %").arg(output));
    Q_EMIT stateChanged();
}

void COrvantaDlg::OnSleepTimer() {
    CSleepTimerDlg dlg(m_platform.preferences.sleepMinutes(),
                       m_session.clockRadio().sleepMinutesLeft(), this);
    dlg.showTimer(sleepMinutesLeft(), m_session.clockRadio().fading());
    const int result = m_platform.modal.runModal(dlg);
    if (result == IDOK) {
        // A result that matches neither branch, such as a plain cancel, leaves a running timer as
        // it is.
        m_session.clockRadio().startSleep(dlg.minutes());
    } else if (result == CSleepTimerDlg::kCancelTimer) {
        m_session.clockRadio().cancelSleep();
    }
}

void COrvantaDlg::OnAlarm() {
    CAlarmDlg dlg(m_platform.preferences.alarm(), m_session.stations().stations(), this);
    if (m_platform.modal.runModal(dlg) == IDOK) {
        m_platform.preferences.setAlarm(dlg.alarm());
    }
}

void COrvantaDlg::stopByClock() {
    m_session.stopByClock();
}

void COrvantaDlg::playForAlarm(const QString& address) {
    m_session.playForAlarm(address);
}

// Saves the three covered texts when the tone starts and puts them back when it ends. It counts on
// one call per change: a second call while the tone sounds would save "Alarm" as the text to
// restore.
void COrvantaDlg::alarmToneChanged() {
    if (m_session.clockRadio().toneSounding()) {
        m_nowPlayingBehindAlarm = m_staticNowPlaying->text();
        m_stateBehindAlarm = m_staticState->text();
        m_tooltipBehindAlarm = m_tooltipFirstLine;
        m_staticNowPlaying->setText(kAlarmText);
        m_staticState->setText(kAlarmText);
        m_tooltipFirstLine = kAlarmText;
        showTooltip();
    } else {
        m_staticNowPlaying->setText(m_nowPlayingBehindAlarm);
        m_staticState->setText(m_stateBehindAlarm);
        m_tooltipFirstLine = m_tooltipBehindAlarm;
        showTooltip();
    }
    Q_EMIT stateChanged();
}

void COrvantaDlg::sleepTimerChanged() {
    showTooltip();
    showSleepTime();
    // Ticks go on while the dialog is open: it must not show a timer that ended.
    if (auto* dlg = findChild<CSleepTimerDlg*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The dialog is found because OnSleepTimer makes this window its parent; it lives on that
        // method's stack, so it is gone once the method returns.
        dlg->showTimer(sleepMinutesLeft(), m_session.clockRadio().fading());
    }
}
