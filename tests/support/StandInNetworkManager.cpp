/*
 * Serves a State property on a bus and announces changes in one of two signal forms; serveOn comes
 * first, as it stores the connection the second form is sent on.
 */
#include "support/StandInNetworkManager.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace {
const QString kPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kName = QStringLiteral("org.freedesktop.NetworkManager");
}  // namespace

bool StandInNetworkManager::serveOn(QDBusConnection bus) {
    m_bus = bus;
    return bus.registerObject(
               kPath, this,
               QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSignals) &&
           bus.registerService(kName);
}

void StandInNetworkManager::setState(uint state, bool asPropertiesChanged) {
    m_state = state;
    if (!asPropertiesChanged) {
        Q_EMIT StateChanged(state);
        return;
    }
    // Built by hand because Qt does not emit PropertiesChanged for exported properties. Its
    // arguments are the interface, the changed values and the invalidated names.
    QDBusMessage signal =
        QDBusMessage::createSignal(kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    signal << kName << QVariantMap{{QStringLiteral("State"), state}} << QStringList();
    m_bus.send(signal);
}
