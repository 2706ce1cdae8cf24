#include "playback/GstPlayer.h"

#include "playback/ConnectionProbe.h"
#include "playback/UserAgent.h"

#include "playback/ErrorText.h"
#include "playback/GstRecorder.h"

#include <QCoreApplication>
#include <QFile>
#include <QUrl>

#include <gst/gst.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

// playbin's flags type is private to the plugin; these are its documented bits.
constexpr guint kPlayFlagVideo = 1u << 0;
constexpr guint kPlayFlagText = 1u << 2;
// Longer than the gap between two buffers at the sink, shorter than the
// display's hold before it shows a stop.
constexpr std::chrono::milliseconds kSinkDryLimit{500};

QString tr(const char* text) {
    return QCoreApplication::translate("GstPlayer", text);
}

// What the stream had sent when the item was taken; the poller fetches a new
// item at every tick.
class TagSnapshot final : public MediaItem {
public:
    explicit TagSnapshot(StreamTags tags) : m_tags(std::move(tags)) {}

    QString getItemInfo(const QString& attribute) const override {
        return m_tags.attribute(attribute);
    }

private:
    StreamTags m_tags;
};

bool tagText(const GstTagList* tags, const char* tag, QString* text) {
    g_autofree gchar* value = nullptr;
    if (!gst_tag_list_get_string(tags, tag, &value)) {
        return false;
    }
    *text = QString::fromUtf8(value);
    return true;
}

bool hasElement(const char* name) {
    GstElementFactory* factory = gst_element_factory_find(name);
    if (factory == nullptr) {
        return false;
    }
    gst_object_unref(factory);
    return true;
}

GstElementHandle makeElement(const char* factory) {
    GstElementHandle element(gst_element_factory_make(factory, nullptr));
    if (element) {
        gst_object_ref_sink(element.get());
    }
    return element;
}

// The sink description describes, or null for autoaudiosink; sets *error
// when the one asked for cannot be had.
GstElementHandle makeAudioSink(const QByteArray& description, QString* error) {
    if (description.isEmpty()) {
        if (!hasElement("autoaudiosink")) {
            *error =
                tr("The GStreamer element \"autoaudiosink\" is missing "
                   "(package gstreamer1.0-plugins-good).");
        }
        return {};
    }
    g_autoptr(GError) parseError = nullptr;
    GstElementHandle sink(
        gst_parse_bin_from_description(description.constData(), TRUE, &parseError));
    if (!sink || parseError) {
        *error = tr("The audio output \"%1\" could not be built: %2")
                     .arg(QString::fromLocal8Bit(description),
                          parseError ? QString::fromUtf8(parseError->message) : QString());
        return {};
    }
    gst_object_ref_sink(sink.get());
    return sink;
}

// Opening a pipe or a device blocks until its other end shows up, and
// playbin opens its source inside the state change, on the caller's thread.
// So a local address is handed to playbin only when it names a regular file
// (or nothing, which fails at once).
bool opensWithoutWaiting(const QByteArray& uri) {
    const QUrl url = QUrl::fromEncoded(uri);
    if (!url.isLocalFile()) {
        return true;
    }
    struct stat status {};
    if (::stat(QFile::encodeName(url.toLocalFile()).constData(), &status) != 0) {
        return true;
    }
    return S_ISREG(status.st_mode) || S_ISDIR(status.st_mode);
}

constexpr auto kDataProbe =
    static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST);

GstPadProbeReturn countBuffer(GstPad*, GstPadProbeInfo*, gpointer counter) {
    static_cast<std::atomic<std::uint64_t>*>(counter)->fetch_add(1, std::memory_order_relaxed);
    return GST_PAD_PROBE_OK;
}

}  // namespace

GstPlayer::GstPlayer(GstElementHandle audioSink, GstRecorder* recorder, ConnectionProbe* probe)
    : m_audioSink(std::move(audioSink)), m_recorder(recorder), m_connectionProbe(probe) {}

