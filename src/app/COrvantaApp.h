#pragma once

#include "app/SharedSlots.h"
#include "session/RemoteCommand.h"

#include <QString>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

class ModalHost;

// The application object. At start it decides, before any GUI object exists,
// whether this process becomes the running copy of Orvanta or only hands its
// command-line word to the copy that runs. It keeps no state between calls.
// Main thread only.
class COrvantaApp {
public:
    // The option of the desktop entry: run in Orvanta's data directory, or
    // bring the running copy's window to the front.
    static constexpr std::string_view kFromMenuOption = "--from-menu";

    // Runs the program as the running copy: creates the application object,
    // the backends and the window, hands the command queue to the window's
    // inbox and returns the process's exit status. commands stays valid until
    // it returns.
    using RunningCopy = std::function<int(CommandQueue* commands)>;
    // How long a second start waits for room in a full command queue.
    static constexpr std::chrono::milliseconds kQueueWait{1000};

    // modal shows the "Information" box; hasDisplay tells whether a box can be
    // seen at all. executablePath keys the shared slots.
    explicit COrvantaApp(ModalHost& modal, std::string executablePath = currentExecutablePath(),
                         std::function<bool()> hasDisplay = displayAvailableFromEnvironment);

    // The process's exit status: the running copy's, 0 for a forwarded (or
    // already pending) command, 1 when nothing was forwarded (the command
    // queue stayed full, or the word is none of the commands), or a start from
    // the menu found its data directory unsafe (and said why), 2 when the
    // shared slots cannot be opened. --help and --version as the only
    // argument print and return 0 before anything else. argc and argv outlive the call, as a
    // QApplication created inside needs.
    int InitInstance(int& argc, char** argv, const RunningCopy& runRunningCopy);

    // What a box can be shown on, judged from QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY.
    static bool displayAvailable(std::string_view qpaPlatform, std::string_view display,
                                 std::string_view waylandDisplay);
    static bool displayAvailableFromEnvironment();

private:
    int forward(int& argc, char** argv, const QString& tail, SharedSlots& slots);
    // Queues command for the running copy, waiting for room up to kQueueWait.
    static int handOver(OrvantaCommand command, const QString& word, CommandQueue& queue);
    // Shows text in a box, or prints it when no box can be seen.
    void tell(int& argc, char** argv, const QString& text, const QString& caption, unsigned type);

    ModalHost& m_modal;
    std::string m_executablePath;
    std::function<bool()> m_hasDisplay;
};

// The arguments after the program's name, joined by single blanks.
QString commandLineTail(int argc, const char* const* argv);
