#include "app/COrvantaApp.h"

#include "app/DataDirectory.h"
#include "app/Environment.h"
#include "app/RuntimeDirectory.h"
#include "ui/ModalHost.h"
#include "ui/RemoteCommand.h"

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
    "  --help       print this help and exit\n"
    "  --version    print the version and exit\n";

enum ExitStatus : int { kForwarded = 0, kNotForwarded = 1, kNoSlots = 2 };

}  // namespace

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
        if (!enterDataDirectory(dataDirectoryPathFromEnvironment(), &error)) {
            std::fprintf(stderr, "orvanta: %s; staying in the current directory\n",
                         error.toLocal8Bit().constData());
        }
    }
    const QString tail = fromMenu ? QString() : commandLineTail(argc, argv);

    const RuntimeDirectory directory =
        chooseRuntimeDirectory(runtimeDirectoryCandidatesFromEnvironment(), ::getuid());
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

    if (slots->becomeRunningCopy()) {
        return runRunningCopy(&slots->command());
    }
    if (fromMenu) {
        // A command still waiting is not overwritten: the earlier request wins here.
        std::int32_t none = kCommandNone;
        slots->command().compare_exchange_strong(none, kCommandShow);
        return kForwarded;
    }
    return forward(argc, argv, tail, *slots);
}

int COrvantaApp::forward(int& argc, char** argv, const QString& tail, SharedSlots& slots) {
    if (const OrvantaCommand command = commandFromWord(tail); command != kCommandNone) {
        slots.command().store(command);
    }
    if (slots.command().load() != kCommandNone) {
        return kForwarded;
    }

    const QString text = QString::fromLatin1(kAlreadyRunning);
    if (!m_hasDisplay()) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return kNotForwarded;
    }
    std::unique_ptr<QApplication> application;
    if (QCoreApplication::instance() == nullptr) {
        application = std::make_unique<QApplication>(argc, argv);
    }
    m_modal.messageBox(nullptr, text, QStringLiteral("Information"), MB_OK | MB_ICONINFORMATION);
    return kNotForwarded;
}

bool COrvantaApp::displayAvailable(std::string_view qpaPlatform, std::string_view display,
                                   std::string_view waylandDisplay) {
    if (qpaPlatform.empty()) {
        return !display.empty() || !waylandDisplay.empty();
    }
    // A list such as "wayland;xcb" is tried in order; "name:options" picks options.
    while (!qpaPlatform.empty()) {
        const std::size_t end = qpaPlatform.find(';');
        std::string_view name = qpaPlatform.substr(0, end);
        qpaPlatform =
            end == std::string_view::npos ? std::string_view() : qpaPlatform.substr(end + 1);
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