GstPlayer::~GstPlayer() {
    endProbe();
    if (m_playbin) {
        gst_element_set_state(m_playbin.get(), GST_STATE_NULL);
    }
    // The writer's handoffs reach m_link until the bin is gone.
    m_playbin.reset();
    if (m_outputBin) {
        gst_element_set_state(m_outputBin.get(), GST_STATE_NULL);
    }
    m_outputBin.reset();
}

bool GstPlayer::buildPipeline() {
    if (m_playbin) {
        return true;
    }
    GstElementHandle playbin = makeElement("playbin");
    if (!m_audioSink) {
        m_audioSink = makeElement("autoaudiosink");
    }
    GstElementHandle bin = makeElement("bin");
    if (!playbin || !m_audioSink || !bin) {
        return false;
    }
    GstPad* ghost = gst_ghost_pad_new_no_target("sink", GST_PAD_SINK);
    gst_element_add_pad(bin.get(), ghost);
    m_outputPad = ghost;
    m_outputBin = std::move(bin);
    swapChain(m_remoteChain);
    // The counters outlive the probes: the destructor stops the pipeline first.
    gst_pad_add_probe(m_outputPad, kDataProbe, countBuffer, &m_flow.toSink, nullptr);
    g_signal_connect(playbin.get(), "source-setup", reinterpret_cast<GCallback>(&onSourceSetup),
                     this);
    guint flags = 0;
    g_object_get(playbin.get(), "flags", &flags, nullptr);
    g_object_set(playbin.get(), "flags", flags & ~(kPlayFlagVideo | kPlayFlagText), "audio-sink",
                 m_outputBin.get(), "volume", m_volume, nullptr);
    m_bus.reset(gst_element_get_bus(playbin.get()));
    if (m_recorder) {
        m_recorder->attach(playbin.get());
    }
    m_playbin = std::move(playbin);
    return true;
}

void GstPlayer::useOutput(const OutputTarget& target) {
    m_target = target;
    if (target.kind == OutputKind::Local) {
        m_link.close();
        m_outputStatus = Status::Local;
        installChain(false);
        return;
    }
    m_link.start(target.host, target.port,
                 std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now().time_since_epoch()));
    m_outputStatus = Status::Connecting;
    advanceOutput();
}

void GstPlayer::advanceOutput() {
    if (m_outputStatus != Status::Connecting && m_outputStatus != Status::Remote) {
        return;
    }
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    switch (m_link.advance(now)) {
        case SnapcastLink::State::Connected:
            if (m_outputStatus == Status::Connecting) {
                m_outputStatus = Status::Remote;
                {
                    const std::lock_guard lock(m_chainMutex);
                    m_chainFormat = m_target.format;
                }
                installChain(true);
            }
            break;
        case SnapcastLink::State::Failed:
            std::fprintf(stderr, "orvanta: output: %s:%d: %s\n", qUtf8Printable(m_target.host),
                         m_target.port, qUtf8Printable(m_link.failure()));
            m_link.close();
            m_outputStatus = Status::Lost;
            break;
        case SnapcastLink::State::Connecting:
        case SnapcastLink::State::Idle:
            break;
    }
}

void GstPlayer::installChain(bool remote) {
    m_remoteChain = remote;
    if (!m_outputBin) {
        return;  // built with the pipeline
    }
    struct Swap {
        GstPlayer* player;
        bool remote;
        std::atomic<bool> done{false};
    };
    // The swap waits until no buffer is on its way through the bin; on an
    // idle pad it runs here and now. The new chain's link sends the sticky
    // events through the pad, which calls the probe again inside the swap.
    gst_pad_add_probe(
        m_outputPad, GST_PAD_PROBE_TYPE_IDLE,
        [](GstPad*, GstPadProbeInfo*, gpointer data) {
            auto* swap = static_cast<Swap*>(data);
            if (!swap->done.exchange(true)) {
                swap->player->swapChain(swap->remote);
            }
            return GST_PAD_PROBE_REMOVE;
        },
        new Swap{this, remote}, [](gpointer data) { delete static_cast<Swap*>(data); });
}

