#include "ui/COrvantaDlg.h"

#include "playback/MediaPlayer.h"
#include "playback/NetworkStatus.h"
#include "stations/StationsFile.h"
#include "ui/Accessibility.h"
#include "ui/CAboutDlg.h"
#include "ui/CHistoryDlg.h"
#include "ui/FindStationsDlg.h"
#include "ui/ModalHost.h"
#include "ui/PowerEvents.h"
#include "ui/Resources.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>

#include <cstdio>
#include <utility>

namespace {

// Handlers that start a station or a server playing.
bool startsPlaying(int id) {
    // IDC_PLAY is not listed: dispatch handles it before asking here, since that operation also
    // needs the address text.
    switch (id) {
        case res::ID_PLAY:
        case res::IDC_NEXTSTATION:
        case res::IDC_PREVSTATION:
        case res::ID_NEXTSTATION:
        case res::ID_PREVSTATION:
        case res::IDC_ADDRESSLIST:
        case res::IDC_STATIONSLIST:
            return true;
        default:
            return false;
    }
}

}  // namespace

const std::vector<COrvantaDlg::MessageEntry>& COrvantaDlg::messageMap() {
    using N = Notification;
    static const std::vector<MessageEntry> table = {
        {N::Command, res::IDC_PLAY, &COrvantaDlg::OnBnClickedPlay},
        {N::Command, res::IDC_STOP, &COrvantaDlg::OnBnClickedStop},
        {N::DoubleClick, res::IDC_ADDRESSLIST, &COrvantaDlg::OnLbnDblClkAddresslist},
        {N::Command, res::IDC_NEWSTATIONBTN, &COrvantaDlg::OnBnClickedNewstationbtn},
        {N::Command, res::IDC_EDITSTATIONBTN, &COrvantaDlg::OnBnClickedEditstationbtn},
        {N::Command, res::IDC_REMOVESTATIONBTN, &COrvantaDlg::OnBnClickedRemovestationbtn},
        {N::Command, res::IDOK, &COrvantaDlg::OnBnClickedOk},
        {N::DoubleClick, res::IDC_STATIONSLIST, &COrvantaDlg::OnLbnDblClkStationslist},
        {N::Command, res::IDC_MINIMIZE, &COrvantaDlg::OnBnClickedMinimize},
        {N::Command, res::ID_SHOWWINDOW, &COrvantaDlg::Handler_ShowWindow},
        {N::Command, res::ID_STOP, &COrvantaDlg::Handler_Stop},
        {N::Command, res::ID_PLAY, &COrvantaDlg::Handler_Play},
        {N::Command, res::IDC_SHOWBALOONS, &COrvantaDlg::OnBnClickedShowbaloons},
        {N::Command, res::IDC_SERIALPORTSETTINGS, &COrvantaDlg::OnBnClickedSerialportsettings},
        {N::Command, res::IDC_MOVEUP, &COrvantaDlg::OnBnClickedMoveup},
        {N::Command, res::IDC_MOVEDOWN, &COrvantaDlg::OnBnClickedMovedown},
        {N::Command, res::IDC_PREVSTATION, &COrvantaDlg::OnBnClickedPrevstation},
        {N::Command, res::IDC_NEXTSTATION, &COrvantaDlg::OnBnClickedNextstation},
        {N::Command, res::ID_NEXTSTATION, &COrvantaDlg::Handler_NextStation},
        {N::Command, res::ID_PREVSTATION, &COrvantaDlg::Handler_PreviousStation},
        {N::Command, res::IDC_STARTMINIMIZED, &COrvantaDlg::OnBnClickedStartminimized},
        {N::Command, res::IDC_EXTENDEDSTOP, &COrvantaDlg::OnBnClickedExtendedStop},
        {N::Command, res::IDC_DATEWITHTIME, &COrvantaDlg::OnBnClickedDatewithtime},
        {N::Command, res::ID_SLEEPTIMER, &COrvantaDlg::OnSleepTimer},
        {N::Command, res::ID_MORESTATIONS, &COrvantaDlg::Handler_ShowWindow},
        {N::Command, res::ID_QUIT, &COrvantaDlg::OnBnClickedOk},
        {N::Command, res::ID_RECORD, &COrvantaDlg::Handler_Record},
        {N::Command, res::ID_OUTPUT_LOCAL, &COrvantaDlg::Handler_OutputLocal},
        {N::Command, res::ID_OUTPUT_SNAPCAST, &COrvantaDlg::Handler_OutputSnapcast},
    };
    return table;
}

