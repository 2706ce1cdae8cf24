// Recording: the Record item of both menus and its key, and what ends it.
#include "ui/COrvantaDlg.h"

#include "config/Preferences.h"
#include "playback/Recorder.h"
#include "playback/RecordingName.h"
#include "ui/ModalHost.h"
#include "ui/Resources.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QShortcut>

void COrvantaDlg::createRecording() {
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    connect(key, &QShortcut::activated, this,
            [this] { submitWork([this] { toggleRecording(); }); });
    showRecordingTime();
}

QAction* COrvantaDlg::addRecordAction(QMenu& menu) {
    QAction* action = menu.addAction(QString());
    action->setData(res::ID_RECORD);
    updateRecordAction(*action);
    return action;
}

void COrvantaDlg::updateRecordAction(QAction& action) const {
    const Recorder& recorder = m_platform.recorder;
    const bool hls = recorder.availability() == RecordAvailability::Hls;
    // Menu items show no tooltip, so the text says why it is off. The
    // window's menus show the item's key after a tab; the tray's has none.
    const QString key = action.text().section(QLatin1Char('\t'), 1);
    const QString text =
        hls ? QStringLiteral("Record (not for HLS streams)") : QStringLiteral("Record");
    action.setText(key.isEmpty() ? text : text + QLatin1Char('\t') + key);
    action.setCheckable(true);
    action.setChecked(recorder.isRecording());
    action.setEnabled(recorder.isRecording() ||
                      recorder.availability() == RecordAvailability::Ready);
}

void COrvantaDlg::Handler_Record() {
    toggleRecording();
}

void COrvantaDlg::toggleRecording() {
    Recorder& recorder = m_platform.recorder;
    if (recorder.isRecording()) {
        recorder.stop();
    } else if (recorder.availability() == RecordAvailability::Ready) {
        const Preferences& preferences = m_platform.preferences;
        const QString& station = m_session.tuner().stationName();
        recorder.start({QDir(preferences.recordingFolder()).filePath(recordingFolderName(station)),
                        station, preferences.recordingMinimumSeconds()});
        m_recordingSince = m_platform.steadyClock.now();
    }
    showRecordingTime();
    Q_EMIT stateChanged();
}

// A failure is said once; the box opens from the event queue, so the ticks
// and the radio go on behind it.
void COrvantaDlg::checkRecording() {
    const QString failure = m_platform.recorder.takeFailure();
    if (failure.isEmpty()) {
        return;
    }
    Q_EMIT stateChanged();
    if (isHidden()) {
        m_trayIcon.ShowBalloon(failure, QStringLiteral("Record"), 0, 10);
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, failure] {
            m_platform.modal.messageBox(this, failure, QStringLiteral("Record"),
                                        MB_OK | MB_ICONEXCLAMATION);
        },
        Qt::QueuedConnection);
}
