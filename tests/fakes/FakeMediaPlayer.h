#pragma once
// Placeholder until the player's fake lands.
#include "playback/MediaPlayer.h"

class FakeMediaPlayer : public MediaPlayer {
public:
    void setUrl(const QString& url) override { this->url = url; }
    void play() override {}
    void stop() override {}
    void close() override {}
    int playState() override { return state; }
    bool isOnline() override { return false; }
    std::unique_ptr<MediaItem> currentMedia() override { return nullptr; }
    void setVolume(int) override {}
    QString url;
    int state = 0;
};
