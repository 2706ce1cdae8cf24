#pragma once

#include "playback/GstHandles.h"
#include "playback/Recorder.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

// The recorder on the player's own pipeline. attach() taps the playbin: the
// bytes of each connection after the ICY metadata is taken out (icydemux's
// output, else the source's), and the title changes where they sit in the
// stream. The tap only queues them; a worker thread of the recorder keeps the
// current title's bytes in a look-back file and, while recording, writes each
// title through its own small pipeline (appsrc, GStreamer's parser for the
// format, id3v2mux for MP3 and AAC, filesink) to "<name>.part", renamed when
// the title ends; Ogg files are named by the codec of their stream. So playback never waits for the
// disk: a worker that falls behind by more than a few megabytes loses the piece, not the radio.
//
// The recorder must outlive every playbin it is attached to.
// How much of the title now playing the look-back file keeps at most.
struct LookbackLimits {
    std::int64_t bytes = 32 * 1024 * 1024;
    std::int64_t seconds = 15 * 60;
};

class GstRecorder final : public Recorder {
public:
    // lookbackPath: the look-back file, created with its directory.
    explicit GstRecorder(QString lookbackPath, LookbackLimits limits = {});
    ~GstRecorder() override;
    GstRecorder(const GstRecorder&) = delete;
    GstRecorder& operator=(const GstRecorder&) = delete;

    // Taps the playbin; called once for each playbin.
    void attach(GstElement* playbin);

    RecordAvailability availability() const override;
    void start(const RecordingTarget& target) override;
    void stop() override;
    bool isRecording() const override;
    QString takeFailure() override;
    // Read on the worker, in the order of what the taps queued.
    void setTitleEncoding(const QString& address, const QByteArray& kept) override;

    // What the taps tell, in stream order; recorded bytes can be fed the same
    // way. A connection began; bytes of it arrived (without ICY metadata); the
    // ICY title changed here (raw: its own bytes when known, then read as the
    // station's encoding says and split as a stream title, in place of title);
    // the decoder read an Ogg stream's comments; the stream ended.
    void connected();
    void received(QByteArray bytes);
    void titleChanged(const QString& artist, const QString& title, QByteArray raw = {});
    void named(const QString& artist, const QString& title);
    void ended();

    // Blocks until the worker has handled everything queued so far (tests).
    void flush();
    // The look-back file's size now.
    std::int64_t lookbackSize() const;

    class Worker;

private:
    std::unique_ptr<Worker> m_worker;
};

// $XDG_CACHE_HOME/orvanta/lookback, given the environment's values.
QString defaultLookbackPath(const QString& xdgCacheHome, const QString& home);