void GstPlayer::swapChain(bool remote) {
    const std::lock_guard lock(m_chainMutex);
    GstBin* bin = GST_BIN(m_outputBin.get());
    gst_ghost_pad_set_target(GST_GHOST_PAD(m_outputPad), nullptr);
    for (GstElement* element : m_chain) {
        gst_element_set_state(element, GST_STATE_NULL);
        gst_bin_remove(bin, element);
    }
    m_chain.clear();
    m_chain.push_back(gst_element_factory_make("audioconvert", nullptr));
    m_chain.push_back(gst_element_factory_make("audioresample", nullptr));
    if (remote) {
        GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
        GstCaps* caps = gst_caps_new_simple(
            "audio/x-raw", "format", G_TYPE_STRING, m_chainFormat.bits == 32 ? "S32LE" : "S16LE",
            "rate", G_TYPE_INT, m_chainFormat.rate, "channels", G_TYPE_INT, m_chainFormat.channels,
            "layout", G_TYPE_STRING, "interleaved", nullptr);
        g_object_set(filter, "caps", caps, nullptr);
        gst_caps_unref(caps);
        GstElement* writer = gst_element_factory_make("fakesink", nullptr);
        // Synchronised, so the server gets the stream in its own time and
        // not the seconds the queues hold in one burst.
        g_object_set(writer, "sync", TRUE, "async", FALSE, "signal-handoffs", TRUE, nullptr);
        g_signal_connect(writer, "handoff",
                         reinterpret_cast<GCallback>(
                             +[](GstElement*, GstBuffer* buffer, GstPad*, gpointer link) {
                                 GstMapInfo map;
                                 if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                                     static_cast<SnapcastLink*>(link)->write(map.data, map.size);
                                     gst_buffer_unmap(buffer, &map);
                                 }
                             }),
                         &m_link);
        m_chain.push_back(filter);
        m_chain.push_back(writer);
    } else {
        m_chain.push_back(m_audioSink.get());
        gst_object_ref(m_audioSink.get());
    }
    for (GstElement* element : m_chain) {
        gst_bin_add(bin, element);
    }
    for (std::size_t i = 1; i < m_chain.size(); ++i) {
        gst_element_link(m_chain[i - 1], m_chain[i]);
    }
    g_autoptr(GstPad) first = gst_element_get_static_pad(m_chain.front(), "sink");
    gst_ghost_pad_set_target(GST_GHOST_PAD(m_outputPad), first);
    for (auto element = m_chain.rbegin(); element != m_chain.rend(); ++element) {
        gst_element_sync_state_with_parent(*element);
    }
}

void GstPlayer::setUrl(const QString& url) {
    endProbe();
    buildPipeline();
    settle(GST_STATE_READY);
    m_uri = url.toUtf8();
    m_loaded = true;
    m_phase = Phase::Loaded;
    m_buffering = false;
    m_tags = {};
}

void GstPlayer::play() {
    if (!m_loaded) {
        throw PlayerError(tr("No stream is loaded."));
    }
    if (!buildPipeline()) {
        throw PlayerError(tr("The player could not be built."));
    }
    drainBus();
    if (isRunning()) {
        return;
    }
    endProbe();
    settle(GST_STATE_READY);
    if (!opensWithoutWaiting(m_uri)) {
        m_tags = {};
        m_phase = Phase::Failed;
        m_buffering = false;
        const QString why =
            tr("Not a regular file; it is not opened, so that nothing waits for its writer.");
        fail(why, why);
        return;
    }
    // Set again at every start: after a failed start playbin keeps failing
    // on the same URI until it is given anew.
    g_object_set(m_playbin.get(), "uri", m_uri.constData(), nullptr);
    m_tags = {};
    m_rawTitles.clear();
    m_phase = Phase::Connecting;
    m_buffering = false;
    m_queueLow = false;
    m_flow.sourceWatched = false;
    m_flow.sourceEnded = false;
    m_missingFormat.clear();
    // Preroll in PAUSED first; advance() moves on to PLAYING. Changing the
    // target while playbin still prerolls can leave it stuck in PAUSED.
    const GstStateChangeReturn result = gst_element_set_state(m_playbin.get(), GST_STATE_PAUSED);
    m_live = result == GST_STATE_CHANGE_NO_PREROLL;
    if (result != GST_STATE_CHANGE_FAILURE) {
        advance();
        return;
    }
    // A stream that cannot be opened posts its error and shows as state 10,
    // the same whether it fails here (a file) or a moment later (a server).
    drainBus();
    if (m_phase != Phase::Failed) {
        settle(GST_STATE_READY);
        m_phase = Phase::Failed;
        throw PlayerError(tr("The player refused to start playing."));
    }
}

