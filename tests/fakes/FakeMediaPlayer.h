#pragma once

#include "fakes/FakeAudioOutputs.h"
#include "playback/MediaPlayer.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// A player that reports what the test sets and records what it is asked.
// Commands go to calls() in order ("setUrl <url>", "play", "stop", "close",
// "setVolume <n>"); reads go to reads() ("playState", "isOnline",
// "currentMedia", "getItemInfo <attribute>"); refresh() is only counted. A
// command that is told to fail is recorded first and then throws PlayerError.
// Nothing changes state by itself: play() does not make the player report 3.
class FakeMediaPlayer : public MediaPlayer {
public:
    struct Failures {
        bool play = false;
        bool stop = false;
        bool close = false;
        bool setVolume = false;
        bool getItemInfo = false;
    };

    FakeMediaPlayer();

    void setUrl(const QString& url) override;
    void play() override;
    void stop() override;
    void close() override;
    int playState() override;
    bool isOnline() override;
    std::unique_ptr<MediaItem> currentMedia() override;
    void setVolume(int volume) override;
    void refresh() override { ++refreshes; }
    bool dataFlowed() const override { return flowing; }
    QString lastError() const override { return error; }
    QString lastReason() const override { return reason.isEmpty() ? error : reason; }
    AudioOutputs* audioOutputs() override { return withOutputs ? &outputs : nullptr; }

    const QStringList& calls() const { return m_calls; }
    const QStringList& reads() const { return *m_reads; }
    void clearLog();

    // What the fake reports.
    int state = wmppsUndefined;
    bool online = false;
    bool hasMedia = true;  // currentMedia() gives null when false
    bool flowing = true;   // stream data reaches the output
    QString artist;
    QString title;
    QString error;   // what lastError() reports
    QString reason;  // what lastReason() reports; error when empty
    Failures fail;
    // Outputs besides this computer, for a session made after this is set.
    bool withOutputs = false;
    FakeAudioOutputs outputs;

    // Told of every command as it is recorded.
    std::function<void(const QString& call)> onCall;

    // The last URL and volume handed in; volume is -1 until setVolume().
    QString url;
    int volume = -1;
    int refreshes = 0;

private:
    void record(const QString& call, bool failing);

    QStringList m_calls;
    // Shared with the items handed out, which may outlive a tick.
    std::shared_ptr<QStringList> m_reads;
};
