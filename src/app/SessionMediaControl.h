#pragma once

#include "app/MediaControl.h"

#include <QMetaObject>

class LogoCache;
class Session;

// Desktop media controls over the session: every command is submitted to it
// as the named operation it is, and the state is what its tuner, poller and
// clock radio hold. Lives on the user-interface thread, no longer
// than the session. The station's logo comes from logos, when given.
class SessionMediaControl final : public MediaStateSource,
                                  public MediaCommands,
                                  public ApplicationCommands {
public:
    explicit SessionMediaControl(Session& session, LogoCache* logos = nullptr);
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
    LogoCache* m_logos;
    std::function<void()> m_listener;
    QMetaObject::Connection m_connection;
    QMetaObject::Connection m_volumeConnection;
    QMetaObject::Connection m_logoConnection;
};
