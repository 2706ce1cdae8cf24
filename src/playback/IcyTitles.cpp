/*
 * Watches the bytes leaving a GStreamer pad and remembers the last few titles, so that a caller
 * who has only the decoded tag can get the original bytes back. The pad probe feeds an
 * IcyMetadataReader and queues what it finds; take() and takeUntagged() decode the queued bytes
 * again with icyTagText() to find the right one. The mutex guards only the queue, as the reader is
 * used by the probe alone. Caps must arrive before the buffers, since they create the reader.
 */
#include "playback/IcyTitles.h"

#include "playback/IcyMetadata.h"

#include <gst/gst.h>

#include <algorithm>

namespace {

constexpr std::size_t kKept = 8;

// State of one probe, allocated in watch() and deleted by the probe's destroy callback. It borrows
// titles, and reader stays empty until caps announce an interval.
struct Watch {
    RecentIcyTitles* titles;
    std::optional<IcyMetadataReader> reader;
};

}  // namespace

void RecentIcyTitles::watch(GstPad* pad) {
    gst_pad_add_probe(
        pad,
        static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER |
                                     GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            auto* watch = static_cast<Watch*>(data);
            if ((info->type & GST_PAD_PROBE_TYPE_BUFFER) != 0) {
                GstMapInfo map;
                if (!watch->reader ||
                    !gst_buffer_map(GST_PAD_PROBE_INFO_BUFFER(info), &map, GST_MAP_READ)) {
                    return GST_PAD_PROBE_OK;
                }
                const QList<QByteArray> found = watch->reader->feed(QByteArrayView(
                    reinterpret_cast<const char*>(map.data), static_cast<qsizetype>(map.size)));
                gst_buffer_unmap(GST_PAD_PROBE_INFO_BUFFER(info), &map);
                // The lock is taken only after parsing is done and the buffer is unmapped, so the
                // streaming thread holds it briefly.
                if (!found.isEmpty()) {
                    RecentIcyTitles& titles = *watch->titles;
                    const std::lock_guard lock(titles.m_mutex);
                    for (const QByteArray& title : found) {
                        // Only a repeat of the newest title is skipped: A, A, B is kept as A, B,
                        // while A, B, A keeps all three.
                        if (titles.m_recent.empty() || titles.m_recent.back() != title) {
                            titles.m_recent.push_back(title);
                        }
                    }
                    while (titles.m_recent.size() > kKept) {
                        titles.m_recent.pop_front();
                    }
                }
                return GST_PAD_PROBE_OK;
            }
            GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
            if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
                GstCaps* caps = nullptr;
                gst_event_parse_caps(event, &caps);
                const GstStructure* s = caps != nullptr ? gst_caps_get_structure(caps, 0) : nullptr;
                gint interval = 0;
                if (s != nullptr && gst_structure_has_name(s, "application/x-icy") &&
                    gst_structure_get_int(s, "metadata-interval", &interval) && interval > 0) {
                    // Caps with an interval start a fresh reader, which expects a full interval of
                    // audio first; a half-read block is forgotten.
                    watch->reader.emplace(interval);
                } else {
                    watch->reader.reset();
                }
            }
            return GST_PAD_PROBE_OK;
        },
        new Watch{this, std::nullopt}, [](gpointer data) { delete static_cast<Watch*>(data); });
}

void RecentIcyTitles::clear() {
    const std::lock_guard lock(m_mutex);
    m_recent.clear();
}

std::optional<QByteArray> RecentIcyTitles::take(const QString& tagText) {
    const std::lock_guard lock(m_mutex);
    // The search runs from the oldest title. One that makes no tag decodes to nullopt, which never
    // equals a text, so it cannot match here.
    const auto match = std::find_if(m_recent.begin(), m_recent.end(), [&](const QByteArray& bytes) {
        return icyTagText(bytes) == tagText;
    });
    if (match == m_recent.end()) {
        return std::nullopt;
    }
    QByteArray raw = *match;
    // The match itself stays: taking B from A, B, C leaves B, C, so a repeated tag for the same
    // title still finds its bytes.
    m_recent.erase(m_recent.begin(), match);
    return raw;
}

std::optional<QByteArray> RecentIcyTitles::takeUntagged() {
    const std::lock_guard lock(m_mutex);
    const auto untagged = std::find_if(m_recent.rbegin(), m_recent.rend(),
                                       [](const QByteArray& bytes) { return !icyTagText(bytes); });
    if (untagged == m_recent.rend()) {
        return std::nullopt;
    }
    QByteArray raw = *untagged;
    // base() points one past the title found, so that title goes too, unlike in take(). With X
    // untagged, A, X, B becomes B.
    m_recent.erase(m_recent.begin(), untagged.base());
    return raw;
}
