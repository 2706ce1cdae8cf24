#pragma once

#include <QObject>

// Whether the system has a network, as far as it says. Where nothing reports
// it, the network counts as up and never changes. Lives on the user-interface
// thread.
class NetworkStatus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool networkUp() const = 0;

Q_SIGNALS:
    void networkChanged(bool up);
};

// The network of a system that does not report one: always up.
class AlwaysUpNetwork final : public NetworkStatus {
    Q_OBJECT
public:
    using NetworkStatus::NetworkStatus;
    bool networkUp() const override { return true; }
};
