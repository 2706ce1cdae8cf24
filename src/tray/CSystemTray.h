#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

class ShellTray;

// The notification-area icon (stub).
class CSystemTray : public QObject {
    Q_OBJECT
public:
    explicit CSystemTray(ShellTray& shell, QObject* parent = nullptr)
        : QObject(parent), m_shell(shell) {}
    bool SetTooltipText(const QString&) { return false; }
    bool ShowBalloon(const QString&, const QString&, unsigned, unsigned) { return false; }

private:
    ShellTray& m_shell;
};
