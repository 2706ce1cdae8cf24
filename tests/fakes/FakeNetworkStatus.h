#pragma once

#include "playback/NetworkStatus.h"

// A network the test takes down and brings back.
class FakeNetworkStatus final : public NetworkStatus {
    Q_OBJECT
public:
    bool networkUp() const override { return up; }
    void set(bool newUp) {
        up = newUp;
        Q_EMIT networkChanged(newUp);
    }
    bool up = true;
};
