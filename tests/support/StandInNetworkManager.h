#pragma once

#include <QDBusConnection>
#include <QObject>

// The part of NetworkManager's bus interface Orvanta reads: the State
// property and its change signals, served on whatever connection the test
// registers it on, from the test's event loop.
class StandInNetworkManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
    Q_PROPERTY(uint State READ state)
public:
    static constexpr uint kDisconnected = 20;
    static constexpr uint kConnectedSite = 60;
    static constexpr uint kConnectedGlobal = 70;

    explicit StandInNetworkManager(uint state = kConnectedGlobal) : m_state(state) {}

    // Registers the object and takes the service name; false when it cannot.
    bool serveOn(QDBusConnection bus);
    uint state() const { return m_state; }
    // Announces the change the way NetworkManager's older (StateChanged) or
    // newer (PropertiesChanged) interface does.
    void setState(uint state, bool asPropertiesChanged = false);

Q_SIGNALS:
    void StateChanged(uint state);

private:
    QDBusConnection m_bus{QString()};
    uint m_state;
};
