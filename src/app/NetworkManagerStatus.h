#pragma once

#include "playback/NetworkStatus.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QStringList>
#include <QVariantMap>

// The network as NetworkManager reports it on the bus given (the system bus):
// down while its State is below NM_STATE_CONNECTED_LOCAL (50), so a network
// without internet still counts as up. It reads State when the service is
// there and follows StateChanged and PropertiesChanged. Without the bus or
// the service the network is up and nothing changes.
class NetworkManagerStatus final : public NetworkStatus {
    Q_OBJECT
public:
    explicit NetworkManagerStatus(const QDBusConnection& bus, QObject* parent = nullptr);
    bool networkUp() const override { return m_up; }

private Q_SLOTS:
    void onStateChanged(uint state);
    void onPropertiesChanged(const QString& interfaceName, const QVariantMap& changed,
                             const QStringList& invalidated);

private:
    void readState();
    void setUp(bool up);

    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    bool m_up = true;
    // Counts the signals seen, so that an older answer to readState() does
    // not overwrite a newer state.
    unsigned m_signals = 0;
};
