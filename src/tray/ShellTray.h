#pragma once

// The notification area (stub: the tray subsystem refines this).
class ShellTray {
public:
    virtual ~ShellTray() = default;
};
