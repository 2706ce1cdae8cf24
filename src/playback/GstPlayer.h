#pragma once

#include "playback/GstHandles.h"
#include "playback/MediaPlayer.h"
#include "playback/StreamTags.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The media player on a GStreamer playbin. Audio goes to autoaudiosink, or to
// the element description in ORVANTA_AUDIO_SINK when that is set.
//
// No GLib main loop serves the pipeline: playState(), isOnline() and
// currentMedia() first drain its bus, so the reported state moves only inside
// those calls and a caller polling them sees every state in order. A stream
// that fails or ends leaves the pipeline in READY, holding no connection. The
// pipeline is built at the first setUrl(), so that a program that never plays
// pays nothing for it. Lives on the user-interface thread.
class GstRecorder;

class GstPlayer final : public MediaPlayer {
public:
    // A null audioSink means autoaudiosink, made with the pipeline. The
    // recorder, when given, taps every pipeline the player builds.
    explicit GstPlayer(GstElementHandle audioSink, GstRecorder* recorder = nullptr);
    ~GstPlayer() override;
    GstPlayer(const GstPlayer&) = delete;
    GstPlayer& operator=(const GstPlayer&) = delete;

    void setUrl(const QString& url) override;
    void play() override;
    void stop() override;
    void close() override;
    int playState() override;
    bool isOnline() override;
    std::unique_ptr<MediaItem> currentMedia() override;
    void setVolume(int volume) override;

    // The playbin's linear volume, 1.0 being full scale.
    double outputVolume() const;

private:
    enum class Phase { Empty, Loaded, Stopped, Connecting, Buffering, Playing, Ended, Failed };

    // False when playbin or the audio sink cannot be made.
    bool buildPipeline();
    bool isRunning() const;
    void drainBus();
    void handleMessage(GstMessage* message);
    void onError();
    void onBuffering(GstMessage* message);
    void onTags(GstMessage* message);
    // Takes a running pipeline to PLAYING, or to PAUSED while it buffers,
    // once no state change is under way.
    void advance();
    // Moves the pipeline down to READY or NULL and drops what the old run
    // still had queued on the bus, so none of it touches the next run.
    bool settle(int gstState);

    GstElementHandle m_playbin;
    GstElementHandle m_audioSink;
    GstRecorder* m_recorder = nullptr;
    GstBusHandle m_bus;
    double m_volume = 1.0;
    Phase m_phase = Phase::Empty;
    QByteArray m_uri;
    bool m_loaded = false;
    bool m_buffering = false;
    bool m_live = false;
    StreamTags m_tags;
};

// Builds the GStreamer player. Returns null and sets *error (when error is not
// null) to a reason a user can read when GStreamer, playbin or the audio sink
// is not available.
std::unique_ptr<MediaPlayer> createGstPlayer(QString* error, GstRecorder* recorder = nullptr);
