/*
 * Builds the alarm tone as a GStreamer pipeline: the test source in kSource, a volume element
 * named "level", and the sink description appended by createGstTonePlayer(). The factory parses
 * the text and hands the finished pipeline to the player, which owns it. From then on start() and
 * stop() only switch its state between PLAYING and NULL and keep m_sounding in step.
 */
#include "playback/GstHandles.h"
#include "playback/TonePlayer.h"

#include <QByteArray>
#include <QCoreApplication>

#include <gst/gst.h>

#include <algorithm>
#include <cmath>

namespace {

// Short 880 Hz beeps, a little under two a second, ramped so they do not click.
constexpr const char* kSource =
    "audiotestsrc is-live=true wave=ticks freq=880 sine-periods-per-tick=352 "
    "tick-interval=700000000 apply-tick-ramp=true ! audioconvert ! audioresample ! "
    "volume name=level ! ";

class GstTonePlayer final : public TonePlayer {
public:
    explicit GstTonePlayer(GstElementHandle pipeline) : m_pipeline(std::move(pipeline)) {}
    // GStreamer requires an element to be in the NULL state before its last reference goes, and
    // this body runs before m_pipeline is released.
    ~GstTonePlayer() override { gst_element_set_state(m_pipeline.get(), GST_STATE_NULL); }
    GstTonePlayer(const GstTonePlayer&) = delete;
    GstTonePlayer& operator=(const GstTonePlayer&) = delete;

    void start(int volume) override {
        // The cube makes the steps sound more even to the ear: 50 gives 0.5 cubed, a level of
        // 0.125, and 100 gives 1.
        const double level = std::pow(std::clamp(volume, 0, 100) / 100.0, 3);
        if (GstElement* element =
                gst_bin_get_by_name(reinterpret_cast<GstBin*>(m_pipeline.get()), "level")) {
            g_object_set(element, "volume", level, nullptr);
            gst_object_unref(element);
        }
        gst_element_set_state(m_pipeline.get(), GST_STATE_PLAYING);
        m_sounding = true;
    }

    void stop() override {
        gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
        m_sounding = false;
    }

    bool sounding() const override { return m_sounding; }

private:
    GstElementHandle m_pipeline;
    bool m_sounding = false;
};

}  // namespace

std::unique_ptr<TonePlayer> createGstTonePlayer(const QByteArray& audioSink, QString* error) {
    QString reason;
    if (!error) {
        error = &reason;
    }
    if (!initGStreamer(*error)) {
        return nullptr;
    }
    const QByteArray sink = audioSink.isEmpty() ? QByteArray("autoaudiosink") : audioSink;
    g_autoptr(GError) parseError = nullptr;
    GstElementHandle pipeline(
        gst_parse_launch((QByteArray(kSource) + sink).constData(), &parseError));
    // gst_parse_launch() can set an error and still return a partly built pipeline, so both are
    // tested.
    if (!pipeline || parseError) {
        *error = QCoreApplication::translate("GstTonePlayer", "The alarm tone cannot be built: %1")
                     .arg(parseError ? QString::fromUtf8(parseError->message) : QString());
        return nullptr;
    }
    // The parsed pipeline comes with a floating reference; sinking it makes it the one the handle
    // owns.
    gst_object_ref_sink(pipeline.get());
    error->clear();
    return std::make_unique<GstTonePlayer>(std::move(pipeline));
}
