/*
 * Turns NetworkManager's State number into one up or down flag. A value can come from the answer
 * to readState() or from either of two signals, and all of them end in setUp(), which emits
 * networkChanged() only when the flag flips. The signals are connected before the first read, so a
 * change in between is not missed.
 */
#include "app/NetworkManagerStatus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {
const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr uint kConnectedLocal = 50;
constexpr int kCallTimeoutMs = 2000;
}  // namespace

NetworkManagerStatus::NetworkManagerStatus(const QDBusConnection& bus, QObject* parent)
    : NetworkStatus(parent), m_bus(bus) {
    if (!m_bus.isConnected()) {
        return;
    }
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("StateChanged"), this,
                  SLOT(onStateChanged(uint)));
    m_bus.connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                  SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    m_watcher.setConnection(m_bus);
    m_watcher.addWatchedService(kService);
    // Covers a NetworkManager that starts, or starts again, after this object was made.
    connect(&m_watcher, &QDBusServiceWatcher::serviceRegistered, this,
            &NetworkManagerStatus::readState);
    // Gone, it can no longer tell: back to how things are without it.
    connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { setUp(true); });
    readState();
}

// Asks without blocking. An error or a timeout leaves the flag as it was.
void NetworkManagerStatus::readState() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Get"));
    call << kInterface << QStringLiteral("State");
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    // If the read is answered with 70 but a signal with 20 came in first, m_signals has moved from
    // 0 to 1, and the 70 is dropped as older.
    const unsigned signalsBefore = m_signals;
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, signalsBefore](QDBusPendingCallWatcher* watcher) {
                const QDBusPendingReply<QDBusVariant> reply = *watcher;
                watcher->deleteLater();
                if (reply.isValid() && signalsBefore == m_signals) {
                    setUp(reply.value().variant().toUInt() >= kConnectedLocal);
                }
            });
}

void NetworkManagerStatus::onStateChanged(uint state) {
    ++m_signals;
    setUp(state >= kConnectedLocal);
}

void NetworkManagerStatus::onPropertiesChanged(const QString& interfaceName,
                                               const QVariantMap& changed, const QStringList&) {
    const auto state = changed.constFind(QStringLiteral("State"));
    if (interfaceName == kInterface && state != changed.constEnd()) {
        // Goes through onStateChanged() so that this signal is counted too.
        onStateChanged(state->toUInt());
    }
}

// Going from 60 to 70 is up both times and emits nothing; going from 70 to 20 emits once.
void NetworkManagerStatus::setUp(bool up) {
    if (up != m_up) {
        m_up = up;
        Q_EMIT networkChanged(up);
    }
}
