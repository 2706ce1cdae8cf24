#pragma once

#include "common/MonotonicClock.h"
#include "playback/ReconnectPolicy.h"
#include "playback/ReentryGate.h"
#include "playback/StatusTexts.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class Downloader;
class MediaPlayer;
class WorkerThread;
struct ResolvedAddress;

// The file a downloaded playlist is kept in, within the data directory.
inline const QString kPlaylistFileName = QStringLiteral("playlist.txt");

// What the status poller shows of the station being tuned.
class TuningState {
public:
    virtual const QString& currentServer() const = 0;
    virtual const QString& stationName() const = 0;
    // A stream that played dropped and is being brought back: from the drop
    // until it has played again for a while.
    virtual bool reconnecting() const = 0;
    // The station waits for the system's network to come back.
    virtual bool waitingForNetwork() const = 0;
    // What the tuner does beyond what the player's state shows.
    virtual TunerStatus status() const { return {}; }
    // Counts the servers handed to the player, so that a new connection can
    // be told from a pause of the one that plays.
    virtual int connections() const { return 0; }

protected:
    ~TuningState() = default;
};

// How the tuner reports back to its view.
class TunerEvents {
public:
    virtual ~TunerEvents() = default;
    // servers() was replaced; row i of a view shows server i.
    virtual void serversChanged() = 0;
    // The playlist could not be fetched or read, for reason (in words); the
    // player goes on as it was.
    virtual void playlistFailed(const QString& reason) = 0;
    // No server of the request could be played: server is the row that
    // failed last and reason why, in one sentence, or -1 when the playlist
    // names no server that may be played at all (none, only refused ones, or
    // it could not be read); the player was stopped then.
    // Tuner::failureDetail() has the technical words, for this and for
    // playlistFailed().
    virtual void gaveUp(int /*server*/, const QString& /*reason*/) {}
};

// Turns an address into the ordered list of servers it names and hands them
// to the player: the address itself when it is a stream or an HLS playlist,
// else the entries of the playlist it downloads. Only playable servers (see
// ServerScheme.h) are handed over; the others stay in the list and count as
// failed. tick() follows the player's state and fails over to the next server
// or reconnects after a drop, as ReconnectPolicy decides. A connection that
// brings no stream data to the audio output for kNoDataLimit, from the moment
// the server was handed to the player, has stalled: the player is stopped and
// the policy is told, which retries it like a drop, or like a first
// connection that stalled.
//
// Invariants: m_currentServer is the server last handed to the player, empty
// before the first connection and after disconnectFromServer(). m_servers is
// the last playlist's servers and m_playable has one flag per server; a failed
// request empties both but keeps the view's rows. A failing player call throws
// PlayerError out of the operation, which stops there. Lives on the
// user-interface thread. A request resolves its address on the worker thread
// and goes on when the result is handed back; gate() is busy from the start
// of the download until then, and whatever arrives meanwhile must wait for
// it through the gate.
class Tuner final : public TuningState {
public:
    static constexpr std::chrono::milliseconds kNoDataLimit{10'000};

    // playlistFile is the path of kPlaylistFileName in the data directory.
    Tuner(MediaPlayer& player, Downloader& downloader, WorkerThread& worker, TunerEvents& events,
          const MonotonicClock& clock, QString playlistFile);
    Tuner(const Tuner&) = delete;
    Tuner& operator=(const Tuner&) = delete;
    ~Tuner();

    // Resolves _urlString, requested under stationName, into m_servers and
    // connects to the first playable server, once the worker has resolved it.
    // A player error on the way is written to standard error.
    void startPlayingPlaylist(QString _urlString, const QString& stationName);
    // The user's choice of a server: connects to it, or to the next playable
    // one after it. False, changing nothing, when _serverNo is not a
    // server's index.
    bool connectToServer(int _serverNo);
    // STOP: cancels any pending retry and stops the player.
    bool disconnectFromServer();
    // Forgets the wanted station without touching the player (quitting).
    void cancelRetries();
    // Ends the playlist download in flight, if any: the request that waits
    // for it then ends without a word, its servers empty and its name kept.
    void cancelDownload();

    // One timer tick with the player's state as read for it: fails over,
    // reconnects when a retry is due.
    void tick(int playerState);
    // Suspend holds the retries; resume tries a wanted station again at once.
    void suspend();
    void resume();
    // The system's network came (true) or went; see ReconnectPolicy.
    void networkChanged(bool up);

    // The player is in its playing state.
    bool isPlaying() const;
    // Playing was asked for, by a request or a connection, and not stopped since.
    bool wanted() const { return m_wanted; }
    // The user wants the station playing: it plays, or a retry is pending.
    bool playingOrRetrying() const;
    // Playing was asked for and is under way: the player plays, or a server
    // is being connected or retried. False once the request failed: its
    // download, no playable server, or the tuner gave up.
    bool active() const;
    bool retryPending() const { return m_policy.retryPending(); }
    // A request's address is being resolved.
    bool resolving() const { return m_resolving.has_value(); }
    bool reconnecting() const override;
    bool waitingForNetwork() const override { return m_policy.waitingForNetwork(); }
    TunerStatus status() const override;
    int connections() const override { return m_connections; }
    const QStringList& servers() const { return m_servers; }
    const QList<bool>& playable() const { return m_playable; }
    const QString& currentServer() const override { return m_currentServer; }
    const QString& stationName() const override { return m_stationName; }
    // The last failure reported to the events as the library that met it
    // said it; empty when it has no such words.
    const QString& failureDetail() const { return m_failureDetail; }
    ReentryGate& gate() { return m_gate; }
    const ReentryGate& gate() const { return m_gate; }

private:
    void resolved(ResolvedAddress resolved);
    void carryOut(const ReconnectPolicy::Action& action);
    void connect(int serverNo);
    // No stream data reached the output for kNoDataLimit. Reads the player's
    // data flag, so it runs once per tick.
    bool stalled();
    void giveUp(int server, const QString& reason, const QString& detail = {});

    MediaPlayer& m_player;
    Downloader& m_downloader;
    WorkerThread& m_worker;
    TunerEvents& m_events;
    const MonotonicClock& m_clock;
    QString m_playlistFile;
    ReconnectPolicy m_policy;
    ReentryGate m_gate;
    std::optional<ReentryGate::Scope> m_resolving;
    QObject m_context;  // ends a resolve's hand-back with the tuner
    QStringList m_servers;
    QList<bool> m_playable;
    QList<bool> m_local;
    QString m_currentServer;
    QString m_stationName;
    bool m_wanted = false;
    int m_seenState = -1;                     // the player's state at the last tick since a connect
    std::chrono::milliseconds m_lastData{0};  // since a connect
    int m_connectedRow = -1;
    int m_connections = 0;
    unsigned m_requests = 0;  // counts resolves; only the latest one's answer counts
    bool m_gaveUp = false;
    bool m_saidNotKept = false;  // that the playlist file could not be written, once
    // Why the connection last made failed: in words, and as the player said it.
    QString m_failure;
    QString m_failureDetail;
};