COrvantaDlg::COrvantaDlg(Platform& platform, QWidget* pParent)
    : QDialog(pParent),
      m_platform(platform),
      m_trayIcon(platform.shellTray),
      m_session(SessionServices{platform.player, platform.downloader, platform.worker,
                                platform.serialDevice, platform.registry, platform.clock,
                                platform.preferences, platform.tone, platform.steadyClock,
                                platform.files, platform.inbox, platform.recorder},
                SessionViews{*this, *this, *this, *this, *this, *this}) {
    presentAsWindow(*this);
    // A top-level window with its own taskbar entry, a close box and a
    // maximise box; Minimize hides it to the tray, so there is no minimise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    buildDialog(*this, res::dialog(res::IDD_ORVANTA_DIALOG));
    DoDataExchange();
    createMenuBar();
    createOutputView();
    m_hIcon = res::icon(res::IDR_MAINFRAME);

    for (const MessageEntry& entry : messageMap()) {
        QWidget* control = dialogControl(*this, entry.id);
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            const int id = entry.id;
            connect(button, &QAbstractButton::clicked, this,
                    [this, id] { dispatch(Notification::Command, id); });
        } else if (auto* list = qobject_cast<QListWidget*>(control)) {
            // A real double click only: Enter or single-click activation must not play.
            const int id = entry.id;
            connect(list, &QListWidget::doubleClicked, this,
                    [this, id] { dispatch(Notification::DoubleClick, id); });
        }
    }

    createVolumeControls();
    for (QWidget* keyed :
         {static_cast<QWidget*>(m_listStations.widget()),
          static_cast<QWidget*>(m_listServers.widget()), static_cast<QWidget*>(m_editAddress)}) {
        keyed->installEventFilter(this);
    }

    for (const auto& [key, operation] :
         std::initializer_list<std::pair<int, void (COrvantaDlg::*)()>>{
             {Qt::CTRL | Qt::Key_F, &COrvantaDlg::findStations},
             {Qt::CTRL | Qt::Key_I, &COrvantaDlg::importStations},
             {Qt::CTRL | Qt::Key_E, &COrvantaDlg::exportStations}}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this,
                [this, op = operation] { submitWork([this, op] { (this->*op)(); }); });
    }
    connect(this, &COrvantaDlg::stateChanged, &m_session, &Session::stateChanged);
    connect(&m_session, &Session::stateChanged, this, &COrvantaDlg::markPlayingStation);
    connect(&m_session, &Session::stateChanged, this, &COrvantaDlg::showStationPlaying);
    // What Next and Previous would play follows the chosen row.
    connect(m_listStations.widget(), &QListWidget::currentRowChanged, this,
            [this] { Q_EMIT stateChanged(); });
    createHistory();
    createRecording();
    createLogos();
    connect(&platform.power, &PowerEvents::powerBroadcast, this, [this](unsigned event) {
        m_session.submit(Operation::workEvenAfterEnd([this, event] { OnPowerBroadcast(event); }));
    });
    m_session.tuner().networkChanged(platform.network.networkUp());
    connect(&platform.network, &NetworkStatus::networkChanged, this,
            [this](bool up) { submitWork([this, up] { m_session.tuner().networkChanged(up); }); });
    // Line edits keep some chords for themselves (Ctrl+E moves to the end):
    // the window's shortcuts must win there too.
    for (QLineEdit* edit : findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
        if (edit != m_editAddress) {
            edit->installEventFilter(this);
        }
    }
}

COrvantaDlg::~COrvantaDlg() {
    // The find dialog goes first, while the session and the other members still exist. Ticking
    // stops before the port is closed, so that no tick works on a closed port.
    m_findDlg.reset();
    m_session.stopTicking();
    m_session.serial().Close();
}

void COrvantaDlg::DoDataExchange() {
    m_btnPlay = dialogControlAs<QPushButton>(*this, res::IDC_PLAY);
    m_editAddress = dialogControlAs<QLineEdit>(*this, res::IDC_ADDRESS);
    m_listServers.attach(dialogControlAs<QListWidget>(*this, res::IDC_ADDRESSLIST));
    m_staticState = dialogControlAs<QLabel>(*this, res::IDC_STATE);
    m_staticNowPlaying = dialogControlAs<QLabel>(*this, res::IDC_NOWPLAYING);
    m_staticConnection = dialogControlAs<QLabel>(*this, res::IDC_CONNECTION);
    m_listStations.attach(dialogControlAs<QListWidget>(*this, res::IDC_STATIONSLIST));
    m_chkShowBalloons = dialogControlAs<QCheckBox>(*this, res::IDC_SHOWBALOONS);
    m_chkStartMinimized = dialogControlAs<QCheckBox>(*this, res::IDC_STARTMINIMIZED);
    m_chkExtendedStop = dialogControlAs<QCheckBox>(*this, res::IDC_EXTENDEDSTOP);
    m_chkDateWithTime = dialogControlAs<QCheckBox>(*this, res::IDC_DATEWITHTIME);
    m_staticStationLine = dialogControlAs<QLabel>(*this, res::IDC_STATIONLINE);
    m_staticRecording = dialogControlAs<QLabel>(*this, res::IDC_RECORDINGTEXT);
    m_staticSleep = dialogControlAs<QLabel>(*this, res::IDC_SLEEPTEXT);
}

