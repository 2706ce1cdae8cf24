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
}

WindowMediaControl::~WindowMediaControl() {
    QObject::disconnect(m_connection);
}

MediaState WindowMediaControl::mediaState() const {
    MediaState state;
    const Tuner& tuner = m_window.tuner();
    state.wantedPlaying = tuner.active();
    state.volume = m_volume;
    // A request that failed leaves no track behind, and Play starts the
    // selected station again.
    if (!state.wantedPlaying &&
        (tuner.wanted() || tuner.status().kind == TunerStatus::Kind::GaveUp)) {
        return state;
    }
    state.stationName = tuner.stationName();
    state.url = tuner.currentServer();
    state.artist = m_window.poller().lastArtist();
    state.title = m_window.poller().lastTitle();
    return state;
}

void WindowMediaControl::playSelected() {
    m_window.whenIdle([this] { m_window.playSelectedStation(); });
}

void WindowMediaControl::next() {
    m_window.whenIdle([this] { m_window.nextStation(); });
}

void WindowMediaControl::previous() {
    m_window.whenIdle([this] { m_window.previousStation(); });
}

void WindowMediaControl::stop() {
    m_window.whenIdle([this] { m_window.stopPlaying(); });
}

void WindowMediaControl::raise() {
    m_window.whenIdle([this] { m_window.showWindow(); });
}

void WindowMediaControl::quit() {
    m_window.whenIdle([this] { m_window.quit(); });
}

void WindowMediaControl::openUri(const QString& address) {
    m_window.whenIdle([this, address] { m_window.playAddress(address); });
}

void WindowMediaControl::setVolume(double volume) {
    volume = std::clamp(volume, 0.0, 1.0);
    m_window.whenIdle([this, volume] {
        m_player.setVolume(static_cast<int>(std::lround(volume * 100)));
        m_volume = volume;
        changed();
    });
}

void WindowMediaControl::setStateListener(std::function<void()> listener) {
    m_listener = std::move(listener);
}

void WindowMediaControl::changed() const {
    if (m_listener) {
        m_listener();
    }
}
