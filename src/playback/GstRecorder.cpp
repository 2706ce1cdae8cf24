/*
 * Records the stream a playbin plays into one file per title, on a worker thread of its own. Pad
 * probes on GStreamer's streaming threads, and the public methods, only put items into one queue,
 * so playback never waits for the disk. The worker takes them in order, finds the stream's format,
 * cuts the bytes into pieces where titles change, and keeps the current piece in a look-back file.
 * When recording is on, the piece goes into a small pipeline that begins with the look-back's
 * content, so a recording switched on late still holds the title's beginning. The queue's order is
 * what ties titles to bytes: an item must be queued where it belongs in the stream.
 */
#include "playback/GstRecorder.h"

#include "playback/AddressKind.h"
#include "playback/IcyTitles.h"
#include "playback/OggPages.h"
#include "playback/RecordingName.h"
#include "playback/TextRoutines.h"
#include "playback/TitleEncoding.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gst/app/gstappsrc.h>
#include <gst/base/gsttypefindhelper.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

// What the tap may queue before the worker catches up; beyond it the piece
// is lost, never the playback.
constexpr qsizetype kMaxQueuedBytes = 8 * 1024 * 1024;
// The bytes the type finder looks at before it decides.
constexpr qsizetype kTypeFindBytes = 8 * 1024;
// A stream whose type is not found within this much is not recorded.
constexpr qsizetype kTypeFindGiveUp = 128 * 1024;
// A piece without a title gets its file after this much, so that a stream
// without titles is recorded too.
constexpr std::int64_t kUntitledBytes = 256 * 1024;
// How long finish() waits for the end of stream to come through to the file. The worker takes
// nothing from its queue meanwhile, so a longer wait also lets more bytes pile up towards
// kMaxQueuedBytes.
constexpr GstClockTime kFinishTimeout = 10 * GST_SECOND;
// More than the longest MP3 or ADTS frame.
constexpr qsizetype kLongestFrame = 8 * 1024;

// How a stream type is written to a file. A null parser means the bytes go to the file as they
// come, and PieceWriter then takes the time from Ogg pages. Copying a Format copies the caps
// pointer without a reference, so only the worker's m_format may release it.
struct Format {
    RecordAvailability availability = RecordAvailability::None;
    QString extension;
    const char* parser = nullptr;
    bool id3 = false;
    GstCaps* caps = nullptr;  // owned, see Worker::setFormat
};

// Reads only the first structure of the caps and leaves the caps field null, for setFormat() to
// fill in. Null, empty or unknown caps give availability None. A missing mpegversion stays 0, so
// audio/mpeg without a version counts as unknown too.
Format formatOf(GstCaps* caps) {
    Format format;
    if (caps == nullptr || gst_caps_is_empty(caps)) {
        return format;
    }
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    const QLatin1String name(gst_structure_get_name(s));
    int version = 0;
    gst_structure_get_int(s, "mpegversion", &version);
    if (name == QLatin1String("audio/mpeg") && version == 1) {
        format = {RecordAvailability::Ready, QStringLiteral("mp3"), "mpegaudioparse", true,
                  nullptr};
    } else if (name == QLatin1String("audio/mpeg") && (version == 2 || version == 4)) {
        // ADTS has no tags of its own; players read an ID3v2 tag before it.
        format = {RecordAvailability::Ready, QStringLiteral("aac"), "aacparse", true, nullptr};
    } else if (name == QLatin1String("application/ogg") || name == QLatin1String("audio/ogg")) {
        // Ogg goes to the file as the worker cut it into pages.
        format = {RecordAvailability::Ready, QStringLiteral("ogg"), nullptr, false, nullptr};
    } else if (name == QLatin1String("application/x-hls")) {
        // Hls carries no extension or parser: openWriterIfDue() wants Ready, so such a stream gets
        // no file, but the caller can tell it from an unknown one.
        format.availability = RecordAvailability::Hls;
    }
    return format;
}

// Makes one sentence of an error message. For filesink, what follows the last ": " of the debug
// text is added: "Write failed." with a debug text naming gstfilesink and ending in ": No space
// left on device" becomes "Write failed. No space left on device".
QString errorText(GstMessage* message) {
    g_autoptr(GError) error = nullptr;
    g_autofree gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("Unknown error");
    // filesink's own message is generic; the system's reason is in the debug text.
    if (debug != nullptr) {
        const QString detail = QString::fromUtf8(debug);
        const qsizetype colon = detail.lastIndexOf(QLatin1String(": "));
        if (colon >= 0 && detail.contains(QLatin1String("gstfilesink"))) {
            text += u' ' + detail.mid(colon + 2);
        }
    }
    return text;
}

// One file being written: appsrc ! [parser] ! [id3v2mux] ! filesink.
class PieceWriter {
public:
    // GStreamer wants an element in NULL before its last reference goes. m_pipeline is still empty
    // when open() gave up before handing the pipeline over, hence the test.
    ~PieceWriter() {
        if (m_pipeline) {
            gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
        }
    }

