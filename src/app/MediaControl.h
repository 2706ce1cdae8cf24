#pragma once

#include <QString>

#include <functional>

// What desktop media controls see of the player.
struct MediaState {
    // From a play request until a stop, waits for buffering and reconnection
    // included: what the user asked for, not the player's momentary state.
    bool wantedPlaying = false;
    // The requested station's name ("User's station" for a typed address);
    // empty before anything was played.
    QString stationName;
    QString artist;
    QString title;
    // The address of what plays: the stream server in use, else the
    // station's playlist address.
    QString url;
    // A file:// URL of the requested station's logo; empty without one.
    QString artUrl;
    // 0.0 to 1.0.
    double volume = 1.0;
    // What NEXT and PREV would do now: play the neighbour of the chosen station.
    bool canGoNext = false;
    bool canGoPrevious = false;

    bool operator==(const MediaState&) const = default;
};

// The state desktop media controls show, and word of its changes.
class MediaStateSource {
public:
    virtual ~MediaStateSource() = default;

    virtual MediaState mediaState() const = 0;
    // listener is called after every change of mediaState(); it replaces an
    // earlier one, and an empty function removes it.
    virtual void setStateListener(std::function<void()> listener) = 0;
};

// The player's commands, the same named operations the remote words and the
// tray menu use. They run on the user-interface thread.
class MediaCommands {
public:
    virtual ~MediaCommands() = default;

    // The remote word PLAY: plays the selected station, nothing when none is selected.
    virtual void playSelected() = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    virtual void stop() = 0;
    // Plays a playlist address as the address box's Play does.
    virtual void openUri(const QString& address) = 0;
    // volume from 0.0 to 1.0.
    virtual void setVolume(double volume) = 0;
};

// The program as a whole, as the controls' application interface drives it.
class ApplicationCommands {
public:
    virtual ~ApplicationCommands() = default;

    // Shows the window and brings it to the front, as the tray's show item does.
    virtual void raise() = 0;
    // The quit sequence of "Quit / Close".
    virtual void quit() = 0;
};

// Everything desktop media controls reach, as one object usually provides it.
struct MediaControl {
    MediaStateSource& state;
    MediaCommands& commands;
    ApplicationCommands& application;
};
