/*
 * Settles at start what a process is to do: print help or version, become the running copy, or
 * pass a word to the copy that runs. InitInstance works through the sole options, the data
 * directory, the runtime directory and the shared slots, and then tries to take the running copy's
 * role. Only a process that does not get that role goes on to forward or handOver, which post into
 * the command queue held by the slots. What must be said to the user goes through tell, which
 * picks a box or stderr. A QApplication is made here only inside tell; the running copy makes its
 * own in the callback.
 */
#include "app/COrvantaApp.h"

#include "app/DataDirectory.h"
#include "app/Environment.h"
#include "app/RuntimeDirectory.h"
#include "session/RemoteCommand.h"
#include "ui/ModalHost.h"

#include <QApplication>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

const char* const kAlreadyRunning =
    "Orvanta is already running.\nYou can use command line to control Orvanta.\n"
    "STOP, NEXT, PREV, PLAY commands are available.";

const char* const kHelp =
    "Usage: orvanta [PLAY | STOP | NEXT | PREV]\n"
    "       orvanta --from-menu\n"
    "       orvanta --resolve ADDRESS\n"
    "       orvanta --help | --version\n"
    "\n"
    "Orvanta is an internet-radio receiver. The first start opens its window and\n"
    "keeps its files in the current directory. While it runs, a second start\n"
    "with one of these words hands it a command:\n"
    "  PLAY         play the selected station\n"
    "  STOP         stop playing\n"
    "  NEXT         play the next station\n"
    "  PREV         play the previous station\n"
    "\n"
    "  --from-menu  start as the application menu does: keep the files in\n"
    "               $XDG_DATA_HOME/orvanta (~/.local/share/orvanta), or bring\n"
    "               the window of the running copy to the front\n"
    "  --resolve ADDRESS\n"
    "               print the servers a station's address gives, one a line\n"
    "               in the order they would be tried, each with its title\n"
    "               after a tab, or why there is nothing to play\n"
    "  --help       print this help and exit\n"
    "  --version    print the version and exit\n";

// Statuses of a start that does not run as the running copy; kNotForwarded also ends a menu start
// whose data directory was refused.
enum ExitStatus : int { kForwarded = 0, kNotForwarded = 1, kNoSlots = 2 };

}  // namespace

// Skips argv[0], so no arguments give an empty text. "orvanta PLAY" gives "PLAY", and "orvanta
// PLAY NOW" gives "PLAY NOW", which forward looks up as one word.
QString commandLineTail(int argc, const char* const* argv) {
    QString tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            tail += QLatin1Char(' ');
        }
        tail += QString::fromLocal8Bit(argv[i]);
    }
    return tail;
}

COrvantaApp::COrvantaApp(ModalHost& modal, std::string executablePath,
                         std::function<bool()> hasDisplay)
    : m_modal(modal),
      m_executablePath(std::move(executablePath)),
      m_hasDisplay(std::move(hasDisplay)) {}

int COrvantaApp::InitInstance(int& argc, char** argv, const RunningCopy& runRunningCopy) {
    // Options count only as the sole argument. With "--help PLAY" argc is 3, this view stays
    // empty, and the whole text is treated as a command word further down.
    const std::string_view only = argc == 2 ? std::string_view(argv[1]) : std::string_view();
    if (only == "--help") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (only == "--version") {
        std::printf("orvanta %s\n", ORVANTA_VERSION);
        return 0;
    }
    const bool fromMenu = only == kFromMenuOption;
    if (fromMenu) {
        QString error;
        bool refused = false;
        // Has to come before the running copy starts, because that copy keeps its files in
        // whatever directory is current.
        if (!enterDataDirectory(dataDirectoryPathFromEnvironment(), &error, &refused)) {
            // The two kinds of failure part here: a refused directory ends the start, while one
            // that is merely missing or unusable gives a warning and the start goes on where it
            // is.
            if (refused) {
                // Never play from, nor save into, files that others control.
                tell(argc, argv,
                     QStringLiteral("Orvanta cannot keep its files in its data directory:\n") +
                         error + QLatin1Char('.'),
                     QStringLiteral("Error!"), MB_OK | MB_ICONERROR);
                return kNotForwarded;
            }
            std::fprintf(stderr, "orvanta: %s; staying in the current directory\n",
                         error.toLocal8Bit().constData());
        }
    }
    const QString tail = fromMenu ? QString() : commandLineTail(argc, argv);

    const RuntimeDirectory directory =
        chooseRuntimeDirectory(runtimeDirectoryCandidatesFromEnvironment(), ::getuid());
    // Holds the reason of whichever step failed: the choice of directory first, replaced by the
    // result of opening the slots once there is a path to open them in.
    std::string error = directory.error;
    std::unique_ptr<SharedSlots> slots;
    if (!directory.path.empty()) {
        SharedSlots::Opened opened = SharedSlots::open(directory.path, m_executablePath);
        slots = std::move(opened.slots);
        error = std::move(opened.error);
    }
    if (!slots) {
        std::fprintf(stderr, "orvanta: cannot open the slots shared with other copies: %s\n",
                     error.c_str());
        return kNoSlots;
    }

    // The queue belongs to slots, a local of this function, so the pointer handed over stays good
    // exactly until the callback returns.
    if (slots->becomeRunningCopy()) {
        return runRunningCopy(&slots->commands());
    }
    // A second start from the menu asks for the window instead of showing the "already running"
    // box, which would be of no use to someone who clicked an icon.
    if (fromMenu) {
        return handOver(kCommandShow, QStringLiteral("--from-menu"), slots->commands());
    }
    return forward(argc, argv, tail, *slots);
}

