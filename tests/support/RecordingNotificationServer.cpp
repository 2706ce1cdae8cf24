/*
 * Puts the object on a bus and answers Notify calls, appending each call together with the id it
 * was answered to a list that a test reads afterwards.
 */
#include "support/RecordingNotificationServer.h"

bool RecordingNotificationServer::serveOn(QDBusConnection bus) {
    return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                              QDBusConnection::ExportAllSlots) &&
           bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

unsigned RecordingNotificationServer::Notify(const QString& app_name, unsigned replaces_id,
                                             const QString& app_icon, const QString& summary,
                                             const QString& body, const QStringList&,
                                             const QVariantMap& hints, int expire_timeout) {
    // With the counter at 2, a call replacing nothing gets 3, while one replacing 7 gets 7 back
    // and leaves the counter alone.
    const unsigned id = replaces_id != 0 ? replaces_id : ++m_lastId;
    notifications.push_back(
        {app_name, replaces_id, app_icon, summary, body, hints, expire_timeout, id});
    return id;
}
