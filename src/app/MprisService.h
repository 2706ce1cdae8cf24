#pragma once

#include "app/MediaControl.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>

// The player as desktop media controls see it: org.mpris.MediaPlayer2 and
// org.mpris.MediaPlayer2.Player at /org/mpris/MediaPlayer2 under the name
// org.mpris.MediaPlayer2.orvanta, over a MediaControl. Every change of the
// state the control reports goes out as PropertiesChanged.
//
// Without a bus, or with the name owned by another process, the service
// stays off and says nothing; the program runs on without it. Methods called
// over the bus are answered at once and carried out from the event loop, as
// a play request may block for a playlist download. User-interface thread only.
class MprisService : public QObject {
    Q_OBJECT
public:
    static const QString kServiceName;
    static const QString kObjectPath;

    // desktopEntry: the desktop file's name without ".desktop".
    MprisService(MediaControl control, QDBusConnection bus, QString desktopEntry,
                 QObject* parent = nullptr);
    ~MprisService() override;
    MprisService(const MprisService&) = delete;
    MprisService& operator=(const MprisService&) = delete;

    // The name and the object are on the bus.
    bool isRegistered() const { return m_registered; }

    const QString& desktopEntry() const { return m_desktopEntry; }
    MediaState state() const { return m_control.state.mediaState(); }
    MediaCommands& commands() { return m_control.commands; }
    ApplicationCommands& application() { return m_control.application; }

    // The values of the changing properties, as sent on the bus.
    QString playbackStatus() const;
    QVariantMap metadata() const;
    double volume() const;

    // Runs fn from the event loop, after the bus call that asked for it is answered.
    void later(std::function<void()> fn);
    // Sends PropertiesChanged for whatever differs from what was sent last.
    void refresh();

private:
    void trackStation(const MediaState& state);
    void emitChanged(const QString& interface, const QVariantMap& changed);

    MediaControl m_control;
    QDBusConnection m_bus;
    QString m_desktopEntry;
    bool m_registered = false;

    // The track id counts stations: a new one for each station or address.
    QString m_trackStation;
    QString m_trackUrl;
    std::uint64_t m_track = 0;  // 0: no track
    std::uint64_t m_trackSerial = 0;

    QString m_sentStatus;
    QVariantMap m_sentMetadata;
    double m_sentVolume = -1;
    bool m_sentCanGoNext = false;
    bool m_sentCanGoPrevious = false;
};
