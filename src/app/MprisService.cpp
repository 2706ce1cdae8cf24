/*
 * Shows the player on D-Bus as a media player and turns bus calls into player commands. State
 * flows outward: the control's listener calls refresh, which compares the present values with
 * those last sent and puts the differences into one PropertiesChanged signal. Commands flow
 * inward: the adaptors' slots hand a function to later, which runs it from the event loop, and its
 * effects return through the same listener. The last sent values must be filled in before the
 * listener is set, and the listener must be removed before the service goes.
 */
#include "app/MprisService.h"

#include "app/MprisAdaptors.h"
#include "playback/ErrorText.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QMetaObject>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// The path the interface reserves for "no track"; metadata gives it while m_track is 0.
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
// Paths under /org/mpris are reserved, so track ids live under the program's own.
const QString kTrackPrefix = QStringLiteral("/org/orvanta/Orvanta/Track/");

// An address without a scheme yields an empty one and is turned down, as is a file address. Keep
// the list equal to supportedUriSchemes, which tells clients what OpenUri takes.
bool supportedScheme(const QString& address) {
    const QString scheme = QUrl(address).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace

const QString MprisService::kServiceName = QStringLiteral("org.mpris.MediaPlayer2.orvanta");
const QString MprisService::kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

MprisService::MprisService(MediaControl control, QDBusConnection bus, QString desktopEntry,
                           QObject* parent)
    : QObject(parent),
      m_control(control),
      m_bus(std::move(bus)),
      m_desktopEntry(std::move(desktopEntry)) {
    // Qt parents own the adaptors; they must be children of the exported object.
    new MprisRootAdaptor(*this);
    new MprisPlayerAdaptor(*this);

    // What clients can read at the start counts as already sent, so the first refresh reports only
    // later changes. trackStation has to run before metadata, which reads the track number it
    // sets.
    const MediaState state = m_control.state.mediaState();
    trackStation(state);
    m_sentStatus = playbackStatus();
    m_sentMetadata = metadata();
    m_sentVolume = volume();
    m_sentCanGoNext = state.canGoNext;
    m_sentCanGoPrevious = state.canGoPrevious;
    // Set even when the bus turns out to be unusable: refresh then still keeps the sent values up
    // to date, and emitChanged drops the signal.
    m_control.state.setStateListener([this] { refresh(); });

    if (!m_bus.isConnected()) {
        return;
    }
    // The object is exported before the name is claimed, so a client that reacts to the new name
    // finds the object in place.
    if (!m_bus.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors)) {
        return;
    }
    // Fails, for instance, when another process holds the name. The object is then withdrawn, and
    // m_registered stays false, so the destructor has nothing to undo on the bus.
    if (!m_bus.registerService(kServiceName)) {
        m_bus.unregisterObject(kObjectPath);
        return;
    }
    m_registered = true;
}

MprisService::~MprisService() {
    // The listener holds a bare pointer to this object, so a change of state after destruction
    // would call into freed memory.
    m_control.state.setStateListener({});
    if (m_registered) {
        m_bus.unregisterService(kServiceName);
        m_bus.unregisterObject(kObjectPath);
    }
}

// "Paused" is never given. A station that is still buffering or reconnecting counts as "Playing",
// because wantedPlaying follows the request and not the sound.
QString MprisService::playbackStatus() const {
    return m_control.state.mediaState().wantedPlaying ? QStringLiteral("Playing")
                                                      : QStringLiteral("Stopped");
}

QVariantMap MprisService::metadata() const {
    const MediaState state = m_control.state.mediaState();
    QVariantMap map;
    // Without a track the map holds the id alone, even if the state still carries a title or a
    // logo.
    if (m_track == 0) {
        map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(kNoTrack)));
        return map;
    }
    // Each track gets a path of its own ending in its number, such as "Track/3", by which clients
    // tell one from the next.
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(kTrackPrefix + QString::number(m_track))));
    if (!state.title.isEmpty()) {
        map.insert(QStringLiteral("xesam:title"), state.title);
    }
    if (!state.artist.isEmpty()) {
        // The key is defined as a list of texts, so a single artist is wrapped in one.
        map.insert(QStringLiteral("xesam:artist"), QStringList{state.artist});
    }
    if (!state.stationName.isEmpty()) {
        map.insert(QStringLiteral("xesam:album"), state.stationName);
    }
    if (!state.url.isEmpty()) {
        // Every client of the session bus reads it.
        map.insert(QStringLiteral("xesam:url"), addressWithoutSecrets(state.url));
    }
    if (!state.artUrl.isEmpty()) {
        map.insert(QStringLiteral("mpris:artUrl"), state.artUrl);
    }
    return map;
}

double MprisService::volume() const {
    return std::clamp(m_control.state.mediaState().volume, 0.0, 1.0);
}

