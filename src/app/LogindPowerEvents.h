#pragma once

#include "ui/PowerEvents.h"

#include <QDBusUnixFileDescriptor>

// Suspend and resume from logind's PrepareForSleep signal on the system bus.
// While the machine is awake it holds a "delay" sleep inhibitor, so the window
// can finish its suspend steps before the machine sleeps; the inhibitor is
// released once the window has handled the suspend and taken again on resume.
// Without a system bus nothing ever happens.
class LogindPowerEvents : public PowerEvents {
    Q_OBJECT
public:
    explicit LogindPowerEvents(QObject* parent = nullptr);
    void suspendHandled() override;

private Q_SLOTS:
    void onPrepareForSleep(bool start);

private:
    void takeInhibitor();

    QDBusUnixFileDescriptor m_inhibitor;
};
