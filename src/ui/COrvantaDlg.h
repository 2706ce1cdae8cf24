#pragma once

#include "display/CSerial.h"
#include "display/ConfigurationManager.h"
#include "playback/StatusOutput.h"
#include "playback/StatusPoller.h"
#include "stations/Station.h"
#include "tray/CSystemTray.h"
#include "ui/ListBox.h"
#include "ui/Platform.h"
#include "ui/RemoteCommand.h"

#include <QDialog>
#include <QIcon>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The program's one main window. It owns all state of the running program and
// routes every control notification and posted command through its message
// table. It lives on the user-interface thread; its 10 ms tick runs from the
// event queue, so ticks go on inside message boxes and dialogs it opens.
//
// The window is shown and the application's event loop runs it: it is never
// run with exec(), because hiding it to the tray must not end the program.
class COrvantaDlg : public QDialog, private StatusOutput {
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

    // Operations of the window.
    void OpenSerialPort();
    void startPlayingPlaylist(QString _urlString);
    bool connectToServer(int _serverNo);
    bool disconnectFromServer();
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

    // State, named as the rest of the program knows it.
    QIcon m_hIcon;
    QPushButton* m_btnPlay = nullptr;
    QLineEdit* m_editAddress = nullptr;
    ListBox m_listServers;
    ListBox m_listStations;
    QLabel* m_staticState = nullptr;
    QLabel* m_staticNowPlaying = nullptr;
    CSystemTray m_trayIcon;
    MediaPlayer* m_player;
    ConfigurationManager m_config;
    CSerial m_serial;
    StationList m_stations;
    QStringList m_servers;
    QString m_stationName;
    QString m_currentServer;
    StatusPoller m_poller;
    bool m_showBalloons = false;
    bool m_startMinimized = false;
    bool m_extendedStop = false;
    bool m_dateWithTime = false;
    std::atomic<std::int32_t>* m_pCommand = nullptr;
    QLabel* m_staticConnection = nullptr;
    QCheckBox* m_chkShowBalloons = nullptr;
    QCheckBox* m_chkStartMinimized = nullptr;
    QCheckBox* m_chkExtendedStop = nullptr;
    QCheckBox* m_chkDateWithTime = nullptr;

Q_SIGNALS:
    // The window has ended, by the quit sequence or by Escape.
    void ended(int result);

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

    void DoDataExchange();
    void timerTick();
    void runCommand(OrvantaCommand command);
    void takeCommandFile();
    void endDialog(int result);
    // Runs fn, swallowing a failing player call: the action stops there and
    // the program carries on.
    template <typename Fn>
    void guarded(Fn&& fn);
    void createTrayIcon();
    void hideToTray();

    Platform& m_platform;
    QTimer m_timer;
    // Ticks while a command carried out by m_timer's own tick has a box open.
    QTimer m_standInTimer;
    bool m_inTimerTick = false;
    bool m_commandRunning = false;
    bool m_running = true;
    int m_result = 0;
};