    // Null with *error when the pipeline cannot be built or the file opened.
    static std::unique_ptr<PieceWriter> open(const Format& format, const QString& path,
                                             GstTagList* tags, QString* error) {
        // The writer is on the heap before the probe is installed, because countTime() keeps its
        // plain address; that address stays the same when the unique_ptr is returned.
        auto writer = std::unique_ptr<PieceWriter>(new PieceWriter);
        GstElementHandle pipeline(gst_pipeline_new(nullptr));
        // gst_pipeline_new() returns a floating reference. Sinking it gives the handle a full
        // reference of its own.
        gst_object_ref_sink(pipeline.get());
        GstElement* src = gst_element_factory_make("appsrc", nullptr);
        GstElement* parse =
            format.parser != nullptr ? gst_element_factory_make(format.parser, nullptr) : nullptr;
        GstElement* mux = format.id3 ? gst_element_factory_make("id3v2mux", nullptr) : nullptr;
        GstElement* sink = gst_element_factory_make("filesink", nullptr);
        if (src == nullptr || (format.parser != nullptr && parse == nullptr) || sink == nullptr ||
            (format.id3 && mux == nullptr)) {
            // No bin owns these elements yet and their references still float. Sinking before the
            // unref makes each a normal reference, whose release frees the element.
            for (GstElement* e : {src, parse, mux, sink}) {
                if (e != nullptr) {
                    gst_object_unref(gst_object_ref_sink(e));
                }
            }
            *error = QStringLiteral("A GStreamer element for recording is missing.");
            return nullptr;
        }
        // The worker may wait for the disk; the player never does.
        g_object_set(src, "caps", format.caps, "format", GST_FORMAT_BYTES, "block", TRUE,
                     "max-bytes", static_cast<guint64>(1024 * 1024), nullptr);
        // encodeName() turns the path into the bytes the file system uses; a plain toUtf8() could
        // name another file under a different file name encoding.
        const QByteArray location = QFile::encodeName(path);
        // With async off the sink does not hold up the state change for a first buffer, which can
        // only come after open() has returned.
        g_object_set(sink, "location", location.constData(), "async", FALSE, nullptr);
        std::vector<GstElement*> chain{src};
        if (parse != nullptr) {
            chain.push_back(parse);
        }
        if (mux != nullptr) {
            chain.push_back(mux);
            // The tags are merged before the pipeline starts, since the muxer writes the ID3v2 tag
            // ahead of the first audio. A title learned later cannot get into this file's tag.
            gst_tag_setter_merge_tags(GST_TAG_SETTER(mux), tags, GST_TAG_MERGE_REPLACE);
        }
        chain.push_back(sink);
        bool linked = true;
        // Each element goes into the bin even after a link has failed, so that the pipeline owns
        // all of them and releases them on the error path.
        for (size_t i = 0; i < chain.size(); ++i) {
            gst_bin_add(GST_BIN(pipeline.get()), chain[i]);
            linked = linked && (i == 0 || gst_element_link(chain[i - 1], chain[i]));
        }
        if (!linked) {
            *error = QStringLiteral("The recording pipeline could not be built.");
            return nullptr;
        }
        if (parse != nullptr) {
            // The parser's output shows which bytes formed whole frames and how long those play;
            // both counts come from this one probe.
            g_autoptr(GstPad) parsed = gst_element_get_static_pad(parse, "src");
            gst_pad_add_probe(parsed, GST_PAD_PROBE_TYPE_BUFFER, &PieceWriter::countTime,
                              writer.get(), nullptr);
        } else {
            writer->m_oggTime.emplace();
        }
        writer->m_src = src;
        writer->m_bus.reset(gst_element_get_bus(pipeline.get()));
        // Handed over only after m_src and m_bus are set. From here on the destructor shuts the
        // pipeline down, on the failure path below as well.
        writer->m_pipeline = std::move(pipeline);
        // A file that cannot be opened makes the state change fail. healthy() is asked first on
        // success too, and on failure m_error is filled only if healthy() had run, otherwise the
        // general sentence is used.
        if (gst_element_set_state(writer->m_pipeline.get(), GST_STATE_PLAYING) ==
                GST_STATE_CHANGE_FAILURE ||
            !writer->healthy()) {
            *error = writer->m_error.isEmpty() ? QStringLiteral("The file could not be opened.")
                                               : writer->m_error;
            return nullptr;
        }
        return writer;
    }

    // Hands bytes to the pipeline, waiting when appsrc already holds its 1 MiB. The first error
    // sticks: later calls return false at once and error() keeps the first reason. A write fails
    // on the pipeline's own thread, so its error may show only at a later push or in finish().
    bool push(const QByteArray& bytes) {
        if (!m_error.isEmpty()) {
            return false;
        }
        if (bytes.isEmpty()) {
            return true;
        }
        m_pushed += bytes.size();
        // Keeps the last 8192 bytes pushed, enough for unparsedTail() to return an unfinished
        // frame without keeping the whole piece.
        m_tail = (m_tail + bytes).right(kLongestFrame);
        if (m_oggTime) {
            m_oggTime->push(bytes);
        }
        // The bytes are copied into the buffer, and gst_app_src_push_buffer() takes the buffer
        // over whatever it returns, so there is nothing to release here.
        GstBuffer* buffer = gst_buffer_new_memdup(bytes.constData(), bytes.size());
        if (gst_app_src_push_buffer(GST_APP_SRC(m_src), buffer) != GST_FLOW_OK) {
            // Looks on the bus first, because the sink's message names the cause; the general
            // sentence is only for a refusal without one.
            healthy();
            if (m_error.isEmpty()) {
                m_error = QStringLiteral("The recording pipeline stopped.");
            }
            return false;
        }
        return healthy();
    }

    // Ends the file. False with error() when writing failed on the way.
    bool finish() {
        if (m_error.isEmpty()) {
            // The end of stream travels behind the queued data, so its message on the bus means
            // that the sink has had everything. After an earlier error this is left out, since no
            // such message may come.
            gst_app_src_end_of_stream(GST_APP_SRC(m_src));
            g_autoptr(GstMessage) message = gst_bus_timed_pop_filtered(
                m_bus.get(), kFinishTimeout,
                static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
            if (message == nullptr) {
                m_error = QStringLiteral("The recording did not finish in time.");
            } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
                m_error = errorText(message);
            }
        }
        // Going to NULL closes the file and ends the streaming threads, so m_time and m_parsedEnd
        // no longer change. The caller may then rename the file and ask for seconds() and
        // unparsedTail().
        gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
        return m_error.isEmpty();
    }

    // The parsed length: the frames' durations, or for Ogg the time its pages
    // tell.
    double seconds() const {
        return m_oggTime ? m_oggTime->seconds() : static_cast<double>(m_time) / GST_SECOND;
    }
    const QString& error() const { return m_error; }

    // After finish(): the bytes behind the last whole frame, which the parser
    // dropped. A cut inside a frame leaves its beginning here; the next piece
    // starts with it, so no frame is lost between two files.
    QByteArray unparsedTail() const {
        // With 10000 bytes pushed and the last parsed frame ending at 9800, the last 200 bytes
        // come back. Nothing comes back when no frame was parsed, when no byte is left over, or
        // when more is left than m_tail holds, as the start of the rest would then be missing.
        const qint64 parsed = static_cast<qint64>(m_parsedEnd.load());
        const qint64 left = m_pushed - parsed;
        if (parsed == 0 || left <= 0 || left > m_tail.size()) {
            return {};
        }
        return m_tail.right(left);
    }

private:
    PieceWriter() = default;

    // Takes one waiting error off the bus without blocking and keeps its text. Returns whether the
    // writer is still free of errors.
    bool healthy() {
        if (m_error.isEmpty()) {
            if (g_autoptr(GstMessage) message =
                    gst_bus_pop_filtered(m_bus.get(), GST_MESSAGE_ERROR)) {
                m_error = errorText(message);
            }
        }
        return m_error.isEmpty();
    }

