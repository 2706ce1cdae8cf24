// The window's face: its menu bar, its growing layout and kept place, the
// Status box's station line and indicators, and failures while hidden.
#include "ui/COrvantaDlg.h"

#include "common/MonotonicClock.h"
#include "config/Preferences.h"
#include "playback/Recorder.h"
#include "ui/ModalHost.h"
#include "ui/Resources.h"
#include "ui/WindowTexts.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>

#include <functional>
#include <map>
#include <vector>

namespace {

// How long a failure's balloon is asked to stay.
constexpr unsigned kFailureSeconds = 10;

// An item of the window's menus: its text (empty for a separator), its key
// and what it does. Keys the window answers elsewhere are only shown here;
// the new ones are made here.
struct WindowItem {
    QString menu;
    QString text;
    QKeySequence key;
    // True makes a QShortcut for the key. False only prints the key beside the text.
    bool newKey;
    // True also adds the item, or its separator, to m_contextActions.
    bool inContextMenu;
    // Empty for separators, which are passed over before anything is connected.
    std::function<void()> run;
};

}  // namespace

// Builds the bar, the new keys and the list of context actions from one table, so an item is
// described in one place. The table must keep its Record item: m_recordAction is set from it and
// used without a check after the loop.
void COrvantaDlg::createMenuBar() {
    // Both helpers return a function that the menu item and its key can share. The id or the
    // member pointer is captured by value, because the function runs long after the helper has
    // returned. One goes through dispatch with a command id, the other through submitWork.
    const auto command = [this](int id) {
        return [this, id] { dispatch(Notification::Command, id); };
    };
    const auto work = [this](void (COrvantaDlg::*operation)()) {
        return [this, operation] { submitWork([this, operation] { (this->*operation)(); }); };
    };
    const QString station = QStringLiteral("&Station");
    const QString playback = QStringLiteral("&Playback");
    const QString view = QStringLiteral("&View");
    const QString help = QStringLiteral("&Help");
    const QString record = QStringLiteral("Record");
    // The order here is the order on screen, and a menu takes its place on the bar when its first
    // item is met.
    const std::vector<WindowItem> items = {
        {station, QStringLiteral("New..."), QKeySequence(Qt::CTRL | Qt::Key_N), true, false,
         command(res::IDC_NEWSTATIONBTN)},
        {station, QStringLiteral("Edit..."), QKeySequence(Qt::Key_F2), true, false,
         command(res::IDC_EDITSTATIONBTN)},
        {station, QStringLiteral("Remove..."), QKeySequence(Qt::Key_Delete), false, false,
         command(res::IDC_REMOVESTATIONBTN)},
        {station, {}, {}, false, false, {}},
        {station, QStringLiteral("Find stations..."), QKeySequence(Qt::CTRL | Qt::Key_F), false,
         true, work(&COrvantaDlg::findStations)},
        {station, QStringLiteral("Import stations..."), QKeySequence(Qt::CTRL | Qt::Key_I), false,
         true, work(&COrvantaDlg::importStations)},
        {station, QStringLiteral("Export stations..."), QKeySequence(Qt::CTRL | Qt::Key_E), false,
         true, work(&COrvantaDlg::exportStations)},
        {station, {}, {}, false, false, {}},
        {station, QStringLiteral("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), false, false,
         command(res::IDOK)},
        {playback, QStringLiteral("Play"), QKeySequence(Qt::CTRL | Qt::Key_P), true, false,
         command(res::ID_PLAY)},
        {playback, QStringLiteral("Stop"), QKeySequence(Qt::CTRL | Qt::Key_S), true, false,
         command(res::ID_STOP)},
        {playback, QStringLiteral("Previous"), QKeySequence(Qt::CTRL | Qt::Key_PageUp), true, false,
         command(res::ID_PREVSTATION)},
        {playback, QStringLiteral("Next"), QKeySequence(Qt::CTRL | Qt::Key_PageDown), true, false,
         command(res::ID_NEXTSTATION)},
        {playback, {}, {}, false, false, {}},
        {playback, record, QKeySequence(Qt::CTRL | Qt::Key_R), false, true,
         command(res::ID_RECORD)},
        {playback, QStringLiteral("Sleep timer..."), QKeySequence(Qt::CTRL | Qt::Key_T), false,
         true, command(res::ID_SLEEPTIMER)},
        {playback, QStringLiteral("Alarm..."), QKeySequence(Qt::CTRL | Qt::Key_L), true, true,
         work(&COrvantaDlg::OnAlarm)},
        {view, QStringLiteral("History..."), QKeySequence(Qt::CTRL | Qt::Key_H), false, true,
         work(&COrvantaDlg::showHistory)},
        // A menu drops a separator at its top; the right-click menu keeps it.
        {help, {}, {}, false, true, {}},
        {help, res::string(res::IDS_ABOUTBOX), QKeySequence(Qt::Key_F1), true, true,
         [this] { OnSysCommand(res::IDM_ABOUTBOX); }},
    };

    m_menuBar = new QMenuBar(this);
    // A native bar may be drawn outside the window on some desktops. The layout counts on the bar
    // being a child at the top, with a height of its own.
    m_menuBar->setNativeMenuBar(false);
    std::map<QString, QMenu*> menus;
    for (const WindowItem& item : items) {
        // Looking up a new name inserts a null pointer, and the reference lets the menu made below
        // be stored in the map directly.
        QMenu*& menu = menus[item.menu];
        if (menu == nullptr) {
            menu = m_menuBar->addMenu(item.menu);
        }
        if (item.text.isEmpty()) {
            menu->addSeparator();
            // A null entry stands for a separator in the context list.
            if (item.inContextMenu) {
                m_contextActions.push_back(nullptr);
            }
            continue;
        }
        // The key is only text after a tab; the action gets no shortcut of its own. With one here
        // and a QShortcut for the same key, Qt would find the key ambiguous and activate neither.
        // updateRecordAction also reads the key back from behind the tab.
        QAction* action = menu->addAction(item.text + QLatin1Char('\t') +
                                          item.key.toString(QKeySequence::NativeText));
        connect(action, &QAction::triggered, this, item.run);
        if (item.newKey) {
            auto* shortcut = new QShortcut(item.key, this);
            connect(shortcut, &QShortcut::activated, this, item.run);
        }
        if (item.inContextMenu) {
            m_contextActions.push_back(action);
        }
        if (item.text == record) {
            m_recordAction = action;
            // Recording can start, stop or become unavailable while the menu is closed, so the
            // item is brought up to date at each opening.
            connect(menu, &QMenu::aboutToShow, this,
                    [this] { updateRecordAction(*m_recordAction); });
        }
    }
    updateRecordAction(*m_recordAction);
    // Before the View menu, beside the Playback menu it belongs with.
    auto* output = new QMenu(QStringLiteral("&Output"), m_menuBar);
    addOutputActions(*output, false);
    m_menuBar->insertMenu(menus[view]->menuAction(), output);
    // Comes after the menus are filled, since the height asked for is that of the finished bar.
    makeResizable(*this, res::dialog(res::IDD_ORVANTA_DIALOG), m_menuBar->sizeHint().height());
}

void COrvantaDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A resize can arrive before createMenuBar has run, when there is no bar to place yet.
    if (m_menuBar != nullptr) {
        const int top = m_menuBar->sizeHint().height();
        m_menuBar->setGeometry(0, 0, width(), top);
        layoutDialog(*this, res::dialog(res::IDD_ORVANTA_DIALOG), top);
    }
}