void GstPlayer::stop() {
    endProbe();
    if (!settle(GST_STATE_READY)) {
        throw PlayerError(tr("The player refused to stop."));
    }
    m_phase = Phase::Stopped;
    m_buffering = false;
}

void GstPlayer::close() {
    endProbe();
    if (!settle(GST_STATE_NULL)) {
        throw PlayerError(tr("The player refused to close the stream."));
    }
    m_loaded = false;
    m_phase = Phase::Stopped;
    m_buffering = false;
    m_tags = {};
    m_lastError.clear();
    m_lastReason.clear();
}

void GstPlayer::refresh() {
    // The end was there for every reader of the last tick.
    if (m_phase == Phase::Ended) {
        m_phase = Phase::Stopped;
    }
    drainBus();
    takeUntaggedTitles();
    takeProbe();
    checkSinkDry();
    advanceOutput();
    const std::uint64_t fromSource = m_flow.fromSource.load(std::memory_order_relaxed);
    const std::uint64_t toSink = m_flow.toSink.load(std::memory_order_relaxed);
    const bool moved = m_flow.sourceWatched && !m_flow.sourceEnded ? fromSource != m_sourceSeen
                                                                   : toSink != m_sinkSeen;
    m_dataFlowed = moved && m_phase != Phase::Buffering;
    m_sourceSeen = fromSource;
    m_sinkSeen = toSink;
}

void GstPlayer::onSourceSetup(GstElement*, GstElement* source, void* player) {
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(source), "user-agent") != nullptr) {
        g_object_set(source, "user-agent", kUserAgent, nullptr);
    }
    Flow& flow = static_cast<GstPlayer*>(player)->m_flow;
    g_autoptr(GstPad) pad = gst_element_get_static_pad(source, "src");
    if (pad == nullptr) {
        return;  // the sink's buffers tell instead
    }
    gst_pad_add_probe(pad, kDataProbe, countBuffer, &flow.fromSource, nullptr);
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
        [](GstPad*, GstPadProbeInfo* info, gpointer ended) {
            if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS) {
                static_cast<std::atomic<bool>*>(ended)->store(true);
            }
            return GST_PAD_PROBE_OK;
        },
        &flow.sourceEnded, nullptr);
    flow.sourceWatched = true;
    static_cast<GstPlayer*>(player)->m_rawTitles.watch(pad);
}

int GstPlayer::playState() {
    switch (m_phase) {
        case Phase::Empty:
            return wmppsUndefined;
        case Phase::Stopped:
            return wmppsStopped;
        case Phase::Loaded:
        case Phase::Failed:
            return wmppsReady;
        case Phase::Connecting:
        case Phase::Probing:
            return wmppsTransitioning;
        case Phase::Buffering:
            return wmppsBuffering;
        case Phase::Playing:
            return wmppsPlaying;
        case Phase::Ended:
            return wmppsMediaEnded;
    }
    return wmppsUndefined;
}

bool GstPlayer::isOnline() {
    return m_phase == Phase::Buffering || m_phase == Phase::Playing;
}

