#pragma once

#include <functional>

class ReentryGate;

// Runs a blocking call (a download) on a worker thread and waits for it in a
// nested event loop that delivers no user input, so the window and the tray
// stay drawn while the caller waits. The gate is busy for the whole wait.
// Returns when the call has ended; an exception of the call is thrown here.
// Call it from the user-interface thread; work must not touch widgets.
void runOffThread(ReentryGate& gate, const std::function<void()>& work);
