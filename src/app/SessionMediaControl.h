#pragma once

#include "app/MediaControl.h"

#include <QMetaObject>

class ClockRadio;
class Session;
class StatusPoller;
class Tuner;

// Desktop media controls over the session: every command is submitted to it
// as the named operation it is, and the state is what the tuner, the poller
// and the clock radio hold. Lives on the user-interface thread, no longer
// than the session.
class SessionMediaControl final : public MediaStateSource,
                                  public MediaCommands,
                                  public ApplicationCommands {
public:
    SessionMediaControl(Session& session, const Tuner& tuner, const StatusPoller& poller,
                        ClockRadio& clockRadio);
    ~SessionMediaControl() override;
    SessionMediaControl(const SessionMediaControl&) = delete;
    SessionMediaControl& operator=(const SessionMediaControl&) = delete;

    MediaControl control() { return {*this, *this, *this}; }

    MediaState mediaState() const override;
    void playSelected() override;
    void next() override;
    void previous() override;
    void stop() override;
    void raise() override;
    void quit() override;
    void openUri(const QString& address) override;
    void setVolume(double volume) override;
    void setStateListener(std::function<void()> listener) override;

private:
    void changed() const;

    Session& m_session;
    const Tuner& m_tuner;
    const StatusPoller& m_poller;
    ClockRadio& m_clockRadio;
    std::function<void()> m_listener;
    QMetaObject::Connection m_connection;
    QMetaObject::Connection m_volumeConnection;
};