std::unique_ptr<MediaItem> GstPlayer::currentMedia() {
    if (!m_loaded) {
        return nullptr;
    }
    return std::make_unique<TagSnapshot>(m_tags);
}

void GstPlayer::setVolume(int volume) {
    // A cubic curve: equal steps of the slider sound like equal steps.
    m_volume = std::pow(std::clamp(volume, 0, 100) / 100.0, 3);
    if (m_playbin) {
        g_object_set(m_playbin.get(), "volume", m_volume, nullptr);
    }
}

double GstPlayer::outputVolume() const {
    if (!m_playbin) {
        return m_volume;
    }
    double linear = 0.0;
    g_object_get(m_playbin.get(), "volume", &linear, nullptr);
    return linear;
}

bool GstPlayer::isRunning() const {
    return m_phase == Phase::Connecting || m_phase == Phase::Buffering || m_phase == Phase::Playing;
}

void GstPlayer::drainBus() {
    if (!m_bus) {
        return;
    }
    while (GstMessageHandle message{gst_bus_pop(m_bus.get())}) {
        handleMessage(message.get());
    }
}

void GstPlayer::handleMessage(GstMessage* message) {
    switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ERROR:
            onError(message);
            break;
        case GST_MESSAGE_EOS:
            if (isRunning()) {
                settle(GST_STATE_READY);
                m_phase = Phase::Ended;
                m_buffering = false;
            }
            break;
        case GST_MESSAGE_BUFFERING:
            onBuffering(message);
            break;
        case GST_MESSAGE_STATE_CHANGED: {
            if (GST_MESSAGE_SRC(message) != GST_OBJECT_CAST(m_playbin.get())) {
                break;
            }
            GstState newState = GST_STATE_VOID_PENDING;
            gst_message_parse_state_changed(message, nullptr, &newState, nullptr);
            if (newState == GST_STATE_PLAYING && !m_buffering &&
                (m_phase == Phase::Connecting || m_phase == Phase::Buffering)) {
                m_phase = Phase::Playing;
            }
            break;
        }
        case GST_MESSAGE_ASYNC_DONE:
            advance();
            break;
        case GST_MESSAGE_CLOCK_LOST:
            if (isRunning()) {
                gst_element_set_state(m_playbin.get(), GST_STATE_PAUSED);
                advance();
            }
            break;
        case GST_MESSAGE_TAG:
            onTags(message);
            break;
        case GST_MESSAGE_ELEMENT:
            onElement(message);
            break;
        default:
            break;
    }
}

namespace {

using MediaKind = TechnicalFailure::MediaKind;

MediaKind mediaKind(const GError* error) {
    if (error == nullptr) {
        return MediaKind::Other;
    }
    if (error->domain == GST_CORE_ERROR) {
        return error->code == GST_CORE_ERROR_MISSING_PLUGIN ? MediaKind::MissingPlugin
                                                            : MediaKind::Other;
    }
    if (error->domain == GST_RESOURCE_ERROR) {
        switch (error->code) {
            case GST_RESOURCE_ERROR_NOT_FOUND:
                return MediaKind::NotFound;
            case GST_RESOURCE_ERROR_NOT_AUTHORIZED:
                return MediaKind::NotAuthorized;
            case GST_RESOURCE_ERROR_OPEN_READ:
            case GST_RESOURCE_ERROR_OPEN_READ_WRITE:
            case GST_RESOURCE_ERROR_BUSY:
                return MediaKind::OpenFailed;
            case GST_RESOURCE_ERROR_READ:
                return MediaKind::ReadFailed;
            default:
                return MediaKind::Other;
        }
    }
    if (error->domain == GST_STREAM_ERROR) {
        switch (error->code) {
            case GST_STREAM_ERROR_CODEC_NOT_FOUND:
                return MediaKind::MissingPlugin;
            case GST_STREAM_ERROR_TYPE_NOT_FOUND:
            case GST_STREAM_ERROR_WRONG_TYPE:
                return MediaKind::UnknownFormat;
            case GST_STREAM_ERROR_DECODE:
            case GST_STREAM_ERROR_DEMUX:
            case GST_STREAM_ERROR_FORMAT:
                return MediaKind::DecodeFailed;
            case GST_STREAM_ERROR_FAILED:
                return MediaKind::DataStream;
            default:
                return MediaKind::Other;
        }
    }
    return MediaKind::Other;
}

}  // namespace