// Has three outcomes: a known word is queued; an unknown or empty one counts as done if some
// command is already waiting; otherwise the user is told that a copy runs, and the status is 1.
int COrvantaApp::forward(int& argc, char** argv, const QString& tail, SharedSlots& slots) {
    if (const OrvantaCommand command = commandFromWord(tail); command != kCommandNone) {
        return handOver(command, tail, slots.commands());
    }
    if (slots.commands().front() != kCommandNone) {
        return kForwarded;
    }

    tell(argc, argv, QString::fromLatin1(kAlreadyRunning), QStringLiteral("Information"),
         MB_OK | MB_ICONINFORMATION);
    return kNotForwarded;
}

int COrvantaApp::handOver(OrvantaCommand command, const QString& word, CommandQueue& queue) {
    // False means the queue stayed full for the whole of kQueueWait, 1000 milliseconds; the
    // command is then dropped, not kept for later.
    if (queue.postWithin(command, kQueueWait)) {
        return kForwarded;
    }
    std::fprintf(stderr,
                 "orvanta: %s was not handed over: the running copy has %zu commands waiting\n",
                 word.toLocal8Bit().constData(), CommandQueue::kCapacity);
    return kNotForwarded;
}

void COrvantaApp::tell(int& argc, char** argv, const QString& text, const QString& caption,
                       unsigned type) {
    // Must be asked before any QApplication is made, since Qt ends the process when it finds no
    // display. The caption and the box type are lost on this path.
    if (!m_hasDisplay()) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return;
    }
    std::unique_ptr<QApplication> application;
    // A box needs an application object, and Qt allows one at a time, so an existing one is used.
    // One made here lives just until the box is closed.
    if (QCoreApplication::instance() == nullptr) {
        application = std::make_unique<QApplication>(argc, argv);
    }
    m_modal.messageBox(nullptr, text, caption, type);
}

// True as soon as one listed platform has its display. With "wayland;xcb", DISPLAY set and
// WAYLAND_DISPLAY empty, the first entry fails and the second gives true; "offscreen" alone gives
// false.
bool COrvantaApp::displayAvailable(std::string_view qpaPlatform, std::string_view display,
                                   std::string_view waylandDisplay) {
    // With no platform asked for, either kind of display will do.
    if (qpaPlatform.empty()) {
        return !display.empty() || !waylandDisplay.empty();
    }
    // A list such as "wayland;xcb" is tried in order; "name:options" picks options.
    while (!qpaPlatform.empty()) {
        // For the last entry find gives npos: substr then takes all that is left, and the list
        // becomes empty, which ends the loop.
        const std::size_t end = qpaPlatform.find(';');
        std::string_view name = qpaPlatform.substr(0, end);
        qpaPlatform =
            end == std::string_view::npos ? std::string_view() : qpaPlatform.substr(end + 1);
        // Cuts the options off, so "xcb:name=value" is judged as "xcb"; without a colon the name
        // stays whole.
        name = name.substr(0, name.find(':'));
        if (name == "xcb") {
            if (!display.empty()) {
                return true;
            }
        } else if (name.starts_with("wayland")) {
            if (!waylandDisplay.empty()) {
                return true;
            }
        } else if (!name.empty() && name != "offscreen" && name != "minimal" &&
                   name != "minimalegl") {
            // Frame-buffer and remote platforms show on a screen of their own.
            return true;
        }
    }
    return false;
}

bool COrvantaApp::displayAvailableFromEnvironment() {
    return displayAvailable(environment("QT_QPA_PLATFORM"), environment("DISPLAY"),
                            environment("WAYLAND_DISPLAY"));
}
