#pragma once

#include "display/CSerial.h"
#include "display/ConfigurationManager.h"
#include "playback/StatusOutput.h"
#include "playback/StatusPoller.h"
#include "playback/Tuner.h"
#include "stations/SongHistory.h"
#include "stations/StationList.h"
#include "tray/CSystemTray.h"
#include "ui/CommandInbox.h"
#include "ui/ListBox.h"
#include "ui/Platform.h"

#include <QDialog>
#include <QIcon>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class CHistoryDlg;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

// The program's one main window: a view that moves values between its
// controls and the objects holding the rules (the station list, the tuner,
// the poller), and routes every control notification and posted command
// through its message table to the named operations below. It lives on the
// user-interface thread; its 10 ms tick runs from the event queue, so ticks go
// on inside message boxes and dialogs it opens.
//
// The window is shown and the application's event loop runs it: it is never
// run with exec(), because hiding it to the tray must not end the program.
class COrvantaDlg : public QDialog, private StatusOutput, private TunerEvents {
    Q_OBJECT
public:
    // How a notification reached the window: a command (button click, menu
    // item, posted id) or a list box's double click.
    enum class Notification { Command, DoubleClick };
    using Handler = void (COrvantaDlg::*)();
    struct MessageEntry {
        Notification code;
        int id;
        Handler handler;
    };
    static const std::vector<MessageEntry>& messageMap();

    explicit COrvantaDlg(Platform& platform, QWidget* pParent = nullptr);
    ~COrvantaDlg() override;

    // The initialisation sequence; the window is shown by it.
    bool OnInitDialog();

    // Runs the handler of (code, id) from the message table; false when none.
    bool dispatch(Notification code, int id);
    // Posts a command id to the window; it is dispatched from the event queue.
    void postCommand(int id);
    // Runs an operation that comes from outside the window's own controls:
    // at once, or after a download the window is waiting for; a failing
    // player call ends the operation, not the program.
    void whenIdle(std::function<void()> operation);

    // The named operations: the buttons, the tray menu, the remote words and
    // desktop controls all come here.
    void playSelectedStation();
    void nextStation();
    void previousStation();
    void stopPlaying();
    void playAddress(const QString& address);
    void showWindow();
    void showHistory();
    // Record on or off, for the station now playing.
    void toggleRecording();
    void quit();

    void OnTimer(unsigned nIDEvent);
    void OnSysCommand(unsigned nID);
    unsigned OnPowerBroadcast(unsigned nPowerEvent);

    // Handlers of the message table.
    void OnBnClickedPlay();
    void OnBnClickedStop();
    void OnLbnDblClkAddresslist();
    void OnBnClickedNewstationbtn();
    void OnBnClickedEditstationbtn();
    void OnBnClickedRemovestationbtn();
    void OnClose();
    void OnBnClickedOk();
    void OnLbnDblClkStationslist();
    void OnBnClickedMinimize();
    void Handler_ShowWindow();
    void Handler_Stop();
    void Handler_Play();
    void OnBnClickedShowbaloons();
    void OnBnClickedSerialportsettings();
    void OnBnClickedMoveup();
    void OnBnClickedMovedown();
    void OnBnClickedPrevstation();
    void OnBnClickedNextstation();
    void Handler_NextStation();
    void Handler_PreviousStation();
    void OnBnClickedStartminimized();
    void OnBnClickedExtendedStop();
    void OnBnClickedDatewithtime();
    void Handler_Record();

    // Operations of the window.
    void OpenSerialPort();
    void updateServerList();
    void updateStationList();
    void saveStationsToFile();
    void loadStationsFromFile();
    void saveSettingsToFile();
    void loadSettingsFromFile();

    // True while the program should keep running (the quit sequence or Escape ends it).
    bool isRunning() const { return m_running; }
    // The end result: IDOK after the quit sequence, IDCANCEL after Escape, 0 while running.
    int result() const { return m_result; }

    // The objects behind the window, for those who watch it.
    const StationList& stations() const { return m_stations; }
    const Tuner& tuner() const { return m_tuner; }
    const PollerOptions& options() const { return m_options; }
    bool startMinimized() const { return m_startMinimized; }
    const CSerial& serial() const { return m_serial; }
    const StatusPoller& poller() const { return m_poller; }
    CSystemTray& trayIcon() { return m_trayIcon; }
    SongHistory& history() { return m_history; }
    // Null until the History window is first opened.
    CHistoryDlg* historyWindow() const { return m_historyDlg.get(); }

Q_SIGNALS:
    // The window has ended, by the quit sequence or by Escape.
    void ended(int result);
    // What plays, or what is wanted to play, may have changed.
    void stateChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // StatusOutput, for the poller.
    void setStateText(const QString& text) override;
    void setConnectionText(const QString& text) override;
    void setNowPlayingText(const QString& text) override;
    void setTooltipText(const QString& text) override;
    void showBalloon(const QString& text, const QString& title, unsigned icon,
                     unsigned timeoutSeconds) override;
    void titleHeard(const QString& station, const QString& artist, const QString& title) override;
    void playerFailed(const QString& station, const QString& reason) override;
    // TunerEvents, for the tuner.
    void serversChanged() override;
    void playlistFailed(const QString& reason) override;

    void DoDataExchange();
    void timerTick();
    void queueTick();
    void takeCommand(CommandChannel channel);
    void runCommand(OrvantaCommand command);
    void applyStationChange(const StationChange& change);
    void startPlayingPlaylist(const QString& address);
    void endDialog(int result);
    // Runs fn, swallowing a failing player call: the action stops there and
    // the program carries on.
    void guarded(const std::function<void()>& fn);
    void createTrayIcon();
    void hideToTray();
    void createHistory();
    void createRecording();
    // The checkable Record item, disabled while nothing recordable plays.
    QAction* addRecordAction(QMenu& menu);
    void endRecording();
    void checkRecording();
    void reportHistorySave();

    Platform& m_platform;
    QIcon m_hIcon;
    QPushButton* m_btnPlay = nullptr;
    QLineEdit* m_editAddress = nullptr;
    ListBox m_listServers;
    ListBox m_listStations;
    QLabel* m_staticState = nullptr;
    QLabel* m_staticNowPlaying = nullptr;
    QLabel* m_staticConnection = nullptr;
    QCheckBox* m_chkShowBalloons = nullptr;
    QCheckBox* m_chkStartMinimized = nullptr;
    QCheckBox* m_chkExtendedStop = nullptr;
    QCheckBox* m_chkDateWithTime = nullptr;
    CSystemTray m_trayIcon;
    ConfigurationManager m_config;
    CSerial m_serial;
    StationList m_stations;
    Tuner m_tuner;
    PollerOptions m_options;
    bool m_startMinimized = false;
    StatusPoller m_poller;
    QTimer m_timer;
    // Queues ticks while a command is carried out, so that boxes it opens see them.
    QTimer m_standInTimer;
    bool m_tickPending = false;
    int m_commandDepth = 0;
    bool m_running = true;
    int m_result = 0;
    SongHistory m_history{kHistoryFileName};
    std::unique_ptr<CHistoryDlg> m_historyDlg;
    QString m_historySaveError;  // said once until a save works again
};