void GstPlayer::onError(GstMessage* message) {
    g_autoptr(GError) error = nullptr;
    g_autofree gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    QString reason = error ? QString::fromUtf8(error->message) : tr("Unknown error.");
    TechnicalFailure failure;
    failure.origin = TechnicalFailure::Origin::Media;
    failure.address = QString::fromUtf8(m_uri);
    failure.text = reason;
    failure.mediaKind = mediaKind(error);
    failure.format = m_missingFormat;
    if (debug != nullptr && *debug != '\0') {
        failure.detail = QString::fromUtf8(debug);
        reason += QLatin1Char('\n') + failure.detail;
    }
    const bool unexplained = (failure.mediaKind == MediaKind::DataStream ||
                              failure.mediaKind == MediaKind::OpenFailed) &&
                             m_flow.fromSource.load() == 0;
    fail(failureInWords(failure), reason);
    // Down to NULL, not READY: from READY, the next start at times first
    // re-opened the failed address, and its error then failed the new one.
    settle(GST_STATE_NULL);
    m_phase = unexplained && startProbe(failure.address) ? Phase::Probing : Phase::Failed;
    m_buffering = false;
}

bool GstPlayer::startProbe(const QString& address) {
    const QString scheme = QUrl(address).scheme().toLower();
    if (m_connectionProbe == nullptr ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return false;
    }
    m_probe = std::make_unique<Probe>();
    m_probe->thread = std::thread([probe = m_probe.get(), connection = m_connectionProbe, address] {
        probe->words = connection->whyUnreachable(address, probe->cancelled);
        probe->done = true;
    });
    return true;
}

void GstPlayer::takeProbe() {
    if (!m_probe || !m_probe->done) {
        return;
    }
    if (m_probe->thread.joinable()) {
        m_probe->thread.join();
    }
    if (!m_probe->words.isEmpty()) {
        m_lastReason = m_probe->words;
        std::fprintf(stderr, "orvanta: player: %s: %s\n",
                     qUtf8Printable(addressWithoutSecrets(QString::fromUtf8(m_uri))),
                     qUtf8Printable(m_lastReason));
    }
    m_probe.reset();
    if (m_phase == Phase::Probing) {
        m_phase = Phase::Failed;
    }
}

void GstPlayer::endProbe() {
    if (!m_probe) {
        return;
    }
    m_probe->cancelled = true;
    m_probe->thread.join();
    // Whatever it found belongs to a run that is over.
    m_probe->words.clear();
    m_probe->done = true;
    takeProbe();
}

void GstPlayer::onElement(GstMessage* message) {
    const GstStructure* structure = gst_message_get_structure(message);
    if (structure == nullptr || !gst_structure_has_name(structure, "missing-plugin")) {
        return;
    }
    const GValue* detail = gst_structure_get_value(structure, "detail");
    if (detail == nullptr || !GST_VALUE_HOLDS_CAPS(detail)) {
        return;
    }
    const GstCaps* caps = gst_value_get_caps(detail);
    if (caps != nullptr && gst_caps_get_size(caps) > 0) {
        m_missingFormat =
            QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps, 0)));
    }
}

void GstPlayer::fail(const QString& words, const QString& reason) {
    m_lastError = withoutSecrets(QString::fromUtf8(m_uri) + QStringLiteral(": ") + reason);
    m_lastReason = words;
    std::fprintf(stderr, "orvanta: player: %s\n", qUtf8Printable(m_lastError));
}