    // Runs on the pipeline's streaming thread for each buffer the parser puts out, which is why
    // the counters it writes are atomic. It adds up the durations and notes where the parsed bytes
    // end: a buffer at offset 9400 with 400 bytes moves the end to 9800.
    static GstPadProbeReturn countTime(GstPad*, GstPadProbeInfo* info, gpointer data) {
        // Not const: the buffer macros cast to a mutable pointer.
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        auto* writer = static_cast<PieceWriter*>(data);
        if (GST_BUFFER_DURATION_IS_VALID(buffer)) {
            writer->m_time += GST_BUFFER_DURATION(buffer);
        }
        // A parser's offsets count the bytes it was given.
        if (GST_BUFFER_OFFSET_IS_VALID(buffer)) {
            const guint64 end = GST_BUFFER_OFFSET(buffer) + gst_buffer_get_size(buffer);
            writer->m_parsedEnd = std::max<guint64>(writer->m_parsedEnd, end);
        }
        return GST_PAD_PROBE_OK;
    }

    GstElementHandle m_pipeline;
    GstBusHandle m_bus;
    GstElement* m_src = nullptr;  // owned by m_pipeline
    std::atomic<guint64> m_time{0};
    // Set only for a format without a parser. Unlike the two counters beside it, it is fed and
    // read on the caller's thread, so it needs no atomic.
    std::optional<OggTime> m_oggTime;
    std::atomic<guint64> m_parsedEnd{0};
    qint64 m_pushed = 0;
    QByteArray m_tail;
    QString m_error;
};

}  // namespace

// Everything behind the recorder: the queue the taps fill, and the worker
// thread that empties it. Only the worker touches the files and the pieces.
class GstRecorder::Worker {
public:
    // One entry of the queue. Which fields count depends on the kind; the others stay empty.
    // Bytes, titles and connection changes share one queue because their order is the only record
    // of where in the stream a title begins.
    struct Item {
        // The stream's bytes come from one of three taps: the source's output
        // (SourceData), icydemux's (Data) or oggdemux's input (OggData).
        enum class Kind {
            // onTapData() compares the three data kinds by their order, the later one being
            // further along the pipeline. Reordering them would make it prefer the wrong tap.
            SourceData,
            Data,
            OggData,
            Title,  // bytes: the title's own, when known
            Named,
            TitleEncoding,  // title: the station's address; bytes: its kept encoding
            Connect,
            End,
            Start,
            Stop,
            Flush,
            Quit
        } kind;
        QByteArray bytes;
        QString artist;
        QString title;
        RecordingTarget target;
    };

    // The thread is started in the body and not in the initialiser list, so that every member
    // run() uses exists by then, those declared after m_thread included.
    Worker(QString lookbackPath, LookbackLimits limits)
        : m_lookbackPath(std::move(lookbackPath)), m_limits(limits) {
        m_piece.age.start();
        m_thread = std::thread([this] { run(); });
    }

    // Quit queues up behind everything already there, so the worker handles that first and then
    // ends an open file. Only after join() may this thread touch the format and the look-back
    // file, which belong to the worker until then.
    ~Worker() {
        enqueue({Item::Kind::Quit, {}, {}, {}, {}});
        m_thread.join();
        clearFormat();
        m_lookback.close();
        QFile::remove(m_lookbackPath);
    }

    // Called from any thread; it holds the mutex only to append and never waits for the disk. Only
    // data can be refused: commands and titles always get in, or a Stop or a Connect could be lost
    // when the queue is full.
    void enqueue(Item item) {
        {
            const std::lock_guard lock(m_mutex);
            if (isData(item.kind)) {
                // The limit is 8388608 bytes. With 8388000 queued, a buffer of 4096 is dropped and
                // m_overflow set, while one of 500 still fits.
                if (m_queuedBytes + item.bytes.size() > kMaxQueuedBytes) {
                    m_overflow = true;
                    return;
                }
                m_queuedBytes += item.bytes.size();
            }
            m_queue.push_back(std::move(item));
        }
        m_wake.notify_one();
    }

    // Returns once the worker has handled all that was queued before the call. Each caller waits
    // for its own ticket: when two calls overlap, the first wakes at m_flushDone 1 and the second
    // only at 2. It must not be called on the worker thread, which would wait for itself.
    void flush() {
        std::unique_lock lock(m_mutex);
        const std::uint64_t ticket = ++m_flushAsked;
        m_queue.push_back({Item::Kind::Flush, {}, {}, {}, {}});
        m_wake.notify_one();
        m_flushed.wait(lock, [&] { return m_flushDone >= ticket; });
    }

    std::atomic<int> availability{static_cast<int>(RecordAvailability::None)};
    // What the user asked for, not whether a file is open: start() and stop() set it at once on
    // the caller's side, and fail() clears it from the worker.
    std::atomic<bool> recording{false};
    std::atomic<std::int64_t> lookbackSize{0};

    // Hands the text out once and clears it, so a caller that polls reports each failure a single
    // time.
    QString takeFailure() {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_failure, QString());
    }

    // The ICY titles' own bytes, read off the source.
    RecentIcyTitles icyTitles;

    // The taps, on GStreamer's streaming threads.
    static void onSourceSetup(GstElement*, GstElement* source, gpointer self);
    static void onDeepElementAdded(GstBin*, GstBin*, GstElement* element, gpointer self);

