#pragma once

#include <QObject>

// Suspend and resume of the machine, as power broadcasts.
class PowerEvents : public QObject {
    Q_OBJECT
public:
    static constexpr unsigned PBT_APMSUSPEND = 4;
    static constexpr unsigned PBT_APMRESUMESUSPEND = 7;

    using QObject::QObject;
    // The window has finished its suspend steps; the machine may sleep now.
    virtual void suspendHandled() {}

Q_SIGNALS:
    void powerBroadcast(unsigned nPowerEvent);
};