bool COrvantaDlg::OnInitDialog() {
    setWindowIcon(m_hIcon);
    placeWindow();
    show();

    const bool stationsFileExisted = QFile::exists(m_platform.files.path(kStationsFileName));
    loadStationsFromFile();
    m_session.history().load();
    updateStationList();
    if (m_listStations.GetCount() >= 1) {
        m_listStations.SetCurSel(0);
    }
    loadSettingsFromFile();
    createTrayIcon();
    m_session.poller().setLastState(wmppsStopped);
    OpenSerialPort();
    // Enter and Delete act on the selected station from the start.
    m_listStations.widget()->setFocus();
    if (m_startMinimized) {
        hideToTray();
    } else {
        offerDirectoryOnFirstStart(stationsFileExisted);
    }
    guarded([this] { m_session.clockRadio().start(); });
    m_session.startTicking();
    return true;
}

bool COrvantaDlg::dispatch(Notification code, int id) {
    // Tray stations have no table rows: their ids form a block, and the offset is the station's
    // position. ID_TRAYSTATION_FIRST + 2 plays station 2, counted from 0; an id below the block
    // gives a negative offset and goes on to the table.
    const int station = id - res::ID_TRAYSTATION_FIRST;
    if (code == Notification::Command && station >= 0 && station < res::kTrayStationCount) {
        submitWork([this, station] { playStationAt(station); });
        return true;
    }
    for (const MessageEntry& entry : messageMap()) {
        if (entry.code == code && entry.id == id) {
            const Handler handler = entry.handler;
            // Stop, Play and the other playing commands are submitted as their own kinds of
            // operation, so the session can tell them from ordinary work. These tests must come
            // before the general case, which would submit them as plain work.
            if (id == res::IDC_STOP || id == res::ID_STOP) {
                m_session.submit(Operation::stop());
            } else if (id == res::IDC_PLAY) {
                // The address is read at the click, so editing the box before the operation runs
                // does not change what is played.
                m_session.submit(Operation::playAddress(m_editAddress->text()));
            } else if (startsPlaying(id)) {
                m_session.submit(Operation::play([this, handler] { (this->*handler)(); }));
            } else {
                submitWork([this, handler] { (this->*handler)(); });
            }
            return true;
        }
    }
    return false;
}

void COrvantaDlg::postCommand(int id) {
    // Queued, so the command runs from the event loop after the caller has returned. With this as
    // the context object, Qt drops the call if the dialog is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, id] { dispatch(Notification::Command, id); }, Qt::QueuedConnection);
}

void COrvantaDlg::OnTimer(unsigned nIDEvent) {
    m_session.tick(nIDEvent);
}

void COrvantaDlg::polled() {
    checkRecording();
    showRecordingTime();
}

void COrvantaDlg::OnSysCommand(unsigned nID) {
    // Windows keeps the low four bits of a system command for itself, so they are masked off
    // before comparing: 0x0013 counts as 0x0010.
    if ((nID & 0xFFF0u) == res::IDM_ABOUTBOX) {
        CAboutDlg about;
        m_platform.modal.runModal(about);
    }
}

void COrvantaDlg::contextMenuEvent(QContextMenuEvent* event) {
    updateRecordAction(*m_recordAction);
    QMenu menu(this);
    for (QAction* action : m_contextActions) {
        if (action == nullptr) {
            menu.addSeparator();
        } else {
            menu.addAction(action);
        }
    }
    menu.exec(event->globalPos());
}

// Keys reuse the ids and notifications of the matching controls, so Enter on a station takes the
// same path as a double click. The result tells the caller whether the key was used up.
bool COrvantaDlg::runKey(KeyOperation operation) {
    switch (operation) {
        case KeyOperation::PlayStation:
            return dispatch(Notification::DoubleClick, res::IDC_STATIONSLIST);
        case KeyOperation::ConnectServer:
            return dispatch(Notification::DoubleClick, res::IDC_ADDRESSLIST);
        case KeyOperation::PlayAddress:
            return dispatch(Notification::Command, res::IDC_PLAY);
        case KeyOperation::RemoveStation:
            return dispatch(Notification::Command, res::IDC_REMOVESTATIONBTN);
        case KeyOperation::Quit:
            return dispatch(Notification::Command, res::IDOK);
        case KeyOperation::None:
            break;
    }
    return false;
}