private:
    // The piece now playing. bytes and age run from the piece's beginning, or from where the
    // look-back was last emptied because it passed its limits; fromStart is false from then on, as
    // it is for a piece joined in the middle.
    struct Piece {
        QString artist;
        QString title;
        QDateTime start;
        bool fromStart = false;
        std::int64_t bytes = 0;
        QElapsedTimer age;
    };

    static bool isData(Item::Kind kind) {
        return kind == Item::Kind::SourceData || kind == Item::Kind::Data ||
               kind == Item::Kind::OggData;
    }
    void run();
    void handle(Item& item);
    void onTapData(Item::Kind tap, QByteArray bytes);
    void onData(QByteArray bytes);
    void onPiece(const QByteArray& bytes);
    void onNamed(const QString& artist, const QString& title);
    void onTitle(const QString& artist, const QString& title);
    void onStart(const RecordingTarget& target);
    void newPiece(const QString& artist, const QString& title, bool fromStart);
    void resetLookback();
    void openWriterIfDue(bool ending);
    // Ends the file of the piece; cutShort: the piece did not reach its end.
    // Returns the bytes behind its last whole frame, for the piece that follows.
    QByteArray finishWriter(bool cutShort);
    // By value: the reason may be the failing writer's own text, which fail() ends.
    void fail(QString reason);
    // Takes over the caller's reference to caps, which may be null for a type that was not found.
    void setFormat(GstCaps* caps);
    void clearFormat();

    // Guards the members from here down to m_failure. Those further down belong to the worker
    // thread and are used without a lock.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_flushed;
    std::deque<Item> m_queue;
    qsizetype m_queuedBytes = 0;
    bool m_overflow = false;
    std::uint64_t m_flushAsked = 0;
    std::uint64_t m_flushDone = 0;
    QString m_failure;
    std::thread m_thread;

    // The worker's own.
    QString m_lookbackPath;
    LookbackLimits m_limits;
    QFile m_lookback;
    Format m_format;
    bool m_formatKnown = false;
    QByteArray m_typeFindBytes;
    Piece m_piece;
    // Ogg: the pages of the stream, and whether the last one began a stream.
    std::unique_ptr<OggPages> m_oggPages;
    bool m_lastPageBegan = true;
    // Ogg: a name the decoder told before the piece it names began here.
    QString m_pendingArtist;
    QString m_pendingTitle;
    bool m_firstTitle = true;  // the next title names the piece already playing
    QString m_titleAddress;
    QByteArray m_titleEncoding;
    TitleGuesser m_titleGuesser;
    // The worker's side of the recording flag. It changes when Start or Stop is taken from the
    // queue, so it switches at the right place among the bytes.
    bool m_wantRecording = false;
    // The tap this connection's bytes are taken from: the last in line that
    // has given any. Ogg is taken where the demuxer reads it, so that its
    // comments, read behind a buffering queue, name the pieces cut here.
    Item::Kind m_tap = Item::Kind::SourceData;
    RecordingTarget m_target;
    std::unique_ptr<PieceWriter> m_writer;
    // The file's name while it is being written; finishWriter() and fail() rename it once it is
    // known whether the piece is whole.
    QString m_partPath;
    // Piece::fromStart as it was when the file was opened. The look-back limit may clear fromStart
    // later, though the file already has the beginning.
    bool m_pieceFromStartOfFile = false;
};

namespace {

// Belongs to one source pad. The probe owns it and deletes it through its destroy function when
// the probe goes.
struct TapData {
    GstRecorder::Worker* worker;
    bool icy = false;  // this pad's bytes still hold ICY metadata
};

}  // namespace

void GstRecorder::Worker::onSourceSetup(GstElement*, GstElement* source, gpointer self) {
    auto* worker = static_cast<Worker*>(self);
    // Queued before the probe below exists, so that it stands ahead of the new connection's first
    // byte and the old piece is closed without any of it.
    worker->enqueue({Item::Kind::Connect, {}, {}, {}, {}});
    g_autoptr(GstPad) pad = gst_element_get_static_pad(source, "src");
    if (pad == nullptr) {
        return;
    }
    worker->icyTitles.clear();
    worker->icyTitles.watch(pad);
    auto* data = new TapData{worker};
    gst_pad_add_probe(
        pad,
        static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER |
                                     GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        [](GstPad*, GstPadProbeInfo* info, gpointer user) {
            auto* tap = static_cast<TapData*>(user);
            if ((info->type & GST_PAD_PROBE_TYPE_BUFFER) != 0) {
                // Raw ICY bytes have metadata blocks between the audio and would spoil a file.
                // They are skipped here, and the tap behind icydemux delivers the same audio
                // without them.
                if (!tap->icy) {
                    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
                    GstMapInfo map;
                    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                        tap->worker->enqueue({Item::Kind::SourceData,
                                              QByteArray(reinterpret_cast<const char*>(map.data),
                                                         static_cast<qsizetype>(map.size)),
                                              {},
                                              {},
                                              {}});
                        gst_buffer_unmap(buffer, &map);
                    }
                }
                return GST_PAD_PROBE_OK;
            }
            GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
            // A pad gets its caps event before the first buffer it describes, so icy is settled in
            // time for the test above.
            if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
                GstCaps* caps = nullptr;
                gst_event_parse_caps(event, &caps);
                const GstStructure* s = gst_caps_get_structure(caps, 0);
                tap->icy = s != nullptr && gst_structure_has_name(s, "application/x-icy");
            } else if (GST_EVENT_TYPE(event) == GST_EVENT_EOS && !tap->icy) {
                // For an ICY source the end is reported behind icydemux instead, after the last
                // audio that comes out of it.
                tap->worker->enqueue({Item::Kind::End, {}, {}, {}, {}});
            }
            return GST_PAD_PROBE_OK;
        },
        data, [](gpointer user) { delete static_cast<TapData*>(user); });
}

