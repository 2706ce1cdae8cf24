#pragma once

#include <QString>

#include <memory>
#include <stdexcept>

// Play states as the player reports them. The window, the poller and the
// settings file test these numbers, so they keep their values.
//
// How the GStreamer backend maps onto them:
//   0  Undefined     before any URL was set
//   9  Transitioning from setUrl() plus play() until data arrives
//   6  Buffering     while the pipeline buffers below 100 %
//   3  Playing       the pipeline is PLAYING
//   8  MediaEnded    end of stream (a dropped source gives EOS), reported by one
//                    playState() call; every later call reports 1
//  10  Ready         after an error (404, connection refused, missing file),
//                    and after setUrl() until play()
//   1  Stopped       after stop() or close()
// A stream that cannot be opened shows as 10 and does not make play() throw.
enum WMPPlayState : int {
    wmppsUndefined = 0,
    wmppsStopped = 1,
    wmppsPaused = 2,
    wmppsPlaying = 3,
    wmppsScanForward = 4,
    wmppsScanReverse = 5,
    wmppsBuffering = 6,
    wmppsWaiting = 7,
    wmppsMediaEnded = 8,
    wmppsTransitioning = 9,
    wmppsReady = 10,
    wmppsReconnecting = 11,
};

// The one error type of every failing player operation. It is caught where a
// user action or a timer tick began, so the program carries on.
class PlayerError : public std::runtime_error {
public:
    explicit PlayerError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// The media item currently loaded in the player.
class MediaItem {
public:
    virtual ~MediaItem() = default;
    // "Artist" or "Title"; empty when the stream has not sent it.
    // Throws PlayerError when the item cannot be read.
    virtual QString getItemInfo(const QString& attribute) const = 0;
};

// The media player: decoding and audio output of one stream at a time.
// Lives on the user-interface thread; every call returns at once.
class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;

    virtual void setUrl(const QString& url) = 0;
    virtual void play() = 0;   // throws PlayerError
    virtual void stop() = 0;   // throws PlayerError
    virtual void close() = 0;  // throws PlayerError
    virtual int playState() = 0;
    // The current source is connected and has neither ended nor failed.
    virtual bool isOnline() = 0;
    // Null when nothing is loaded.
    virtual std::unique_ptr<MediaItem> currentMedia() = 0;
    // 0 to 100; larger values are clamped. Throws PlayerError.
    virtual void setVolume(int volume) = 0;
    virtual QString lastError() const { return {}; }
};
