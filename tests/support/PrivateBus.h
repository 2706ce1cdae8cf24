#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A session bus of the test's own, without a display: a dbus-daemon started
// for it, a connection of the test to it, and the bus clients the test runs.
// Clients run while the test spins the event loop, so objects the test serves
// on the bus answer them. Every process it started ends with it. Main thread only.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the bus is up, else what failed.
    const QString& error() const { return m_error; }
    const QString& address() const { return m_address; }
    // The test's connection, or a further one under another name.
    QDBusConnection bus(const QString& name = {}) const;
    QProcessEnvironment environment() const;

    struct Result {
        int exitCode = -1;  // -1: did not end in time
        QString out;
        QString err;
    };
    // Runs a client to its end, spinning the event loop meanwhile.
    Result run(const QString& program, const QStringList& arguments);
    // Starts a client that runs on, such as a follower; its output grows in output().
    QProcess& start(const QString& program, const QStringList& arguments);

private:
    QString m_error;
    QString m_address;
    QString m_name;
    std::vector<std::unique_ptr<QProcess>> m_started;
};
