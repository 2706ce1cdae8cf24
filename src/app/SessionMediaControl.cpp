/*
 * Translates between the session and desktop media controls. Commands go in through
 * Session::submit(), while mediaState() builds its answer afresh on each call and keeps no copy.
 * Changes of the session, the volume and the logos all reach the same listener, which is not told
 * what changed and has to ask for the state again.
 */
#include "app/SessionMediaControl.h"

#include "directory/LogoCache.h"
#include "playback/StatusPoller.h"
#include "playback/Tuner.h"
#include "session/ClockRadio.h"
#include "session/Session.h"

#include <QUrl>

#include <algorithm>
#include <cmath>
#include <utility>

SessionMediaControl::SessionMediaControl(Session& session, LogoCache* logos)
    : m_session(session), m_logos(logos) {
    // The session is the context object, so these connections would outlive this object, whose
    // pointer the lambdas hold; the destructor has to cut them.
    m_connection =
        QObject::connect(&session, &Session::stateChanged, &session, [this] { changed(); });
    m_volumeConnection = QObject::connect(&session.clockRadio().volume(), &VolumeControl::changed,
                                          &session, [this] { changed(); });
    if (m_logos != nullptr) {
        m_logoConnection =
            QObject::connect(m_logos, &LogoCache::logoChanged, &session, [this] { changed(); });
    }
}

SessionMediaControl::~SessionMediaControl() {
    QObject::disconnect(m_connection);
    QObject::disconnect(m_volumeConnection);
    QObject::disconnect(m_logoConnection);
}

MediaState SessionMediaControl::mediaState() const {
    MediaState state;
    const Tuner& tuner = m_session.tuner();
    state.wantedPlaying = tuner.active();
    state.volume = m_session.clockRadio().volume().output() / 100.0;
    state.canGoNext = m_session.canGoNext();
    state.canGoPrevious = m_session.canGoPrevious();
    state.stationName = tuner.stationName();
    state.url = tuner.currentServer();
    // Tested before the failed request below, so a sounding tone is reported as playing whatever
    // became of the station.
    if (m_session.clockRadio().toneSounding()) {
        // The tone is what plays, for all the controls can tell.
        state.wantedPlaying = true;
        state.title = QStringLiteral("Alarm");
        if (state.stationName.isEmpty()) {
            state.stationName = state.title;
        }
        return state;
    }
    // A request that failed leaves no track behind, and Play starts the
    // selected station again.
    if (!state.wantedPlaying &&
        (tuner.wanted() || tuner.status().kind == TunerStatus::Kind::GaveUp)) {
        // Starting from an empty state drops the station name and address but keeps the volume and
        // the next and previous flags. An inactive tuner that neither wants a station nor gave up
        // skips this and keeps its details.
        MediaState stopped;
        stopped.volume = state.volume;
        stopped.canGoNext = state.canGoNext;
        stopped.canGoPrevious = state.canGoPrevious;
        return stopped;
    }
    if (m_logos != nullptr) {
        // Looked up by the address requested, not by the server in state.url.
        if (const QString logo = m_logos->logoFile(m_session.requestedAddress()); !logo.isEmpty()) {
            state.artUrl = QUrl::fromLocalFile(logo).toString(QUrl::FullyEncoded);
        }
    }
    state.artist = m_session.poller().lastArtist();
    state.title = m_session.poller().lastTitle();
    return state;
}

void SessionMediaControl::playSelected() {
    m_session.submit(Operation::playSelected());
}

void SessionMediaControl::next() {
    m_session.submit(Operation::next());
}

void SessionMediaControl::previous() {
    m_session.submit(Operation::previous());
}

void SessionMediaControl::stop() {
    m_session.submit(Operation::stop());
}

void SessionMediaControl::raise() {
    m_session.submit(Operation::show());
}

void SessionMediaControl::quit() {
    m_session.submit(Operation::quit());
}

void SessionMediaControl::openUri(const QString& address) {
    m_session.submit(Operation::playAddress(address));
}

void SessionMediaControl::setVolume(double volume) {
    // std::clamp lets NaN through, and std::lround has no defined result for it.
    if (std::isnan(volume)) {
        return;
    }
    // Rounded, since 0.29 * 100 falls just below 29 and truncation would give 28. Values outside
    // the range end at 0 or 100.
    const int percent = static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 100));
    m_session.submit(
        Operation::work([this, percent] { m_session.clockRadio().volume().setVolume(percent); }));
}

void SessionMediaControl::setStateListener(std::function<void()> listener) {
    m_listener = std::move(listener);
}

void SessionMediaControl::changed() const {
    // An empty listener is allowed and turns notification off.
    if (m_listener) {
        m_listener();
    }
}
