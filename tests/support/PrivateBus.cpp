/*
 * Gives a test its own D-Bus session bus. The constructor starts the daemon through start(), takes
 * the bus address from its first output line and connects to it; environment() then hands that
 * address to the clients of run() and start(). run() owns its process for one call, while
 * processes from start() stay in m_started until the destructor stops them.
 */
#include "support/PrivateBus.h"

#include "support/DesktopSession.h"

#include <QDBusError>

#include <atomic>

namespace {

constexpr int kStartMs = 30000;
constexpr int kClientMs = 60000;

std::atomic<int> busCount{0};

}  // namespace

// Qt keeps bus connections by name for the whole process, and a name in use would return the
// connection to an earlier bus. The counter makes them differ: private-bus-1, private-bus-2 and so
// on.
PrivateBus::PrivateBus() : m_name(QStringLiteral("private-bus-%1").arg(++busCount)) {
    QProcess& daemon = start(QStringLiteral("dbus-daemon"),
                             {QStringLiteral("--session"), QStringLiteral("--nofork"),
                              QStringLiteral("--print-address=1")});
    // Waiting for the line break makes sure that the address is complete before it is read.
    if (!DesktopSession::waitFor(
            [&] { return DesktopSession::output(daemon).contains(QLatin1Char('\n')); }, kStartMs)) {
        m_error = QStringLiteral("dbus-daemon did not start");
        return;
    }
    m_address = DesktopSession::output(daemon).section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!bus().isConnected()) {
        m_error =
            QStringLiteral("cannot connect to the private bus: ") + bus().lastError().message();
    }
}

PrivateBus::~PrivateBus() {
    // The connection is dropped while the daemon still runs. The processes then stop newest first,
    // so the daemon, which was started first, outlives its clients.
    QDBusConnection::disconnectFromBus(m_name);
    while (!m_started.empty()) {
        DesktopSession::stop(*m_started.back());
        m_started.pop_back();
    }
}

QDBusConnection PrivateBus::bus(const QString& name) const {
    // A further name is added to the bus's own, so equal names on two buses do not meet. Asking
    // again for an open name returns the same connection.
    return QDBusConnection::connectToBus(m_address, name.isEmpty() ? m_name : m_name + name);
}

QProcessEnvironment PrivateBus::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    // Without these two variables a client cannot find the display of the desktop on which the
    // tests run.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

PrivateBus::Result PrivateBus::run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    Result result;
    const bool ended =
        DesktopSession::waitFor([&] { return process.state() == QProcess::NotRunning; }, kClientMs);
    // A program that failed to start is also NotRunning, so that case is tested apart. It, a crash
    // and a timeout all leave exitCode at -1.
    if (ended && process.error() != QProcess::FailedToStart &&
        process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    } else {
        DesktopSession::stop(process);
    }
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QProcess& PrivateBus::start(const QString& program, const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcess* raw = process.get();
    QObject::connect(raw, &QProcess::readyReadStandardOutput, raw,
                     [raw] { DesktopSession::output(*raw); });
    process->start(program, arguments);
    process->waitForStarted(kStartMs);
    // Moving the pointer does not move the QProcess, so the returned reference stays valid until
    // the destructor, even when the vector grows.
    m_started.push_back(std::move(process));
    return *raw;
}
