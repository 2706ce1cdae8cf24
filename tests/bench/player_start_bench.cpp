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
// player: the time from play() to the first sound (the second buffer at the
// audio sink: the first waits there from the preroll until playing begins,
// the second comes when the first is played), to the player's report of
// playing, the times the player went back to buffering once it played, the times the
// network queue reported itself low after its first fill, and the gaps of
// more than kGapMs between two buffers at the sink. All mounts play at once,
// round after round. Prints figures only; nothing is judged.
//
//   ORVANTA_BENCH_ROUNDS   rounds (3)
//   ORVANTA_BENCH_SECONDS  seconds of each play (30)
//   ORVANTA_BENCH_MOUNTS   only the mounts whose names contain one of these
//                          words, separated by commas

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
    std::atomic<int> buffers{0};
    std::atomic<qint64> firstSoundMs{-1};
    std::atomic<qint64> lastBufferMs{-1};
    std::atomic<int> gaps{0};
    std::atomic<bool> filled{false};
    std::atomic<int> queueLow{0};
};

GstPadProbeReturn onSinkBuffer(GstPad*, GstPadProbeInfo*, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    const qint64 now = watch->clock.elapsed();
    if (++watch->buffers == 2) {
        watch->firstSoundMs = now;
    }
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
    qint64 playingMs = -1;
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
            if (!m_played) {
                m_round.playingMs = m_watch.clock.elapsed();
            }
            m_played = true;
        } else if (state == wmppsBuffering && m_played && m_lastState == wmppsPlaying) {
            ++m_round.bufferingEpisodes;
        }
        m_lastState = state;
    }

    Round result() const {
        Round round = m_round;
        round.firstSoundMs = m_watch.firstSoundMs;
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

// "median (min-max)" of the values; -1 stands for never.
QString spread(std::vector<qint64> values) {
    std::sort(values.begin(), values.end());
    return QStringLiteral("%1 (%2-%3)")
        .arg(values[values.size() / 2])
        .arg(values.front())
        .arg(values.back());
}

}  // namespace

TEST(PlayerStartBench, FirstSoundAndBufferingPerMount) {
    const int rounds = fromEnvironment("ORVANTA_BENCH_ROUNDS", 3);
    const int seconds = fromEnvironment("ORVANTA_BENCH_SECONDS", 30);
    std::vector<Mount> mounts = {
        {"MP3", "STREAM_MP3", false},
        {"Ogg Vorbis", "STREAM_OGG", false},
        {"chained Ogg, 2 s", "STREAM_OGG", true},
        {"AAC (ADTS)", "STREAM_AAC", false},
        {"Opus", "STREAM_OPUS", false},
        {"FLAC in Ogg", "STREAM_FLAC", false},
        {"HLS", "HLS_STREAM", false},
    };
    const QStringList only =
        qEnvironmentVariable("ORVANTA_BENCH_MOUNTS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    std::erase_if(mounts, [&](const Mount& mount) {
        return !only.isEmpty() && std::none_of(only.begin(), only.end(), [&](const QString& word) {
            return QString::fromLatin1(mount.name).contains(word, Qt::CaseInsensitive);
        });
    });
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

    std::printf("\n%d rounds of %d s, all mounts at once; medians (min-max) of the rounds\n",
                rounds, seconds);
    std::printf("%-18s %-20s %-20s %10s %6s %10s %5s\n", "mount", "first sound ms", "playing ms",
                "buffering", "/hour", "queue low", "gaps");
    for (size_t i = 0; i < mounts.size(); ++i) {
        std::vector<qint64> sound;
        std::vector<qint64> playing;
        int episodes = 0;
        int low = 0;
        int gaps = 0;
        int late = 0;
        for (const Round& r : results[i]) {
            sound.push_back(r.firstSoundMs);
            playing.push_back(r.playingMs);
            episodes += r.bufferingEpisodes;
            low += r.queueLow;
            gaps += r.gaps;
            late += r.watchedInTime ? 0 : 1;
        }
        const double perHour = episodes * 3600.0 / (static_cast<double>(rounds) * seconds);
        std::printf(
            "%-18s %-20s %-20s %10d %6.0f %10d %5d%s\n", mounts[i].name, qPrintable(spread(sound)),
            qPrintable(spread(playing)), episodes, perHour, low, gaps,
            late > 0 ? qPrintable(QStringLiteral("  (queue watched late %1x)").arg(late)) : "");
    }
    std::fflush(stdout);
}
