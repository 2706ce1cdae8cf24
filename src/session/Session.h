#pragma once

#include "common/AtomicFile.h"
#include "config/ConfigurationManager.h"
#include "display/CSerial.h"
#include "playback/StatusPoller.h"
#include "playback/Tuner.h"
#include "session/ClockRadio.h"
#include "session/CommandInbox.h"
#include "session/OutputRouter.h"
#include "session/RemoteCommand.h"
#include "session/StationTitles.h"
#include "stations/SettingsFile.h"
#include "stations/SongHistory.h"
#include "stations/StationList.h"
#include "stations/TextFile.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>

class DataFiles;
class Downloader;
class MediaPlayer;
class MonotonicClock;
class Preferences;
class Recorder;
class RegistryHive;
class SerialDevice;
class StatusOutput;
class TimeSource;
class TonePlayer;
class WorkerThread;

// The platform services the running radio works with.
struct SessionServices {
    MediaPlayer& player;
    Downloader& downloader;
    WorkerThread& worker;
    SerialDevice& serialDevice;
    RegistryHive& registry;
    TimeSource& clock;
    Preferences& preferences;
    TonePlayer& tone;
    const MonotonicClock& steadyClock;
    const DataFiles& files;
    CommandInbox& inbox;
    Recorder& recorder;
};

// What the window does for the session: show itself and run the quit
// sequence, whose boxes and settings are its own.
class SessionActions {
public:
    virtual ~SessionActions() = default;

    virtual void showWindow() = 0;
    virtual void quit() = 0;
};

// The station list as the user sees it and chooses from it.
class StationsView {
public:
    virtual ~StationsView() = default;
    // The row chosen in the list, or -1.
    virtual int chosenStation() const = 0;
    // The list after a change: rebuilt when the change says so, then the
    // change's row chosen.
    virtual void showStations(const StationChange& change) = 0;
    // The stations file could not be saved after a change.
    virtual void stationsNotSaved(const SaveResult& saved) = 0;
    // The stations file held bytes its encoding cannot write back; before the
    // first save it was copied, as it was, to backupName. Told once.
    virtual void stationsBackedUp(const QString& backupName) = 0;
};

// What a way in asks the session for: one of the named operations, or other
// work of the window's own (an editor, a dialog, a power event) that keeps to
// the same order.
class Operation {
public:
    enum class Kind { PlaySelected, Next, Previous, Stop, PlayAddress, Show, Quit, Play, Work };

    static Operation playSelected() { return Operation(Kind::PlaySelected); }
    static Operation next() { return Operation(Kind::Next); }
    static Operation previous() { return Operation(Kind::Previous); }
    static Operation stop() { return Operation(Kind::Stop); }
    static Operation playAddress(QString address, QString name = QString());
    static Operation show() { return Operation(Kind::Show); }
    static Operation quit() { return Operation(Kind::Quit); }
    // A request to play made some other way (a server row, say): like PLAY,
    // a STOP that comes after it drops it.
    static Operation play(std::function<void()> work);
    static Operation work(std::function<void()> work);
    // Work that runs even once the session has ended: the acknowledgement
    // of a suspend must reach the system while the program winds down.
    static Operation workEvenAfterEnd(std::function<void()> work);
    // A remote word a tick has taken. Ticks run inside any box that is open,
    // never behind a download, so the word is carried out at once; a STOP
    // still drops the play requests that wait. kCommandNone does nothing.
    static Operation remote(OrvantaCommand command);

private:
    friend class Session;
    explicit Operation(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    QString m_address;
    QString m_name;
    std::function<void()> m_work;
    bool m_evenAfterEnd = false;
    bool m_atOnce = false;
};

// What a view does in every tick, once the player's state is published.
class TickEvents {
public:
    virtual ~TickEvents() = default;
    virtual void polled() = 0;
};

// Who is told what the radio does: the views.
struct SessionViews {
    SessionActions& actions;
    TunerEvents& tuner;
    StatusOutput& status;
    ClockRadioEvents& clockRadio;
    TickEvents& ticks;
    StationsView& stations;
};

// The running radio: the station list, the tuner, the poller, the clock
// radio, the history, the display link and its settings store, the ticks,
// and the one way into them. The buttons and the message table,
// the tray menu, the keys, remote commands, the media controls, power and
// network events, close and Escape all submit() their operation here, and
// only here are the rules of order applied:
//
//   - While a playlist download is awaited, an operation waits behind it and
//     runs after it in order of arrival; otherwise it runs at once.
//   - STOP cancels the download in flight and every play request still
//     waiting; it is carried out as soon as the download has returned.
//   - A request for an address replaces one that still waits, keeping its
//     place; PLAY, NEXT and PREV never coalesce.
//   - Once the session has ended, nothing runs but work meant for the end.
//   - A failing player call ends the operation, not the program; its
//     reason goes to standard error.
//
// Lives on the user-interface thread.
class Session : public QObject {
    Q_OBJECT
public:
    Session(const SessionServices& services, const SessionViews& views, QObject* parent = nullptr);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void submit(Operation operation);

    // The named operations, as submit() carries them out; a way in runs
    // them only from inside an operation it submitted. Each may throw
    // PlayerError.
    void playSelectedStation();
    void nextStation();
    void previousStation();
    void stopPlaying();
    // name: what the station is shown as; empty lets the station list name it.
    void playAddress(const QString& address, const QString& name = QString());
    // Connects to one of the servers the tuner holds, by its row.
    void connectToServer(int row);
    // What the clock radio asks for: the sleep timer's stop, the alarm's station.
    void stopByClock();
    void playForAlarm(const QString& address);
    // A change to the station list: shown, then saved and played as it asks.
    void applyStationChange(const StationChange& change);
    // Ends a recording in progress, if any.
    void endRecording();
    // The station the radio plays or tries to, by name; while the alarm rings,
    // the alarm's; empty when nothing is wanted or the station gave up.
    QString stationPlaying() const;
    // What NEXT and PREV would play from the chosen row now.
    bool canGoNext() const;
    bool canGoPrevious() const;
    // The address of the latest request to play, whose download may still run.
    const QString& requestedAddress() const { return m_requestedAddress; }
    // The row of the station list that request was made from, and that
    // station as it was then; -1 when it named an address.
    int requestedRow() const { return m_requestedRow; }
    const Station& requestedStation() const { return m_requestedStation; }