// Called for each element that appears anywhere inside playbin. Audio decoders are tapped for
// their title tags, oggdemux for its input and icydemux for its output; other elements are left
// alone.
void GstRecorder::Worker::onDeepElementAdded(GstBin*, GstBin*, GstElement* element, gpointer self) {
    GstElementFactory* factory = gst_element_get_factory(element);
    if (factory == nullptr) {
        return;
    }
    const char* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    if (klass != nullptr && QLatin1String(klass).contains(QLatin1String("Decoder")) &&
        QLatin1String(klass).contains(QLatin1String("Audio"))) {
        // An Ogg stream's titles come from its comments, which the decoder reads.
        g_autoptr(GstPad) decoded = gst_element_get_static_pad(element, "src");
        if (decoded != nullptr) {
            gst_pad_add_probe(
                decoded, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
                [](GstPad*, GstPadProbeInfo* info, gpointer data) {
                    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
                    if (GST_EVENT_TYPE(event) != GST_EVENT_TAG) {
                        return GST_PAD_PROBE_OK;
                    }
                    GstTagList* tags = nullptr;
                    gst_event_parse_tag(event, &tags);
                    g_autofree gchar* title = nullptr;
                    g_autofree gchar* artist = nullptr;
                    // A tag without a title is ignored, as it would not tell one piece from the
                    // next. Decoders of other formats send such items too, and onNamed() drops
                    // them unless the stream is Ogg.
                    if (gst_tag_list_get_string(tags, GST_TAG_TITLE, &title)) {
                        gst_tag_list_get_string(tags, GST_TAG_ARTIST, &artist);
                        static_cast<Worker*>(data)->enqueue({Item::Kind::Named,
                                                             {},
                                                             QString::fromUtf8(artist),
                                                             QString::fromUtf8(title),
                                                             {}});
                    }
                    return GST_PAD_PROBE_OK;
                },
                self, nullptr);
        }
        return;
    }
    const QLatin1String name(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)));
    if (name == QLatin1String("oggdemux")) {
        g_autoptr(GstPad) input = gst_element_get_static_pad(element, "sink");
        if (input != nullptr) {
            gst_pad_add_probe(
                input, GST_PAD_PROBE_TYPE_BUFFER,
                [](GstPad*, GstPadProbeInfo* info, gpointer data) {
                    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
                    GstMapInfo map;
                    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                        static_cast<Worker*>(data)->enqueue(
                            {Item::Kind::OggData,
                             QByteArray(reinterpret_cast<const char*>(map.data),
                                        static_cast<qsizetype>(map.size)),
                             {},
                             {},
                             {}});
                        gst_buffer_unmap(buffer, &map);
                    }
                    return GST_PAD_PROBE_OK;
                },
                self, nullptr);
        }
        return;
    }
    if (name != QLatin1String("icydemux")) {
        return;
    }
    // icydemux makes its output pad only once data has arrived, so the probe has to wait for the
    // signal. The tags and the audio pass this same pad, which puts each title in the queue
    // exactly where its audio starts.
    g_signal_connect(
        element, "pad-added",
        reinterpret_cast<GCallback>(+[](GstElement*, GstPad* pad, gpointer user) {
            if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) {
                return;
            }
            gst_pad_add_probe(
                pad,
                static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER |
                                             GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                [](GstPad*, GstPadProbeInfo* info, gpointer data) {
                    auto* worker = static_cast<Worker*>(data);
                    if ((info->type & GST_PAD_PROBE_TYPE_BUFFER) != 0) {
                        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
                        GstMapInfo map;
                        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                            worker->enqueue({Item::Kind::Data,
                                             QByteArray(reinterpret_cast<const char*>(map.data),
                                                        static_cast<qsizetype>(map.size)),
                                             {},
                                             {},
                                             {}});
                            gst_buffer_unmap(buffer, &map);
                        }
                        return GST_PAD_PROBE_OK;
                    }
                    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
                    if (GST_EVENT_TYPE(event) == GST_EVENT_TAG) {
                        GstTagList* tags = nullptr;
                        gst_event_parse_tag(event, &tags);
                        g_autofree gchar* title = nullptr;
                        if (gst_tag_list_get_string(tags, GST_TAG_TITLE, &title)) {
                            QString artist;
                            QString text = QString::fromUtf8(title);
                            g_autofree gchar* artistTag = nullptr;
                            if (gst_tag_list_get_string(tags, GST_TAG_ARTIST, &artistTag)) {
                                artist = QString::fromUtf8(artistTag);
                            }
                            // When the title's own bytes are known they travel with the item, and
                            // the worker reads them in the station's encoding. Otherwise the
                            // demuxer's text is all there is, and it is split into artist and
                            // title here.
                            std::optional<QByteArray> raw = worker->icyTitles.take(text);
                            if (!raw) {
                                readStreamTitles(artist, text);
                            }
                            worker->enqueue(
                                {Item::Kind::Title, raw.value_or(QByteArray()), artist, text, {}});
                        }
                    } else if (GST_EVENT_TYPE(event) == GST_EVENT_EOS) {
                        worker->enqueue({Item::Kind::End, {}, {}, {}, {}});
                    }
                    return GST_PAD_PROBE_OK;
                },
                user, nullptr);
        }),
        self);
}

// The worker's loop. The lock is held only while an item is taken out, so the taps can go on
// queueing during slow file work.
void GstRecorder::Worker::run() {
    for (;;) {
        Item item;
        bool overflow = false;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_queue.empty(); });
            item = std::move(m_queue.front());
            m_queue.pop_front();
            if (isData(item.kind)) {
                m_queuedBytes -= item.bytes.size();
            }
            overflow = std::exchange(m_overflow, false);
        }
        if (overflow) {
            // Bytes were dropped: what was written must not pretend to be whole.
            finishWriter(true);
            // The names stay, as the same title is still playing, but fromStart is false, so
            // finishWriter() will not call this piece complete.
            newPiece(m_piece.artist, m_piece.title, false);
        }
        if (item.kind == Item::Kind::Quit) {
            finishWriter(true);
            return;
        }
        if (item.kind == Item::Kind::Flush) {
            // The count is raised under the mutex the waiting caller tests it with; otherwise the
            // wake-up could fall between its test and its wait.
            const std::lock_guard lock(m_mutex);
            ++m_flushDone;
            m_flushed.notify_all();
            continue;
        }
        handle(item);
    }
}

void GstRecorder::Worker::handle(Item& item) {
    switch (item.kind) {
        case Item::Kind::SourceData:
        case Item::Kind::Data:
        case Item::Kind::OggData:
            onTapData(item.kind, std::move(item.bytes));
            break;
        case Item::Kind::Title:
            // Without bytes the artist and title have already been split by the sender and are
            // used as they are.
            if (!item.bytes.isEmpty()) {
                // The same reading as the window's, from the same bytes.
                item.title = m_titleGuesser.read(m_titleAddress, item.bytes, m_titleEncoding);
                readStreamTitles(item.artist, item.title);
            }
            onTitle(item.artist, item.title);
            break;
        case Item::Kind::TitleEncoding:
            m_titleAddress = std::move(item.title);
            m_titleEncoding = std::move(item.bytes);
            break;
        case Item::Kind::Named:
            readStreamTitles(item.artist, item.title);
            onNamed(item.artist, item.title);
            break;
        case Item::Kind::Connect:
        case Item::Kind::End: {
            // An HLS playlist ends once it is read, and the stream it names
            // plays on through connections of the demuxer's own.
            const bool hls =
                item.kind == Item::Kind::End && m_format.availability == RecordAvailability::Hls;
            // A new connection or a dropped one: the piece playing was cut.
            finishWriter(true);
            // Must come after finishWriter(), which may still open a file and needs the format,
            // its extension and its caps for that.
            clearFormat();
            m_firstTitle = true;
            m_tap = Item::Kind::SourceData;
            newPiece({}, {}, false);
            if (hls) {
                // clearFormat() has just set availability back to None; this restores the answer
                // for a playlist that is still playing.
                setFormat(gst_caps_new_empty_simple("application/x-hls"));
            }
            break;
        }
        case Item::Kind::Start:
            onStart(item.target);
            break;
        case Item::Kind::Stop:
            // What was heard while recording is kept, as far as it goes.
            finishWriter(true);
            m_wantRecording = false;
            break;
        case Item::Kind::Flush:
        case Item::Kind::Quit:
            break;
    }
}