QList<QKeySequence> COrvantaDlg::windowShortcuts() const {
    QList<QKeySequence> keys;
    const auto ours = [this](const QObject* object) {
        for (const QObject* up = object->parent(); up != nullptr; up = up->parent()) {
            if (up == this) {
                return true;
            }
            if (qobject_cast<const QDialog*>(up)) {
                return false;  // another window's
            }
        }
        return false;
    };
    for (const QShortcut* shortcut : findChildren<QShortcut*>()) {
        if (shortcut->isEnabled() && ours(shortcut)) {
            keys.append(shortcut->keys());
        }
    }
    for (const QAction* action : findChildren<QAction*>()) {
        if (action->isEnabled() && action->shortcutContext() != Qt::WidgetShortcut &&
            ours(action)) {
            keys.append(action->shortcuts());
        }
    }
    return keys;
}

bool COrvantaDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && qobject_cast<QLineEdit*>(watched)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (windowTakesChord(key->keyCombination(), windowShortcuts())) {
            // Left unaccepted, the chord goes to the window's shortcut.
            event->ignore();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        KeyFocus focus = KeyFocus::Other;
        if (watched == m_listStations.widget()) {
            focus = KeyFocus::StationList;
        } else if (watched == m_listServers.widget()) {
            focus = KeyFocus::ServerList;
        } else if (watched == m_editAddress) {
            focus = KeyFocus::AddressBox;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        if (runKey(keyOperation(focus, key->key(), key->modifiers()))) {
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void COrvantaDlg::keyPressEvent(QKeyEvent* event) {
    // Keys arrive here when the focused child has not used them, so the focus is given as Other.
    // The three filtered widgets have already had their own lookup in eventFilter.
    if (runKey(keyOperation(KeyFocus::Other, event->key(), event->modifiers()))) {
        return;
    }
    // A focused button presses itself; elsewhere Enter must not reach a
    // default button and end the program by surprise.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void COrvantaDlg::OnClose() {
    OnBnClickedOk();
}

void COrvantaDlg::OnBnClickedOk() {
    quit();
}

void COrvantaDlg::quit() {
    saveSettingsToFile();
    keepWindowPlace();
    m_session.windDown();
    endDialog(IDOK);
}

void COrvantaDlg::closeEvent(QCloseEvent* event) {
    // Ignoring the event stops Qt from closing the window at once. It stays until the submitted
    // work reaches endDialog, which hides it.
    event->ignore();
    submitWork([this] { OnClose(); });
}

// Escape hides the window as Minimize does, never ends the program; without
// a tray icon to come back from it does nothing.
void COrvantaDlg::reject() {
    submitWork([this] {
        if (m_trayIcon.isIconShown()) {
            OnBnClickedMinimize();
        }
    });
}

void COrvantaDlg::endDialog(int result) {
    // The session ends before listeners hear of it, and m_result is set before the signal, so a
    // slot on ended sees the final state. quit passes IDOK, reject passes IDCANCEL.
    m_session.end();
    m_result = result;
    hide();
    Q_EMIT ended(result);
}

unsigned COrvantaDlg::OnPowerBroadcast(unsigned nPowerEvent) {
    if (nPowerEvent == PowerEvents::PBT_APMSUSPEND) {
        // The session is suspended before suspendHandled reports the event as dealt with; the
        // other order would give that report too early.
        m_session.suspend();
        m_platform.power.suspendHandled();
    } else if (nPowerEvent == PowerEvents::PBT_APMRESUMESUSPEND) {
        guarded([this] { m_session.resume(); });
    }
    return 1;
}

void COrvantaDlg::setStateText(const QString& text) {
    // The state has one line in the window; a reason under it takes the
    // now-playing line, which has nothing to show after a give-up.
    const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'));
    const QString state = lineBreak < 0 ? text : text.left(lineBreak);
    const QString reason = lineBreak < 0 ? QString() : text.mid(lineBreak + 1);
    if (reason != m_reasonShown) {
        if (m_reasonShown.isEmpty()) {
            m_nowPlayingBehindReason = m_staticNowPlaying->text();
        }
        m_reasonShown = reason;
        if (!m_session.clockRadio().toneSounding()) {
            m_staticNowPlaying->setText(reason.isEmpty() ? m_nowPlayingBehindReason : reason);
        }
    }
    if (m_session.clockRadio().toneSounding()) {
        m_stateBehindAlarm = state;
        return;
    }
    m_staticState->setText(state);
    Q_EMIT stateChanged();
}

void COrvantaDlg::setConnectionText(const QString& text) {
    m_staticConnection->setText(text);
    Q_EMIT stateChanged();
}

void COrvantaDlg::setNowPlayingText(const QString& text) {
    if (m_session.clockRadio().toneSounding()) {
        m_nowPlayingBehindAlarm = text;
        return;
    }
    if (!m_reasonShown.isEmpty()) {
        m_nowPlayingBehindReason = text;
        return;
    }
    m_staticNowPlaying->setText(text);
    Q_EMIT stateChanged();
}