    // The stations and settings files of the data directory. A load finds
    // nothing when its file is not there; a save that failed says why.
    bool loadStations();
    // The file is written back in the encoding it was read in.
    SaveResult saveStations();
    std::optional<SavedSettings> readSettings() const;
    // A drop that is being retried counts as playing, so the next start
    // resumes the station. The first line names the station the next start
    // plays: while one plays (playingIndex, -1 for none), that one, else the
    // selection.
    SaveResult saveSettings(int selectedIndex, int playingIndex, bool startMinimized) const;

    // The ticks, every 10 ms while the session runs, also inside boxes.
    // While nothing plays, waits or shows on a display, and the inbox can
    // tell when a command arrives, they rest until something does: an
    // operation, a command, the next alarm or a change of the preferences.
    void startTicking();
    void stopTicking();
    // One tick: the shared slot's command, the player's state (when id is
    // 0), then the command file's command.
    void tick(unsigned id);
    // The middle step of a tick: the player's state is taken in and read
    // once; the tuner fails over or reconnects from it, the poller publishes
    // it and the clock radio follows it.
    void followPlayer();

    // The display link, opened with the settings store's values and closed
    // with the line feeds that leave its last text readable.
    void openDisplayLink();
    void closeDisplayLink();
    // Suspend closes the display link and holds the retries; resume opens it
    // again and tries a wanted station at once (which may throw PlayerError).
    void suspend();
    void resume();
    // The end of the quit sequence, once the settings are saved: no retry
    // starts any more and the display link is closed.
    void windDown();

    // The quit sequence has ended the program; no tick runs any more.
    void end();
    bool running() const { return m_running; }
    // The ticks have stopped until something happens.
    bool resting() const { return m_resting; }

    ConfigurationManager& config() { return m_config; }
    CSerial& serial() { return m_serial; }
    const CSerial& serial() const { return m_serial; }
    StationList& stations() { return m_stations; }
    const StationList& stations() const { return m_stations; }
    Tuner& tuner() { return m_tuner; }
    const Tuner& tuner() const { return m_tuner; }
    PollerOptions& options() { return m_options; }
    const PollerOptions& options() const { return m_options; }
    StatusPoller& poller() { return m_poller; }
    const StatusPoller& poller() const { return m_poller; }
    ClockRadio& clockRadio() { return m_clockRadio; }
    OutputRouter& output() { return m_output; }
    const OutputRouter& output() const { return m_output; }
    const ClockRadio& clockRadio() const { return m_clockRadio; }
    SongHistory& history() { return m_history; }

    // Runs fn, swallowing a failing player call: the action stops there and
    // the program carries on.
    static void guarded(const std::function<void()>& fn);

Q_SIGNALS:
    // What plays, or what is wanted to play, may have changed.
    void stateChanged();

private:
    // What carrying out the operation means, rules aside.
    std::function<void()> work(Operation operation);
    void whenIdle(std::function<void()> work, bool evenAfterEnd = false);
    void requestPlay(std::function<void()> play);
    void requestAddress(QString address, QString name);
    void dropWaitingRequests();
    // A row of the list names the request; otherwise name does, or the
    // station list by the address when name is empty.
    void startPlaying(const QString& address, const QString& name, int row = -1);
    void timerTick();
    void queueTick();
    void takeCommand(CommandChannel channel);
    // While a download runs, a STOP at the head of the shared queue is
    // carried out at once; other commands wait at their source.
    void takeStopWhileBusy();
    void runCommand(OrvantaCommand command);
    // Nothing that a tick follows is under way.
    bool quiet() const;
    void restWhenQuiet();
    void wake();

    SessionActions& m_actions;
    TickEvents& m_ticks;
    StationsView& m_stationsView;
    CommandInbox& m_inbox;
    Recorder& m_recorder;
    MediaPlayer& m_player;
    const DataFiles& m_files;
    ConfigurationManager m_config;
    CSerial m_serial;
    StationList m_stations;
    TextEncoding m_stationsEncoding = TextEncoding::Latin1;
    // The file as read, while it still has to be copied aside before a save.
    std::optional<QByteArray> m_stationsToBackUp;
    Tuner m_tuner;
    PollerOptions m_options;
    StatusPoller m_poller;
    ClockRadio m_clockRadio;
    OutputRouter m_output;
    SongHistory m_history;
    StationTitles m_titles;
    bool m_running = true;
    // Counts STOPs: a play request made before the latest one has lapsed.
    unsigned m_stopCount = 0;
    std::optional<std::pair<QString, QString>> m_waitingAddress;  // address, name
    QString m_requestedAddress;
    int m_requestedRow = -1;
    Station m_requestedStation;
    QTimer m_timer;
    // Queues ticks while a command is carried out, so that boxes it opens see them.
    QTimer m_standInTimer;
    bool m_tickPending = false;
    int m_commandDepth = 0;
    TimeSource& m_wallClock;
    bool m_canRest = false;
    bool m_resting = false;
    int m_quietTicks = 0;
    // Ends a rest in time for the next alarm.
    QTimer m_alarmWake;
};
