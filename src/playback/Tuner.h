#pragma once

#include <QString>
#include <QStringList>

class Downloader;
class MediaPlayer;

// What the status poller shows of the station being tuned.
class TuningState {
public:
    virtual const QString& currentServer() const = 0;
    virtual const QString& stationName() const = 0;

protected:
    ~TuningState() = default;
};

// How the tuner reports back to its view.
class TunerEvents {
public:
    virtual ~TunerEvents() = default;
    // servers() was replaced; row i of a view shows server i.
    virtual void serversChanged() = 0;
    // The playlist could not be fetched or read; the player goes on as it was.
    virtual void playlistFailed() = 0;
};

// Turns a playlist address into the ordered list of stream servers it names
// and hands one of them to the player; it also holds the stop operation.
//
// Invariants: m_currentServer is the server last handed to the player, empty
// before the first connection and after disconnectFromServer(). m_servers is
// the last playlist's servers; a failed request empties it but keeps the
// view's rows. A failing player call throws PlayerError out of the operation,
// which stops there. Lives on the user-interface thread; the download blocks.
class Tuner final : public TuningState {
public:
    Tuner(MediaPlayer& player, Downloader& downloader, TunerEvents& events,
          QString playlistFile = QStringLiteral("playlist.txt"));

    // Resolves _urlString, requested under stationName, into m_servers and
    // connects to server 0.
    void startPlayingPlaylist(QString _urlString, const QString& stationName);
    // False, changing nothing, when _serverNo is not a server's index.
    bool connectToServer(int _serverNo);
    bool disconnectFromServer();

    // The player is in its playing state.
    bool isPlaying() const;
    // Playing was asked for, by a request or a connection, and not stopped since.
    bool wanted() const { return m_wanted; }
    const QStringList& servers() const { return m_servers; }
    const QString& currentServer() const override { return m_currentServer; }
    const QString& stationName() const override { return m_stationName; }

private:
    MediaPlayer& m_player;
    Downloader& m_downloader;
    TunerEvents& m_events;
    QString m_playlistFile;
    QStringList m_servers;
    QString m_currentServer;
    QString m_stationName;
    bool m_wanted = false;
};
