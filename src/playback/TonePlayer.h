#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// A built-in alarm tone, apart from the media player so that the station can
// be tried again while it sounds. Lives on the user-interface thread.
class TonePlayer {
public:
    virtual ~TonePlayer() = default;
    // Sounds the tone at volume (0 to 100, on the player's cubic scale) until stop().
    virtual void start(int volume) = 0;
    virtual void stop() = 0;
    virtual bool sounding() const = 0;
};

// For a program without audio output.
class NullTonePlayer final : public TonePlayer {
public:
    void start(int) override { m_sounding = true; }
    void stop() override { m_sounding = false; }
    bool sounding() const override { return m_sounding; }

private:
    bool m_sounding = false;
};

// The GStreamer tone: beeps from audiotestsrc through a volume element to
// audioSink, the same output description the player is given (autoaudiosink
// when empty). Null, with *error set, when the pipeline cannot be built.
std::unique_ptr<TonePlayer> createGstTonePlayer(const QByteArray& audioSink,
                                                QString* error = nullptr);
