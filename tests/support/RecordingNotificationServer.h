#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

// A desktop notification service that shows nothing and records every Notify
// call. It answers a replacement with the replaced id and anything else with a
// new one, as a real server does. It serves on whatever connection the test
// registers it on, from the test's event loop.
class RecordingNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notification {
        QString appName;
        unsigned replacesId;
        QString appIcon;
        QString summary;
        QString body;
        QVariantMap hints;
        int timeout;
        unsigned id;  // the answer
    };

    // Registers the object and takes the service name; false when it cannot.
    bool serveOn(QDBusConnection bus);

    std::vector<Notification> notifications;
    QStringList capabilities{QStringLiteral("body")};

public Q_SLOTS:
    unsigned Notify(const QString& app_name, unsigned replaces_id, const QString& app_icon,
                    const QString& summary, const QString& body, const QStringList& actions,
                    const QVariantMap& hints, int expire_timeout);
    QStringList GetCapabilities() const { return capabilities; }
    void CloseNotification(unsigned) {}

private:
    unsigned m_lastId = 0;
};