void GstPlayer::onBuffering(GstMessage* message) {
    if (m_live || !isRunning()) {
        return;
    }
    gint percent = 100;
    gst_message_parse_buffering(message, &percent);
    if (percent < 100 && m_phase == Phase::Playing) {
        if (!m_queueLow) {
            m_queueLow = true;
            m_sinkFedAt = std::chrono::steady_clock::now();
        }
        return;
    }
    m_queueLow = false;
    m_buffering = percent < 100;
    if (m_buffering) {
        m_phase = Phase::Buffering;
    }
    advance();
}

void GstPlayer::checkSinkDry() {
    if (!m_queueLow || m_phase != Phase::Playing) {
        m_queueLow = false;
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (m_flow.toSink.load(std::memory_order_relaxed) != m_sinkSeen) {
        m_sinkFedAt = now;
        return;
    }
    if (now - m_sinkFedAt >= kSinkDryLimit) {
        m_queueLow = false;
        m_buffering = true;
        m_phase = Phase::Buffering;
        advance();
    }
}

void GstPlayer::advance() {
    if (!isRunning()) {
        return;
    }
    GstState current = GST_STATE_VOID_PENDING;
    if (gst_element_get_state(m_playbin.get(), &current, nullptr, 0) == GST_STATE_CHANGE_ASYNC) {
        return;  // the ASYNC_DONE that ends it calls again
    }
    const GstState wanted = m_buffering ? GST_STATE_PAUSED : GST_STATE_PLAYING;
    if (current != wanted) {
        gst_element_set_state(m_playbin.get(), wanted);
    }
}

void GstPlayer::onTags(GstMessage* message) {
    GstTagList* parsed = nullptr;
    gst_message_parse_tag(message, &parsed);
    const GstTagListHandle tags(parsed);
    QString title;
    if (tagText(tags.get(), GST_TAG_TITLE, &title)) {
        // A title without an artist belongs to a stream that sends both in
        // the title; the previous song's artist must not stay beside it.
        m_tags.title = titleFor(title);
        if (!tagText(tags.get(), GST_TAG_ARTIST, &m_tags.artist)) {
            m_tags.artist.clear();
        }
    } else {
        tagText(tags.get(), GST_TAG_ARTIST, &m_tags.artist);
    }
}

QString GstPlayer::titleFor(const QString& tagText) {
    const std::optional<QByteArray> raw = m_rawTitles.take(tagText);
    if (!raw || m_titleDecoder == nullptr) {
        return tagText;
    }
    return m_titleDecoder->decodeTitle(*raw);
}

void GstPlayer::takeUntaggedTitles() {
    if (const std::optional<QByteArray> raw = m_rawTitles.takeUntagged()) {
        m_tags.title = m_titleDecoder != nullptr ? m_titleDecoder->decodeTitle(*raw)
                                                 : QString::fromLatin1(*raw).trimmed();
        m_tags.artist.clear();
    }
}

bool GstPlayer::settle(int gstState) {
    if (!m_playbin) {
        return true;
    }
    const GstStateChangeReturn result =
        gst_element_set_state(m_playbin.get(), static_cast<GstState>(gstState));
    gst_bus_set_flushing(m_bus.get(), TRUE);
    gst_bus_set_flushing(m_bus.get(), FALSE);
    return result != GST_STATE_CHANGE_FAILURE;
}

std::unique_ptr<MediaPlayer> createGstPlayer(const QByteArray& audioSink, QString* error,
                                             GstRecorder* recorder, ConnectionProbe* probe) {
    QString reason;
    if (!error) {
        error = &reason;
    }
    if (!initGStreamer(*error)) {
        return nullptr;
    }
    if (!hasElement("playbin")) {
        *error =
            tr("The GStreamer element \"playbin\" is missing "
               "(package gstreamer1.0-plugins-base).");
        return nullptr;
    }
    error->clear();
    GstElementHandle sink = makeAudioSink(audioSink, error);
    if (!error->isEmpty()) {
        return nullptr;
    }
    return std::make_unique<GstPlayer>(std::move(sink), recorder, probe);
}
