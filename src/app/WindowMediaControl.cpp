/*
 * Passes media-control requests to the main window and reports the window's changes back. Play,
 * stop, open and volume requests become calls on the window, mostly with a closure for it to run.
 * In the other direction, two Qt signals end in changed(), which calls the one listener without
 * arguments, so the state itself has to be fetched from mediaState(), built anew at each call.
 */
#include "app/WindowMediaControl.h"

#include "playback/MediaPlayer.h"
#include "ui/COrvantaDlg.h"

#include <algorithm>
#include <cmath>
#include <utility>

WindowMediaControl::WindowMediaControl(COrvantaDlg& window, MediaPlayer& player)
    : m_window(window), m_player(player) {
    m_connection =
        QObject::connect(&window, &COrvantaDlg::stateChanged, &window, [this] { changed(); });
    m_volumeConnection = QObject::connect(&window.clockRadio().volume(), &VolumeControl::changed,
                                          &window, [this] { changed(); });
}

WindowMediaControl::~WindowMediaControl() {
    // The window, not this object, is the context of both connections, so Qt would keep them after
    // this object is gone and the lambdas would use a dangling this.
    QObject::disconnect(m_connection);
    QObject::disconnect(m_volumeConnection);
}

MediaState WindowMediaControl::mediaState() const {
    MediaState state;
    const Tuner& tuner = m_window.tuner();
    state.wantedPlaying = tuner.active();
    // Percent becomes a fraction, 45 giving 0.45; setVolume() converts the other way.
    state.volume = m_window.clockRadio().volume().output() / 100.0;
    state.stationName = tuner.stationName();
    state.url = tuner.currentServer();
    if (m_window.clockRadio().toneSounding()) {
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
        // A new MediaState drops the station name and address filled in above; only the volume
        // carries over.
        MediaState stopped;
        stopped.volume = state.volume;
        return stopped;
    }
    state.artist = m_window.poller().lastArtist();
    state.title = m_window.poller().lastTitle();
    return state;
}

void WindowMediaControl::playSelected() {
    m_window.requestPlay([this] { m_window.playSelectedStation(); });
}

void WindowMediaControl::next() {
    m_window.requestPlay([this] { m_window.nextStation(); });
}

void WindowMediaControl::previous() {
    m_window.requestPlay([this] { m_window.previousStation(); });
}

void WindowMediaControl::stop() {
    m_window.requestStop();
}

void WindowMediaControl::raise() {
    m_window.whenIdle([this] { m_window.showWindow(); });
}

void WindowMediaControl::quit() {
    m_window.whenIdle([this] { m_window.quit(); });
}

void WindowMediaControl::openUri(const QString& address) {
    m_window.requestAddress(address);
}

void WindowMediaControl::setVolume(double volume) {
    // NaN would pass through std::clamp unchanged, and lround has no defined result for it.
    if (std::isnan(volume)) {
        return;
    }
    // Clamping first keeps the cast in range: 1.7 gives 100, 0.456 gives 46.
    const int percent = static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 100));
    m_window.whenIdle([this, percent] { m_window.clockRadio().volume().setVolume(percent); });
}

// Replaces the earlier listener; an empty function turns notification off.
void WindowMediaControl::setStateListener(std::function<void()> listener) {
    m_listener = std::move(listener);
}

void WindowMediaControl::changed() const {
    if (m_listener) {
        m_listener();
    }
}
