#pragma once

#include <QByteArray>
#include <QString>

class AudioOutputs;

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
//   8  MediaEnded    end of stream (a dropped source gives EOS), reported by
//                    every read until the next refresh(); after it 1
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

// Reads a stream's title from the bytes the station sent, once, where the
// title enters the program.
class TitleDecoder {
public:
    virtual ~TitleDecoder() = default;
    virtual QString decodeTitle(const QByteArray& raw) = 0;
};

// The media player: decoding and audio output of one stream at a time.
// Lives on the user-interface thread; every call returns at once.
//
// What the player reports is taken in by refresh(), once per timer tick,
// before anyone reads it; playState(), isOnline(), currentMedia(),
// dataFlowed(), lastError() and lastReason() then read that snapshot and change nothing,
// so every reader of one tick sees the same moment.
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
    // 0 to 100 on a perceptual (cubic) scale; larger values are clamped.
    // Throws PlayerError.
    virtual void setVolume(int volume) = 0;
    // Takes in what happened since the last call.
    virtual void refresh() {}
    // Stream data reached the audio output between the last two refresh()
    // calls. A player that cannot tell says true.
    virtual bool dataFlowed() const { return true; }
    // Why the last stream failed, as the media framework told it, with the
    // address in it stripped of user name, password and query; empty when
    // none failed.
    virtual QString lastError() const { return {}; }
    // Who reads titles whose bytes the player has; null leaves them as the
    // player's own decoding made them.
    virtual void setTitleDecoder(TitleDecoder* decoder) { static_cast<void>(decoder); }
    // The same in one short sentence for a person (see failureInWords()).
    virtual QString lastReason() const { return lastError(); }
    // Where the audio can go besides this computer; null when it always
    // plays here.
    virtual AudioOutputs* audioOutputs() { return nullptr; }
};