// Lets one tap at a time feed the recording. For Ogg over plain HTTP the source's bytes come
// first; when oggdemux's input delivers, the piece so far is dropped and the stream starts anew
// from there. Bytes of earlier taps are then ignored until the next connection, or every byte
// would be recorded twice.
void GstRecorder::Worker::onTapData(Item::Kind tap, QByteArray bytes) {
    if (tap < m_tap) {
        return;
    }
    if (tap > m_tap) {
        // A tap further on took over; it gives the stream from its start.
        if (m_writer) {
            finishWriter(true);
        }
        // clearFormat() wipes the pending names too. A name the decoder has already told belongs
        // to the stream that starts now, so it is carried across.
        QString artist = std::move(m_pendingArtist);
        QString title = std::move(m_pendingTitle);
        clearFormat();
        m_pendingArtist = std::move(artist);
        m_pendingTitle = std::move(title);
        newPiece({}, {}, false);
        m_tap = tap;
    }
    onData(std::move(bytes));
}

void GstRecorder::Worker::onData(QByteArray bytes) {
    if (!m_formatKnown) {
        // Collects bytes until the type is known. At 8 KiB the type finder is asked for the first
        // time, then again with each further buffer until it answers or 128 KiB are reached; after
        // that the type is settled as unknown and the bytes that follow are ignored.
        m_typeFindBytes += bytes;
        // A playlist is shorter than what the type finder waits for.
        if (classifyAddress({}, false, m_typeFindBytes) == AddressKind::Hls) {
            m_typeFindBytes.clear();
            setFormat(gst_caps_new_empty_simple("application/x-hls"));
            return;
        }
        if (m_typeFindBytes.size() < kTypeFindBytes) {
            return;
        }
        GstTypeFindProbability probability = GST_TYPE_FIND_NONE;
        GstCaps* caps = gst_type_find_helper_for_data(
            nullptr, reinterpret_cast<const guint8*>(m_typeFindBytes.constData()),
            static_cast<gsize>(m_typeFindBytes.size()), &probability);
        if (caps == nullptr && m_typeFindBytes.size() < kTypeFindGiveUp) {
            return;
        }
        // The collected bytes are the beginning of the stream and go on as data. They must be
        // taken out first, because setFormat() empties m_typeFindBytes.
        bytes = std::exchange(m_typeFindBytes, QByteArray());
        setFormat(caps);
    }
    if (m_format.availability != RecordAvailability::Ready) {
        return;
    }
    if (!m_oggPages) {
        onPiece(bytes);
        return;
    }
    // A logical stream begins with its first page: after pages of the one
    // before, it starts the next title.
    for (OggPages::Page& page : m_oggPages->push(bytes)) {
        // Several streams multiplexed together start with their first pages in a row, and only the
        // first of such a row may cut. With B for a first page and d for data, B B d d B d is cut
        // once, before the third B. m_lastPageBegan starts out true, so the very first page does
        // not cut either.
        if (page.beginsStream && !m_lastPageBegan) {
            finishWriter(false);
            newPiece(std::exchange(m_pendingArtist, QString()),
                     std::exchange(m_pendingTitle, QString()), true);
            m_format.extension = QStringLiteral("ogg");
        }
        // A file is named by the codec of its stream; a stream of a codec
        // not known here (beside the audio) leaves the name as it was.
        if (const char* extension = page.beginsStream ? oggExtension(page.bytes) : nullptr) {
            m_format.extension = QString::fromLatin1(extension);
        }
        m_lastPageBegan = page.beginsStream;
        onPiece(page.bytes);
    }
}

// Bytes of the piece now playing, cut where it begins.
void GstRecorder::Worker::onPiece(const QByteArray& bytes) {
    // The limit is checked before the write, so these bytes become the first ones in the emptied
    // look-back. seconds is compared in milliseconds, as elapsed() gives them.
    const bool overLimit = m_piece.bytes + bytes.size() > m_limits.bytes ||
                           m_piece.age.elapsed() > m_limits.seconds * 1000;
    if (overLimit) {
        // The beginning is gone for anyone who switches recording on later;
        // a file already being written has it.
        m_piece.fromStart = false;
        m_piece.bytes = 0;
        m_piece.age.start();
        resetLookback();
    }
    // Written before a file is opened below, so that the replay in openWriterIfDue() includes
    // these bytes. While a writer is open they go to both places, which lets recording be stopped
    // and started again within the same title.
    if (m_lookback.isOpen()) {
        m_lookback.write(bytes);
        lookbackSize = m_lookback.pos();
    }
    m_piece.bytes += bytes.size();
    if (m_writer) {
        if (!m_writer->push(bytes)) {
            fail(m_writer->error());
        }
        return;
    }
    openWriterIfDue(false);
}

// A repeated title changes nothing, since stations send the same one again and again. A new one
// ends the current file and begins a piece that is known from its start.
void GstRecorder::Worker::onTitle(const QString& artist, const QString& title) {
    if (artist == m_piece.artist && title == m_piece.title) {
        return;
    }
    // The first title after a connection names what was already playing, so it must not cut. The
    // piece keeps its bytes and its fromStart of false, and may get its file now that it has a
    // name.
    if (std::exchange(m_firstTitle, false)) {
        m_piece.artist = artist;
        m_piece.title = title;
        openWriterIfDue(false);
        return;
    }
    const QByteArray carried = finishWriter(false);
    newPiece(artist, title, true);
    // The unfinished frame goes in as the new piece's first bytes, ahead of the data still in the
    // queue, so the frame is whole again when the rest arrives.
    if (!carried.isEmpty()) {
        onPiece(carried);
    }
}

// The decoder names a logical stream from its comments. That may come a
// little before its piece begins here (the tapped bytes wait in the queue)
// or after it began.
void GstRecorder::Worker::onNamed(const QString& artist, const QString& title) {
    // Until the format is known it is open whether decoder names count at all; setFormat() uses
    // this one for Ogg and drops it otherwise.
    if (!m_formatKnown) {
        m_pendingArtist = artist;
        m_pendingTitle = title;
        return;
    }
    // ICY streams are named by their metadata, where it sits in the stream.
    if (!m_oggPages || (artist == m_piece.artist && title == m_piece.title)) {
        return;
    }
    // An unnamed piece is taken to be the one meant. If the piece already has another name, the
    // new one waits for the next first page in onData().
    if (m_piece.artist.isEmpty() && m_piece.title.isEmpty()) {
        m_piece.artist = artist;
        m_piece.title = title;
        openWriterIfDue(false);
        return;
    }
    m_pendingArtist = artist;
    m_pendingTitle = title;
}

