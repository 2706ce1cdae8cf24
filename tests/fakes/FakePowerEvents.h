#pragma once

#include "ui/PowerEvents.h"

// Suspend and resume on demand; counts how often the window let the machine sleep.
class FakePowerEvents : public PowerEvents {
public:
    void suspend() { Q_EMIT powerBroadcast(PBT_APMSUSPEND); }
    void resume() { Q_EMIT powerBroadcast(PBT_APMRESUMESUSPEND); }
    void suspendHandled() override { ++handled; }

    int handled = 0;
};
