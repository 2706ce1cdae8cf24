#pragma once

#include "common/DataFiles.h"
#include "config/ConfigurationManager.h"
#include "display/CSerial.h"
#include "playback/StatusOutput.h"
#include "playback/StatusPoller.h"
#include "playback/Tuner.h"
#include "session/ClockRadio.h"
#include "session/Session.h"
#include "stations/SongHistory.h"
#include "stations/StationList.h"
#include "tray/CSystemTray.h"
#include "ui/ListBox.h"
#include "ui/Platform.h"
#include "ui/WindowKeys.h"

#include <QDialog>
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CEditStationDlg;
class CHistoryDlg;
class FindStationsDlg;
class QAction;
struct DirectoryStation;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QSlider;

// The program's one main window: a view that moves values between its
// controls and the objects holding the rules (the station list, the tuner,
// the poller), and routes every control notification and posted command
// through its message table to the named operations below. It lives on the
// user-interface thread; its 10 ms tick runs from the event queue, so ticks go
// on inside message boxes and dialogs it opens.
//
// The window is shown and the application's event loop runs it: it is never
// run with exec(), because hiding it to the tray must not end the program.
class COrvantaDlg : public QDialog,
                    private SessionActions,
                    private StatusOutput,
                    private TunerEvents,
                    private ClockRadioEvents,
                    private TickEvents,
                    private StationsView {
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
    // The one way in: every button, menu item, key, remote word, desktop
    // control, power event, close and Escape submits its operation here.
    Session& session() { return m_session; }

    // What the session asks of the window.
    void showWindow() override;
    void showHistory();
    // Record on or off, for the station now playing.
    void toggleRecording();
    void quit() override;
    // Stations from the directory and from playlist files.
    void findStations();
    void importStations();
    void importStationsFrom(const QString& path);
    void exportStations();
    void exportStationsTo(const QString& path);
    void playFoundStation(const DirectoryStation& station);
    void addFoundStation(const DirectoryStation& station);
    // The open "Find stations" dialog, or null.
    FindStationsDlg* findStationsDialog() const;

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
    void OnSleepTimer();
    void OnAlarm();
    void Handler_Record();
    void Handler_OutputLocal();
    void Handler_OutputSnapcast();

    // Operations of the window.
    void OpenSerialPort();
    void updateServerList();
    void updateStationList();
    void loadStationsFromFile();
    void saveSettingsToFile();
    void loadSettingsFromFile();

    // True while the program should keep running (the quit sequence ends it).
    bool isRunning() const { return m_session.running(); }
    // The end result: IDOK after the quit sequence, 0 while running.
    int result() const { return m_result; }

    // The objects behind the window, for those who watch it.
    const StationList& stations() const { return m_session.stations(); }
    const Tuner& tuner() const { return m_session.tuner(); }
    const PollerOptions& options() const { return m_session.options(); }
    bool startMinimized() const { return m_startMinimized; }
    const CSerial& serial() const { return m_session.serial(); }
    const StatusPoller& poller() const { return m_session.poller(); }
    CSystemTray& trayIcon() { return m_trayIcon; }
    ClockRadio& clockRadio() { return m_session.clockRadio(); }
    const ClockRadio& clockRadio() const { return m_session.clockRadio(); }
    // The sleep timer's whole minutes left, for the tooltip; 0 without one.
    int sleepMinutesLeft() const { return m_session.clockRadio().sleepMinutesLeft(); }
    SongHistory& history() { return m_session.history(); }
    // Null until the History window is first opened.
    CHistoryDlg* historyWindow() const { return m_historyDlg.get(); }

Q_SIGNALS:
    // The window has ended, by the quit sequence.
    void ended(int result);
    // What plays, or what is wanted to play, may have changed.
    void stateChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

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
    // ClockRadioEvents, for the clock radio.
    void stopByClock() override;
    void playForAlarm(const QString& address) override;
    void alarmToneChanged() override;
    void sleepTimerChanged() override;
    void createVolumeControls();
    void showVolume();
    // The tooltip with the sleep timer's line under it.
    void showTooltip();
    void gaveUp(int server, const QString& reason) override;

    // TickEvents, for the ticks.
    void polled() override;
    // StationsView, for the station operations.
    int chosenStation() const override;
    void showStations(const StationChange& change) override;
    void stationsNotSaved(const SaveResult& saved) override;
    void stationsBackedUp(const QString& backupName) override;

    void DoDataExchange();
    void offerDirectoryOnFirstStart(bool stationsFileExisted);
    void countClick(const DirectoryStation& station);
    // Station logos: fetched as a station is played or added, shown beside its name.
    void createLogos();
    // A removed station's logo address is forgotten once no row has its address.
    void forgetLogo(const QString& address);
    void showLogos();
    // The logo the editor chose, or the station's logo kept under its edited address.
    void takeLogo(const CEditStationDlg& dlg, const QString& oldAddress);
    void endDialog(int result);
    static void guarded(const std::function<void()>& fn) { Session::guarded(fn); }
    void submitWork(std::function<void()> work) {
        m_session.submit(Operation::work(std::move(work)));
    }
    void createTrayIcon();
    std::unique_ptr<QMenu> trayMenu(int id);
    // The row of the station playing or being retried, or -1.
    int playingStationIndex() const;
    // Shows which station plays: bold in the list, checked in the tray menu.
    void markPlayingStation();
    void playStationAt(int index);
    void hideToTray();
    // Runs what a key does; false when the key does nothing here.
    bool runKey(KeyOperation operation);
    // The keys of the window's own shortcuts and actions.
    QList<QKeySequence> windowShortcuts() const;
    void createHistory();
    void createRecording();
    // The checkable Record item, disabled while nothing recordable plays.
    QAction* addRecordAction(QMenu& menu);
    void updateRecordAction(QAction& action) const;
    // The menu bar, whose items the right-click menu shares, and their keys.
    void createMenuBar();
    // The Output menu's items, checked as chosen; withData gives them their
    // command ids for the tray, else each carries its command out itself.
    void createOutputView();
    void addOutputActions(QMenu& menu, bool withData);
    void updateOutputActions(QMenu& menu) const;
    // " on Snapcast (host)" while another output plays; else empty.
    QString outputSuffix() const;
    // The window grows from its template size; it opens where it was at the last quit.
    void placeWindow();
    void keepWindowPlace();
    // The station line, the title, the recording's time and the sleep timer's minutes.
    void showStationPlaying();
    void showRecordingTime();
    void showSleepTime();
    // A failure's "Error!" box; a notification instead while the window is hidden.
    void reportFailure(const QString& text, const QString& details = QString(),
                       const QString& informative = QString());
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
    // The second line of the state text, shown in the now-playing line, and
    // the now-playing text it covers.
    QString m_reasonShown;
    QString m_nowPlayingBehindReason;
    QLabel* m_staticConnection = nullptr;
    QCheckBox* m_chkShowBalloons = nullptr;
    QCheckBox* m_chkStartMinimized = nullptr;
    QCheckBox* m_chkExtendedStop = nullptr;
    QCheckBox* m_chkDateWithTime = nullptr;
    QLabel* m_staticStationLine = nullptr;
    QLabel* m_staticRecording = nullptr;
    QLabel* m_staticSleep = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QAction* m_recordAction = nullptr;
    // The items of the right-click menu, in its order; null for a separator.
    std::vector<QAction*> m_contextActions;
    // When the recording now running began, on the steady clock.
    std::optional<std::chrono::milliseconds> m_recordingSince;
    CSystemTray m_trayIcon;
    QString m_tooltipFirstLine = QStringLiteral("Orvanta is ready.");
    QString m_tooltipShown;  // as last handed to the tray icon
    // The address whose servers the tuner holds.
    QString m_playingAddress;
    // The row it was played from, followed through moves; -1 for an address.
    int m_playingRow = -1;
    Station m_playingStation;
    int m_markedStation = -1;
    QStringList m_trayMenuStations;
    // The running radio.
    Session m_session;
    bool m_startMinimized = false;
    QSlider* m_sliderVolume = nullptr;
    QLabel* m_staticVolume = nullptr;
    // What the alarm's texts stand in front of while the tone sounds.
    QString m_nowPlayingBehindAlarm;
    QString m_stateBehindAlarm;
    QString m_tooltipBehindAlarm;
    int m_result = 0;
    std::unique_ptr<FindStationsDlg> m_findDlg;
    std::unique_ptr<CHistoryDlg> m_historyDlg;
    QString m_historySaveError;  // said once until a save works again
    QString m_logoRequested;     // the address whose logo was last asked for
};