// Queued, so the bus call returns before the command runs, and a slow command or a quit does not
// happen inside the call. With this object as the context, Qt drops functions still waiting when
// the service is destroyed, so the adaptors they capture are never used too late.
void MprisService::later(std::function<void()> fn) {
    // What the operation changes comes back through the control's listener.
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void MprisService::trackStation(const MediaState& state) {
    // A new song on the same station and server keeps its number; another server address alone
    // brings a new one. Station A, station B, nothing, then A again give 1, 2, 0 and 3, as the
    // serial is never set back.
    if (state.stationName == m_trackStation && state.url == m_trackUrl) {
        return;
    }
    m_trackStation = state.stationName;
    m_trackUrl = state.url;
    // A failed request leaves nothing: no track until the next one plays.
    m_track = m_trackStation.isEmpty() && m_trackUrl.isEmpty() ? 0 : ++m_trackSerial;
}

// The track number is brought up to date first, because metadata builds the id from it; in the
// other order a new station would go out under the old id.
void MprisService::refresh() {
    trackStation(m_control.state.mediaState());
    QVariantMap changed;
    if (const QString status = playbackStatus(); status != m_sentStatus) {
        m_sentStatus = status;
        changed.insert(QStringLiteral("PlaybackStatus"), status);
    }
    if (const QVariantMap now = metadata(); now != m_sentMetadata) {
        m_sentMetadata = now;
        changed.insert(QStringLiteral("Metadata"), now);
    }
    if (const double now = volume(); now != m_sentVolume) {
        m_sentVolume = now;
        changed.insert(QStringLiteral("Volume"), now);
    }
    const MediaState state = m_control.state.mediaState();
    // Each tuple carries a pointer to the matching sent value, so the loop can compare and update
    // both flags with the same code.
    for (const auto& [name, now, sent] :
         {std::tuple{QStringLiteral("CanGoNext"), state.canGoNext, &m_sentCanGoNext},
          std::tuple{QStringLiteral("CanGoPrevious"), state.canGoPrevious, &m_sentCanGoPrevious}}) {
        if (now != *sent) {
            *sent = now;
            changed.insert(name, now);
        }
    }
    // The listener may be called for changes that alter none of these values, and then no signal
    // goes out.
    if (!changed.isEmpty()) {
        emitChanged(kPlayerInterface, changed);
    }
}

void MprisService::emitChanged(const QString& interface, const QVariantMap& changed) {
    if (!m_registered) {
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, kPropertiesInterface,
                                                     QStringLiteral("PropertiesChanged"));
    // The arguments are the interface, the new values and the names of properties that clients
    // must read again. The last is empty because each change is sent with its value.
    signal << interface << changed << QStringList();
    m_bus.send(signal);
}

MprisRootAdaptor::MprisRootAdaptor(MprisService& service)
    : QDBusAbstractAdaptor(&service), m_service(service) {}

QString MprisRootAdaptor::identity() const {
    return QStringLiteral("Orvanta");
}

QString MprisRootAdaptor::desktopEntry() const {
    return m_service.desktopEntry();
}

QStringList MprisRootAdaptor::supportedUriSchemes() const {
    return {QStringLiteral("http"), QStringLiteral("https")};
}

QStringList MprisRootAdaptor::supportedMimeTypes() const {
    return {QStringLiteral("audio/x-scpls"),   QStringLiteral("audio/mpeg"),
            QStringLiteral("audio/aac"),       QStringLiteral("audio/aacp"),
            QStringLiteral("audio/ogg"),       QStringLiteral("application/ogg"),
            QStringLiteral("audio/x-mpegurl"), QStringLiteral("application/vnd.apple.mpegurl")};
}

void MprisRootAdaptor::Raise() {
    m_service.later([this] { m_service.application().raise(); });
}

void MprisRootAdaptor::Quit() {
    m_service.later([this] { m_service.application().quit(); });
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService& service)
    : QDBusAbstractAdaptor(&service), m_service(service) {}

QString MprisPlayerAdaptor::playbackStatus() const {
    return m_service.playbackStatus();
}

QVariantMap MprisPlayerAdaptor::metadata() const {
    return m_service.metadata();
}

bool MprisPlayerAdaptor::canGoNext() const {
    return m_service.state().canGoNext;
}

bool MprisPlayerAdaptor::canGoPrevious() const {
    return m_service.state().canGoPrevious;
}

double MprisPlayerAdaptor::volume() const {
    return m_service.volume();
}

void MprisPlayerAdaptor::setVolume(double volume) {
    // A NaN would pass the clamp and be reported back for ever after.
    if (std::isnan(volume)) {
        return;
    }
    // Runs within the bus call, unlike the slots, which go through later. Values outside the range
    // are pulled to its ends: 1.5 becomes 1.0 and -0.2 becomes 0.0.
    m_service.commands().setVolume(std::clamp(volume, 0.0, 1.0));
}

void MprisPlayerAdaptor::Next() {
    m_service.later([this] { m_service.commands().next(); });
}

void MprisPlayerAdaptor::Previous() {
    m_service.later([this] { m_service.commands().previous(); });
}

// Does nothing when playing is not wanted, while Stop passes its command on in any case.
void MprisPlayerAdaptor::Pause() {
    m_service.later([this] {
        if (m_service.state().wantedPlaying) {
            m_service.commands().stop();
        }
    });
}

void MprisPlayerAdaptor::PlayPause() {
    // The state is tested when the queued function runs, not when the call arrives, so commands
    // queued earlier have already been carried out.
    m_service.later([this] {
        if (m_service.state().wantedPlaying) {
            m_service.commands().stop();
        } else {
            m_service.commands().playSelected();
        }
    });
}

void MprisPlayerAdaptor::Stop() {
    m_service.later([this] { m_service.commands().stop(); });
}

// When playing is already wanted the call is ignored, so a repeated Play does not request the
// station again.
void MprisPlayerAdaptor::Play() {
    m_service.later([this] {
        if (!m_service.state().wantedPlaying) {
            m_service.commands().playSelected();
        }
    });
}

void MprisPlayerAdaptor::Seek(qlonglong) {}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath&, qlonglong) {}

void MprisPlayerAdaptor::OpenUri(const QString& Uri) {
    if (!supportedScheme(Uri)) {
        return;
    }
    // The address is copied into the function, because the reference may no longer be valid when
    // the event loop gets to it.
    m_service.later([this, Uri] { m_service.commands().openUri(Uri); });
}