// Switching on in the middle of a title opens the file at once when the piece has a name and
// bytes, and the look-back supplies what has already played. If the folder cannot be made, fail()
// clears the recording flag that start() had set.
void GstRecorder::Worker::onStart(const RecordingTarget& target) {
    m_target = target;
    if (!QDir().mkpath(target.folder)) {
        fail(QStringLiteral("The folder %1 cannot be created.").arg(target.folder));
        return;
    }
    m_wantRecording = true;
    openWriterIfDue(false);
}

// Only resets the bookkeeping and empties the look-back. finishWriter() has to run first, because
// it names and dates the file from the fields overwritten here.
void GstRecorder::Worker::newPiece(const QString& artist, const QString& title, bool fromStart) {
    m_piece.artist = artist;
    m_piece.title = title;
    m_piece.start = QDateTime::currentDateTime();
    m_piece.fromStart = fromStart;
    m_piece.bytes = 0;
    m_piece.age.start();
    resetLookback();
}

void GstRecorder::Worker::resetLookback() {
    // Opened at the first piece and kept open from then on. If that fails, the next piece tries
    // again.
    if (!m_lookback.isOpen()) {
        QDir().mkpath(QFileInfo(m_lookbackPath).absolutePath());
        m_lookback.setFileName(m_lookbackPath);
        if (!m_lookback.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
            return;
        }
    }
    m_lookback.resize(0);
    m_lookback.seek(0);
    lookbackSize = 0;
}

// Opens the file for the current piece when recording is on, the format can be written and there
// is something to write; otherwise it does nothing, so it may be called whenever one of these may
// have changed. ending says that no more bytes will come.
void GstRecorder::Worker::openWriterIfDue(bool ending) {
    if (m_writer || !m_wantRecording || !m_formatKnown ||
        m_format.availability != RecordAvailability::Ready || m_piece.bytes == 0) {
        return;
    }
    const bool titled = !m_piece.title.isEmpty() || !m_piece.artist.isEmpty();
    // A title may still arrive, so an unnamed piece waits for 256 KiB. At its end there is nothing
    // left to wait for and it gets a file however short it is.
    if (!titled && !ending && m_piece.bytes < kUntitledBytes) {
        return;
    }
    g_autoptr(GstTagList) tags = gst_tag_list_new_empty();
    const auto addText = [&](const char* tag, const QString& text) {
        if (!text.isEmpty()) {
            gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, tag, text.toUtf8().constData(), nullptr);
        }
    };
    addText(GST_TAG_ARTIST, m_piece.artist);
    addText(GST_TAG_TITLE, m_piece.title);
    addText(GST_TAG_ALBUM, m_target.station);
    const QDate day = m_piece.start.date();
    g_autoptr(GstDateTime) date = gst_date_time_new_ymd(day.year(), day.month(), day.day());
    g_autoptr(GDate) plainDate =
        g_date_new_dmy(static_cast<GDateDay>(day.day()), static_cast<GDateMonth>(day.month()),
                       static_cast<GDateYear>(day.year()));
    gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, GST_TAG_DATE_TIME, date, GST_TAG_DATE, plainDate,
                     nullptr);

    RecordingPiece named{m_target.station, m_piece.artist,     m_piece.title,
                         m_piece.start,    m_format.extension, false};
    m_partPath = QDir(m_target.folder).filePath(recordingFileName(named) + kPartSuffix);
    // Another piece with the same name may still have its unfinished file here. Counting from 2
    // finds a free name, and no earlier file is overwritten.
    for (int copy = 2; QFile::exists(m_partPath); ++copy) {
        m_partPath = QDir(m_target.folder).filePath(recordingFileName(named, copy) + kPartSuffix);
    }
    QString error;
    m_writer = PieceWriter::open(m_format, m_partPath, tags, &error);
    if (!m_writer) {
        QFile::remove(m_partPath);
        fail(error);
        return;
    }
    // Taken now, since the look-back about to be copied holds the whole piece only if fromStart is
    // true at this moment.
    m_pieceFromStartOfFile = m_piece.fromStart;
    // The piece so far, from the look-back file.
    m_lookback.flush();
    // The look-back is only ever appended to, so its position is also its length. It is copied in
    // chunks of at most 64 KiB to keep memory use small for a long piece.
    const qint64 end = m_lookback.pos();
    m_lookback.seek(0);
    while (m_lookback.pos() < end) {
        const QByteArray chunk =
            m_lookback.read(std::min<qint64>(64 * 1024, end - m_lookback.pos()));
        if (chunk.isEmpty() || !m_writer->push(chunk)) {
            // Back to the end before giving up: the next write must append and not overwrite the
            // middle, as the look-back goes on without the recording.
            m_lookback.seek(end);
            fail(m_writer->error().isEmpty() ? m_lookback.errorString() : m_writer->error());
            return;
        }
    }
    m_lookback.seek(end);
}

// Ends the piece's file and gives it its final name. It neither starts the next piece nor switches
// recording off, unless writing failed; callers follow up with newPiece() or clear m_wantRecording
// themselves.
QByteArray GstRecorder::Worker::finishWriter(bool cutShort) {
    // A piece that had no file yet, such as a short one without a title, gets its chance here from
    // the look-back.
    if (!m_writer && m_wantRecording) {
        openWriterIfDue(true);
    }
    if (!m_writer) {
        return {};
    }
    // Moved out of the member, so that fail() below finds no writer and does not finish and rename
    // the same file a second time.
    const std::unique_ptr<PieceWriter> writer = std::move(m_writer);
    const bool written = writer->finish();
    // Whole means all three: no write error, an end that was reached and a beginning that was
    // there. A file opened in a piece joined halfway stays marked as cut even when the next title
    // ends it properly.
    const bool complete = written && !cutShort && m_pieceFromStartOfFile;
    // A piece whose writes all failed is no recording, whatever it was named.
    if (writer->seconds() < m_target.minimumSeconds || QFileInfo(m_partPath).size() == 0) {
        QFile::remove(m_partPath);
    } else {
        const RecordingPiece named{m_target.station, m_piece.artist,     m_piece.title,
                                   m_piece.start,    m_format.extension, !complete};
        const QDir folder(m_target.folder);
        // The name is chosen only now because it depends on whether the piece is complete, and is
        // checked against the files already in the folder.
        const QString name = uniqueRecordingFileName(
            named, [&](const QString& candidate) { return folder.exists(candidate); });
        QFile::rename(m_partPath, folder.filePath(name));
    }
    if (!written) {
        fail(writer->error());
        return {};
    }
    // Ogg is cut on pages, which never leave a part behind.
    return m_oggPages ? QByteArray() : writer->unparsedTail();
}

