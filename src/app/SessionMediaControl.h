#pragma once

#include "app/MediaControl.h"

#include <QMetaObject>

class Session;

// Desktop media controls over the session: every command is submitted to it
// as the named operation it is, and the state is what its tuner, poller and
// clock radio hold. Lives on the user-interface thread, no longer
// than the session.
class SessionMediaControl final : public MediaStateSource,
                                  public MediaCommands,
                                  public ApplicationCommands {
public:
    explicit SessionMediaControl(Session& session);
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
    std::function<void()> m_listener;
    QMetaObject::Connection m_connection;
    QMetaObject::Connection m_volumeConnection;
};
