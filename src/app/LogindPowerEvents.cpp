/*
 * Turns logind's sleep signal into the window's power broadcasts and holds a delay lock in
 * between. The constructor subscribes and takes the first lock, suspendHandled lets it go, and the
 * resume signal takes a new one, so each cycle needs that call for the sleep to go ahead without
 * waiting out the delay.
 */
#include "app/LogindPowerEvents.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
}  // namespace

LogindPowerEvents::LogindPowerEvents(QObject* parent) : PowerEvents(parent) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return;
    }
    bus.connect(kService, kPath, kManager, QStringLiteral("PrepareForSleep"), this,
                SLOT(onPrepareForSleep(bool)));
    takeInhibitor();
}

void LogindPowerEvents::takeInhibitor() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Orvanta")
         << QStringLiteral("Clear the display before the machine sleeps")
         << QStringLiteral("delay");
    // Blocks the calling thread for at most 2000 ms. On an error reply m_inhibitor stays as it
    // was.
    const QDBusReply<QDBusUnixFileDescriptor> reply =
        QDBusConnection::systemBus().call(call, QDBus::Block, 2000);
    if (reply.isValid()) {
        m_inhibitor = reply.value();
    }
}

void LogindPowerEvents::suspendHandled() {
    // Dropping the descriptor releases the delay lock.
    m_inhibitor = QDBusUnixFileDescriptor();
}

void LogindPowerEvents::onPrepareForSleep(bool start) {
    if (start) {
        Q_EMIT powerBroadcast(PBT_APMSUSPEND);
    } else {
        // Taken before the resume is announced, so the lock is requested again before any listener
        // starts its work.
        takeInhibitor();
        Q_EMIT powerBroadcast(PBT_APMRESUMESUSPEND);
    }
}
