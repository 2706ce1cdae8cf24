#include "playback/GstHandles.h"
#include "playback/GstPlayer.h"
#include "support/LocalStation.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

// How each mount of the local station starts and goes on playing through the
// player: the time from play() to the first buffer at the audio sink, the
// times the player went back to buffering once it played, the times the
// network queue reported itself low after its first fill, and the gaps of
// more than kGapMs between two buffers at the sink. All mounts play at once,
// round after round. Prints figures only; nothing is judged.
//
//   ORVANTA_BENCH_ROUNDS   rounds (3)
//   ORVANTA_BENCH_SECONDS  seconds of each play (30)

namespace {

constexpr qint64 kGapMs = 400;

int fromEnvironment(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// What the streaming threads tell, read on the main thread.
struct Watch {
    QElapsedTimer clock;
    std::atomic<qint64> firstBufferMs{-1};
    std::atomic<qint64> lastBufferMs{-1};
    std::atomic<int> gaps{0};
    std::atomic<bool> filled{false};
    std::atomic<int> queueLow{0};
};

GstPadProbeReturn onSinkBuffer(GstPad*, GstPadProbeInfo*, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    const qint64 now = watch->clock.elapsed();
    qint64 unset = -1;
    watch->firstBufferMs.compare_exchange_strong(unset, now);
    const qint64 last = watch->lastBufferMs.exchange(now);
    if (last >= 0 && now - last > kGapMs) {
        ++watch->gaps;
    }
    return GST_PAD_PROBE_OK;
}

void onSyncMessage(GstBus*, GstMessage* message, gpointer data) {
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_BUFFERING) {
        return;
    }
    auto* watch = static_cast<Watch*>(data);
    gint percent = 100;
    gst_message_parse_buffering(message, &percent);
    if (percent >= 100) {
        watch->filled = true;
    } else if (watch->filled.exchange(false)) {
        ++watch->queueLow;
    }
}

struct Round {
    qint64 firstSoundMs = -1;
    int bufferingEpisodes = 0;
    int queueLow = 0;
    int gaps = 0;
    bool watchedInTime = false;
};

class Play {
public:
    Play(const QString& url) {
        GstElementHandle sink(gst_element_factory_make("fakesink", nullptr));
        gst_object_ref_sink(sink.get());
        g_object_set(sink.get(), "sync", TRUE, nullptr);
        g_autoptr(GstPad) pad = gst_element_get_static_pad(sink.get(), "sink");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, onSinkBuffer, &m_watch, nullptr);
        m_sink = sink.get();
        m_player = std::make_unique<GstPlayer>(std::move(sink));
        m_player->setUrl(url);
        m_watch.clock.start();
        m_player->play();
    }

    ~Play() {
        m_player->stop();
        if (m_bus) {
            g_signal_handler_disconnect(m_bus.get(), m_handler);
            gst_bus_disable_sync_message_emission(m_bus.get());
        }
    }
    Play(const Play&) = delete;
    Play& operator=(const Play&) = delete;

    void tick() {
        watchBus();
        m_player->refresh();
        const int state = m_player->playState();
        if (state == wmppsPlaying) {
            m_played = true;
        } else if (state == wmppsBuffering && m_played && m_lastState == wmppsPlaying) {
            ++m_round.bufferingEpisodes;
        }
        m_lastState = state;
    }

    Round result() const {
        Round round = m_round;
        round.firstSoundMs = m_watch.firstBufferMs;
        round.queueLow = m_watch.queueLow;
        round.gaps = m_watch.gaps;
        round.watchedInTime = m_watchedInTime;
        return round;
    }

private:
    // The player keeps its pipeline to itself; the sink is in it once the
    // stream's audio is linked to it, which comes before the network queue's
    // first fill unless the machine is slow. Its bus is watched from then on.
    void watchBus() {
        if (m_bus) {
            return;
        }
        GstElement* top = m_sink;
        while (GstObject* parent = gst_object_get_parent(GST_OBJECT(top))) {
            gst_object_unref(parent);
            top = GST_ELEMENT(parent);
        }
        if (top == m_sink) {
            return;
        }
        m_bus.reset(gst_element_get_bus(top));
        m_watchedInTime = m_player->playState() != wmppsPlaying;
        gst_bus_enable_sync_message_emission(m_bus.get());
        m_handler =
            g_signal_connect(m_bus.get(), "sync-message", G_CALLBACK(onSyncMessage), &m_watch);
    }