void COrvantaDlg::placeWindow() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect place = restoredPlace(m_platform.preferences.windowGeometry(), minimumSize(),
                                      screen->availableGeometry());
    resize(place.size());
    move(place.topLeft());
}

// A maximized window is kept by its normal place, so that it does not come back as a plain window
// the size of the screen. Otherwise pos is used, which counts the frame just as move does in
// placeWindow. With geometry's corner and a title bar of 30 pixels, the window would sink by 30 at
// each start.
void COrvantaDlg::keepWindowPlace() {
    const QRect place = isMaximized() ? normalGeometry() : QRect(pos(), size());
    m_platform.preferences.setWindowGeometry(place);
}

void COrvantaDlg::showStationPlaying() {
    const QString station = m_session.stationPlaying();
    // The leading colons are needed: inside the class the plain name would find QWidget's own
    // windowTitle.
    setWindowTitle(::windowTitle(station));
    m_staticStationLine->setText(station.isEmpty() ? station : station + outputSuffix());
    showTooltip();
}

// Shows how long the recording has run. The start time is cleared whenever the recorder is not
// recording, however it ended, so a stale time cannot be counted on from. Text and colour are
// touched only when the text differs.
void COrvantaDlg::showRecordingTime() {
    if (!m_platform.recorder.isRecording()) {
        m_recordingSince.reset();
    }
    const QString text = recordingText(
        m_recordingSince ? std::optional(m_platform.steadyClock.now() - *m_recordingSince)
                         : std::nullopt);
    if (m_staticRecording->text() != text) {
        m_staticRecording->setText(text);
        // Red, as a recorder's lamp, while it runs.
        QPalette palette = m_staticRecording->palette();
        // The local palette hides the member function of that name, hence this->. An empty text
        // puts the window's own colour back.
        palette.setColor(QPalette::WindowText, text.isEmpty()
                                                   ? this->palette().color(QPalette::WindowText)
                                                   : QColor(0xc0, 0x10, 0x10));
        m_staticRecording->setPalette(palette);
    }
}

void COrvantaDlg::showSleepTime() {
    m_staticSleep->setText(sleepText(sleepMinutesLeft()));
}

// Tells of a failure in a balloon when the window is hidden behind its icon, otherwise in a box.
// The details appear only in the box; the balloon has the text and the informative line.
void COrvantaDlg::reportFailure(const QString& text, const QString& details,
                                const QString& informative) {
    const QString caption = QStringLiteral("Error!");
    // A box over a window hidden in the tray would pop up alone in the middle of the screen.
    if (isHidden() && m_trayIcon.isIconShown()) {
        const QString body = informative.isEmpty() ? text : text + QLatin1Char('\n') + informative;
        // A balloon that could not be shown falls through to the box, so the failure is still
        // told.
        if (m_trayIcon.ShowBalloon(body, caption, NIIF_ERROR, kFailureSeconds)) {
            return;
        }
    }
    m_platform.modal.messageBox(this, text, caption, MB_OK | MB_ICONERROR, details, informative);
}
