#pragma once

#include "playback/MediaPlayer.h"

// The player the program runs with when no real one could be created: it
// accepts every call, plays nothing and always reads as state 0, offline.
class NullMediaPlayer final : public MediaPlayer {
public:
    void setUrl(const QString&) override {}
    void play() override {}
    void stop() override {}
    void close() override {}
    int playState() override { return wmppsUndefined; }
    bool isOnline() override { return false; }
    std::unique_ptr<MediaItem> currentMedia() override { return nullptr; }
    void setVolume(int) override {}
};
