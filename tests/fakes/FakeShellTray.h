#pragma once
// Placeholder until the shell tray's fake lands.
#include "tray/ShellTray.h"

class FakeShellTray : public ShellTray {};
