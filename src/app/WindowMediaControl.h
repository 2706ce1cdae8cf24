#pragma once

#include "app/MediaControl.h"

#include <QMetaObject>

class COrvantaDlg;
class MediaPlayer;

// Desktop media controls over the main window: every operation is one of the
// window's named operations, and the state is what the tuner and the poller
// hold. Lives on the user-interface thread, no longer than the window.
class WindowMediaControl final : public MediaControl {
public:
    WindowMediaControl(COrvantaDlg& window, MediaPlayer& player);
    ~WindowMediaControl() override;
    WindowMediaControl(const WindowMediaControl&) = delete;
    WindowMediaControl& operator=(const WindowMediaControl&) = delete;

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

    COrvantaDlg& m_window;
    MediaPlayer& m_player;
    std::function<void()> m_listener;
    QMetaObject::Connection m_connection;
    QMetaObject::Connection m_volumeConnection;
};