    Watch m_watch;
    GstElement* m_sink = nullptr;  // owned by the player's pipeline
    std::unique_ptr<GstPlayer> m_player;
    GstBusHandle m_bus;
    gulong m_handler = 0;
    bool m_played = false;
    bool m_watchedInTime = false;
    int m_lastState = wmppsUndefined;
    Round m_round;
};

struct Mount {
    const char* name;
    const char* key;
    bool shortTracks;
};

qint64 median(std::vector<qint64> values) {
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

TEST(PlayerStartBench, FirstSoundAndBufferingPerMount) {
    const int rounds = fromEnvironment("ORVANTA_BENCH_ROUNDS", 3);
    const int seconds = fromEnvironment("ORVANTA_BENCH_SECONDS", 30);
    const std::vector<Mount> mounts = {
        {"MP3", "STREAM_MP3", false},
        {"Ogg Vorbis", "STREAM_OGG", false},
        {"chained Ogg, 2 s", "STREAM_OGG", true},
        {"AAC (ADTS)", "STREAM_AAC", false},
        {"Opus", "STREAM_OPUS", false},
        {"FLAC in Ogg", "STREAM_FLAC", false},
        {"HLS", "HLS_STREAM", false},
    };
    QString error;
    ASSERT_TRUE(initGStreamer(error)) << error.toStdString();
    LocalStation normal;
    LocalStation shortTracks(LocalStation::Tracks::Short);
    ASSERT_EQ(normal.error(), QString());
    ASSERT_EQ(shortTracks.error(), QString());

    std::vector<std::vector<Round>> results(mounts.size());
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::unique_ptr<Play>> plays;
        for (const Mount& mount : mounts) {
            const LocalStation& station = mount.shortTracks ? shortTracks : normal;
            plays.push_back(std::make_unique<Play>(station.value(QString::fromLatin1(mount.key))));
        }
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < seconds * 1000) {
            for (const auto& play : plays) {
                play->tick();
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(10);
        }
        for (size_t i = 0; i < plays.size(); ++i) {
            results[i].push_back(plays[i]->result());
        }
    }

    std::printf("\n%d rounds of %d s, all mounts at once\n", rounds, seconds);
    std::printf("%-18s %16s %11s %13s %9s %9s\n", "mount", "first sound ms", "(min-max)",
                "buffering", "/hour", "queue low");
    for (size_t i = 0; i < mounts.size(); ++i) {
        std::vector<qint64> firsts;
        int episodes = 0;
        int low = 0;
        int gaps = 0;
        int late = 0;
        for (const Round& r : results[i]) {
            late += r.watchedInTime ? 0 : 1;
            if (r.firstSoundMs >= 0) {
                firsts.push_back(r.firstSoundMs);
            }
            episodes += r.bufferingEpisodes;
            low += r.queueLow;
            gaps += r.gaps;
        }
        const auto [least, most] = std::minmax_element(firsts.begin(), firsts.end());
        const double perHour = episodes * 3600.0 / (static_cast<double>(rounds) * seconds);
        std::printf(
            "%-18s %16lld %5lld-%-5lld %13d %9.0f %9d   gaps %d%s\n", mounts[i].name,
            static_cast<long long>(median(firsts)),
            static_cast<long long>(firsts.empty() ? -1 : *least),
            static_cast<long long>(firsts.empty() ? -1 : *most), episodes, perHour, low, gaps,
            late > 0 ? qPrintable(QStringLiteral(" (queue watched late %1x)").arg(late)) : "");
    }
    std::fflush(stdout);
}
