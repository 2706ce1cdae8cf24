#pragma once

#include "playback/AudioOutputs.h"
#include "playback/GstHandles.h"
#include "playback/IcyTitles.h"
#include "playback/MediaPlayer.h"
#include "playback/SnapcastLink.h"
#include "playback/StreamTags.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

// The media player on a GStreamer playbin. Audio goes to autoaudiosink, or to
// the element description in ORVANTA_AUDIO_SINK when that is set.
//
// No GLib main loop serves the pipeline: refresh() drains its bus, so the
// reported state moves only there (and in the commands), and a caller that
// refreshes once per tick sees every state in order. An error's text goes to
// standard error and stays readable in lastError().
//
// Data flows while the source hands on bytes and the pipeline is not
// buffering; once the source has ended (an HLS playlist, read once, or a file)
// the buffers reaching the audio sink count instead. The source is watched,
// not the sink, so that a server that stops sending is noticed at once and
// not only when the queue behind it has drained. Pad probes count on the
// streaming threads into Flow, the one thing shared between threads.
//
// Once playing, a network queue that runs low does not pause the pipeline
// while the audio sink still receives buffers: the decoder's queue behind it
// often holds seconds of audio it has just taken. Only when the sink has had
// nothing for kSinkDryLimit does the pipeline pause to buffer again.
//
// When the HTTP source fails before a byte came and says no more than that
// its stream failed, the connection probe, when there is one, asks the
// server on a thread of its own why; the player reports state 10 once it has
// the answer.
//
// The audio sink is a bin of the player's own whose inner chain is swapped
// while the stream plays: this computer's sink, or raw PCM at a Snapcast
// server's sample format written to its TCP source. The volume and
// everything upstream stay as they are, so fades and ramps reach every
// output and the station keeps its one connection.
//
// A stream that fails or ends leaves the pipeline in READY, holding no
// connection. The pipeline is built at the first setUrl(), so that a program
// that never plays pays nothing for it. Lives on the user-interface thread.
class ConnectionProbe;
class GstRecorder;
typedef struct _GstPad GstPad;

class GstPlayer final : public MediaPlayer, public AudioOutputs {
public:
    // A null audioSink means autoaudiosink, made with the pipeline. The
    // recorder, when given, taps every pipeline the player builds.
    explicit GstPlayer(GstElementHandle audioSink, GstRecorder* recorder = nullptr,
                       ConnectionProbe* probe = nullptr);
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
    void refresh() override;
    bool dataFlowed() const override { return m_dataFlowed; }
    QString lastError() const override { return m_lastError; }
    // An ICY title's own bytes are read off the source, before the demuxer
    // guesses their encoding, and handed to decoder when the demuxer's tag
    // for them arrives; a tag that matches none (an Ogg comment, an ID3
    // frame, a title the demuxer was told to read otherwise) stays as it is.
    void setTitleDecoder(TitleDecoder* decoder) override { m_titleDecoder = decoder; }
    QString lastReason() const override { return m_lastReason; }

    AudioOutputs* audioOutputs() override { return this; }
    void useOutput(const OutputTarget& target) override;
    Status outputStatus() const override { return m_outputStatus; }

    // The playbin's linear volume, 1.0 being full scale: the cube of setVolume()'s fraction.
    double outputVolume() const;

private:
    enum class Phase {
        Empty,
        Loaded,
        Stopped,
        Connecting,
        Buffering,
        Playing,
        Ended,
        Probing,  // failed; the probe looks for the reason
        Failed
    };

    // False when playbin or the audio sink cannot be made.
    bool buildPipeline();
    bool isRunning() const;
    void drainBus();
    void handleMessage(GstMessage* message);
    void onError(GstMessage* message);
    void onElement(GstMessage* message);
    // Starts the probe for a failure that came without its reason; false
    // when there is none to ask.
    bool startProbe(const QString& address);
    // Takes the probe's answer once it has one.
    void takeProbe();
    // Ends a probe still running, waiting for it.
    void endProbe();
    // words: the sentence for a person; reason: the framework's own text.
    void fail(const QString& words, const QString& reason);
    void onBuffering(GstMessage* message);
    void onTags(GstMessage* message);
    // Pauses a playing pipeline to buffer once its network queue is low and
    // its sink has run dry.
    void checkSinkDry();
    // Takes a running pipeline to PLAYING, or to PAUSED while it buffers,
    // once no state change is under way.
    void advance();
    // Moves the pipeline down to READY or NULL and drops what the old run
    // still had queued on the bus, so none of it touches the next run.
    bool settle(int gstState);

    // The output bin's chain: this computer's sink, or the Snapcast writer.
    void installChain(bool remote);
    void swapChain(bool remote);
    void advanceOutput();

    GstElementHandle m_playbin;
    GstElementHandle m_audioSink;
    GstElementHandle m_outputBin;
    GstPad* m_outputPad = nullptr;  // the bin's ghost pad, owned by the bin
    std::mutex m_chainMutex;
    std::vector<GstElement*> m_chain;  // under m_chainMutex, owned by the bin
    bool m_remoteChain = false;        // the chain built or asked for last
    SampleFormat m_chainFormat;        // under m_chainMutex
    OutputTarget m_target;
    Status m_outputStatus = Status::Local;
    SnapcastLink m_link;
    GstRecorder* m_recorder = nullptr;
    ConnectionProbe* m_connectionProbe = nullptr;
    struct Probe {
        std::atomic<bool> cancelled{false};
        std::atomic<bool> done{false};
        QString words;  // written by the probe's thread before done
        std::thread thread;
    };
    std::unique_ptr<Probe> m_probe;
    GstBusHandle m_bus;
    double m_volume = 1.0;
    Phase m_phase = Phase::Empty;
    QByteArray m_uri;
    bool m_loaded = false;
    bool m_buffering = false;
    bool m_live = false;
    StreamTags m_tags;
    QString m_lastError;
    QString m_lastReason;
    QString m_missingFormat;  // the media type of the run's last missing plugin
    struct Flow {
        std::atomic<std::uint64_t> fromSource{0};
        std::atomic<std::uint64_t> toSink{0};
        std::atomic<bool> sourceWatched{false};
        std::atomic<bool> sourceEnded{false};
    };
    static void onSourceSetup(GstElement* playbin, GstElement* source, void* player);

    Flow m_flow;
    RecentIcyTitles m_rawTitles;
    TitleDecoder* m_titleDecoder = nullptr;
    // The title for a tag's text: decoded from its bytes when they are known.
    QString titleFor(const QString& tagText);
    // Titles whose bytes the demuxer makes no tag of, taken from the bytes.
    void takeUntaggedTitles();
    std::uint64_t m_sourceSeen = 0;
    std::uint64_t m_sinkSeen = 0;
    bool m_dataFlowed = false;
    // A buffer level under 100 % reported while playing, and when the sink last received a buffer.
    bool m_queueLow = false;
    std::chrono::steady_clock::time_point m_sinkFedAt;
};

// Builds the GStreamer player playing into audioSink, a pipeline description
// (autoaudiosink when empty). Returns null and sets *error (when error is not
// null) to a reason a user can read when GStreamer, playbin or the audio sink
// is not available.
std::unique_ptr<MediaPlayer> createGstPlayer(const QByteArray& audioSink, QString* error,
                                             GstRecorder* recorder = nullptr,
                                             ConnectionProbe* probe = nullptr);