// Switches recording off and leaves the reason for takeFailure(). What an open writer has got onto
// the disk is kept, without asking for the minimum length finishWriter() wants; only an empty file
// is removed.
void GstRecorder::Worker::fail(QString reason) {
    if (m_writer) {
        // Keep what was written under its name, marked as cut short.
        std::unique_ptr<PieceWriter> writer = std::move(m_writer);
        writer->finish();
        const RecordingPiece named{m_target.station, m_piece.artist,     m_piece.title,
                                   m_piece.start,    m_format.extension, true};
        const QDir folder(m_target.folder);
        if (QFileInfo(m_partPath).size() > 0) {
            QFile::rename(m_partPath,
                          folder.filePath(uniqueRecordingFileName(
                              named, [&](const QString& c) { return folder.exists(c); })));
        } else {
            QFile::remove(m_partPath);
        }
    }
    m_wantRecording = false;
    recording = false;
    // Locked only here, after the file work, so that the taps are not held up while the writer
    // finishes.
    const std::lock_guard lock(m_mutex);
    m_failure = QStringLiteral("Recording stopped: %1").arg(reason);
}

void GstRecorder::Worker::setFormat(GstCaps* caps) {
    // clearFormat() empties the pending names, so they are saved first. They are used only for
    // Ogg, where the decoder may have read the comments while the type was still being looked for.
    const QString pendingArtist = std::exchange(m_pendingArtist, QString());
    const QString pendingTitle = std::exchange(m_pendingTitle, QString());
    clearFormat();
    m_format = formatOf(caps);
    m_format.caps = caps;
    m_formatKnown = true;
    // Tested before any page was read, so "ogg" still stands for every Ogg stream here; onData()
    // may later change the extension to suit the codec.
    if (m_format.extension == QLatin1String("ogg")) {
        // The type finder says audio/ogg; the parser takes application/ogg.
        gst_caps_unref(m_format.caps);
        m_format.caps = gst_caps_new_empty_simple("application/ogg");
        m_oggPages = std::make_unique<OggPages>();
        // Counts as if a first page had just passed, so the stream's own first page continues this
        // piece and does not cut it.
        m_lastPageBegan = true;
        if (!pendingArtist.isEmpty() || !pendingTitle.isEmpty()) {
            m_piece.artist = pendingArtist;
            m_piece.title = pendingTitle;
        }
    }
    availability = static_cast<int>(m_format.availability);
}

// Forgets all that depends on the stream's type and releases the caps. An open writer must be
// finished before this, and pending names the caller still needs must be taken out.
void GstRecorder::Worker::clearFormat() {
    if (m_format.caps != nullptr) {
        gst_caps_unref(m_format.caps);
    }
    m_format = {};
    m_formatKnown = false;
    m_oggPages.reset();
    m_pendingArtist.clear();
    m_pendingTitle.clear();
    m_typeFindBytes.clear();
    availability = static_cast<int>(RecordAvailability::None);
}

GstRecorder::GstRecorder(QString lookbackPath, LookbackLimits limits)
    : m_worker(std::make_unique<Worker>(std::move(lookbackPath), limits)) {}

GstRecorder::~GstRecorder() = default;

// Connects the taps with the worker's plain address as their data. The worker therefore has to
// outlive the playbin's signals and probes.
void GstRecorder::attach(GstElement* playbin) {
    g_signal_connect(playbin, "source-setup", reinterpret_cast<GCallback>(&Worker::onSourceSetup),
                     m_worker.get());
    g_signal_connect(playbin, "deep-element-added",
                     reinterpret_cast<GCallback>(&Worker::onDeepElementAdded), m_worker.get());
}

RecordAvailability GstRecorder::availability() const {
    return static_cast<RecordAvailability>(m_worker->availability.load());
}

// The flag turns true before the worker has seen the request, so that isRecording() answers at
// once. If the worker then cannot record, fail() sets it back and takeFailure() tells why.
void GstRecorder::start(const RecordingTarget& target) {
    m_worker->recording = true;
    m_worker->enqueue({Worker::Item::Kind::Start, {}, {}, {}, target});
}

void GstRecorder::stop() {
    m_worker->recording = false;
    m_worker->enqueue({Worker::Item::Kind::Stop, {}, {}, {}, {}});
}

bool GstRecorder::isRecording() const {
    return m_worker->recording;
}

QString GstRecorder::takeFailure() {
    return m_worker->takeFailure();
}

void GstRecorder::connected() {
    m_worker->enqueue({Worker::Item::Kind::Connect, {}, {}, {}, {}});
}

// The way in for bytes that do not come through a tapped pipeline. They count as Data, so they
// must be free of ICY metadata, and they take over from the source's tap.
void GstRecorder::received(QByteArray bytes) {
    m_worker->enqueue({Worker::Item::Kind::Data, std::move(bytes), {}, {}, {}});
}

// raw may be empty; artist and title are then used as given. Otherwise the worker reads both anew
// from raw. It has to be called between the received() calls where the title changes, since its
// place in the queue is where the piece is cut.
void GstRecorder::titleChanged(const QString& artist, const QString& title, QByteArray raw) {
    m_worker->enqueue({Worker::Item::Kind::Title, std::move(raw), artist, title, {}});
}

// Goes through the queue like the titles, so it holds for those queued after it and not for ones
// already waiting.
void GstRecorder::setTitleEncoding(const QString& address, const QByteArray& kept) {
    m_worker->enqueue({Worker::Item::Kind::TitleEncoding, kept, {}, address, {}});
}

void GstRecorder::named(const QString& artist, const QString& title) {
    m_worker->enqueue({Worker::Item::Kind::Named, {}, artist, title, {}});
}

void GstRecorder::ended() {
    m_worker->enqueue({Worker::Item::Kind::End, {}, {}, {}, {}});
}

void GstRecorder::flush() {
    m_worker->flush();
}

std::int64_t GstRecorder::lookbackSize() const {
    return m_worker->lookbackSize;
}

// A cache directory that is empty or relative is passed over, as the XDG rules ask. With home
// /home/u that gives /home/u/.cache/orvanta/lookback. Nothing is created here; resetLookback()
// makes the folder.
QString defaultLookbackPath(const QString& xdgCacheHome, const QString& home) {
    const QString base = QDir::isAbsolutePath(xdgCacheHome)
                             ? xdgCacheHome
                             : QDir(home).filePath(QStringLiteral(".cache"));
    return QDir(base).filePath(QStringLiteral("orvanta/lookback"));
}
