// The one place where the real backends are chosen and handed to the window.
#include "app/ApplicationId.h"
#include "app/ApplicationStart.h"
#include "app/COrvantaApp.h"
#include "app/CommandFile.h"
#include "app/Environment.h"
#include "app/FindCommand.h"
#include "app/LogindPowerEvents.h"
#include "app/MprisService.h"
#include "app/NetworkManagerStatus.h"
#include "app/RemoteCommandInbox.h"
#include "app/ResolveCommand.h"
#include "app/SessionMediaControl.h"
#include "common/DataFiles.h"
#include "common/MonotonicClock.h"
#include "common/TimeSource.h"
#include "config/Preferences.h"
#include "config/RegFileHive.h"
#include "directory/DirectoryConnection.h"
#include "directory/LogoCache.h"
#include "directory/ServerResolver.h"
#include "display/LcdprocDisplayDevice.h"
#include "display/QtSerialPortEnumerator.h"
#include "display/RoutingSerialDevice.h"
#include "display/TermiosSerialDevice.h"
#include "playback/CurlDownloader.h"
#include "playback/GstPlayer.h"
#include "playback/GstRecorder.h"
#include "playback/NullMediaPlayer.h"
#include "playback/TonePlayer.h"
#include "playback/WorkerThread.h"
#include "tray/QtShellTray.h"
#include "ui/COrvantaDlg.h"
#include "ui/ModalHost.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <malloc.h>

#include <csignal>
#include <cstdio>

namespace {

QString directoryUserAgent() {
    return QStringLiteral("Orvanta/") + QStringLiteral(ORVANTA_VERSION);
}

// No display, no running copy: a search and its lines, within 20 s.
int runFind(int& argc, char** argv, const QStringList& words) {
    QCoreApplication app(argc, argv);
    CurlDownloader downloader(std::chrono::seconds(4), std::chrono::seconds(10));
    SystemServerResolver resolver;
    DirectoryConnection directory(downloader, resolver,
                                  parseDirectoryServers(environmentText("ORVANTA_DIRECTORY")),
                                  directoryUserAgent(), std::chrono::seconds(6));
    return runFindCommand(directory, words, stdout, stderr);
}

// No display, no running copy, no file: what a play request would try.
int runResolve(int& argc, char** argv, const ResolveArguments& resolve) {
    if (resolve.usage) {
        std::fputs("Usage: orvanta --resolve ADDRESS\n", stderr);
        return 1;
    }
    QCoreApplication app(argc, argv);
    CurlDownloader downloader;
    return runResolveCommand(downloader, resolve.address, stdout, stderr);
}

int runRunningCopy(int& argc, char** argv, CommandQueue* command) {
    const std::unique_ptr<QApplication> app = createApplicationOrExit(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));
    // Lets desktops, Wayland ones included, match the window to its entry and icon.
    QGuiApplication::setDesktopFileName(applicationId());
    QApplication::setQuitOnLastWindowClosed(false);

    // The data directory is the working directory: a start from the menu has
    // made its own the working directory through the descriptor it checked
    // (enterDataDirectory), so the names stay relative to that one.
    const DataFiles files;
    QtModalHost modal;
    Preferences preferences(
        Preferences::defaultFilePath(environmentText("XDG_CONFIG_HOME"), environmentText("HOME")),
        QDir(QStandardPaths::writableLocation(QStandardPaths::MusicLocation))
            .filePath(QStringLiteral("Orvanta")));
    // Made before the player, which it taps, and so gone after it.
    GstRecorder recorder(
        defaultLookbackPath(environmentText("XDG_CACHE_HOME"), environmentText("HOME")));
    const QByteArray audioSink = audioSinkFromEnvironment();
    // Made before the player, which asks it why a server cannot be reached.
    CurlDownloader downloader;
    QString playerError;
    const std::unique_ptr<MediaPlayer> gstPlayer =
        createGstPlayer(audioSink, &playerError, &recorder, &downloader);
    NullMediaPlayer nullPlayer;
    MediaPlayer& player = gstPlayer ? *gstPlayer : nullPlayer;
    TermiosSerialDevice serialPort;
    SteadyMonotonicClock steadyClock;
    LcdprocDisplayDevice lcdproc(LcdprocDisplayDevice::Timing{}, steadyClock);
    RoutingSerialDevice serialDevice(serialPort, lcdproc);
    RegFileHive registry(
        RegFileHive::defaultPath(environmentText("XDG_CONFIG_HOME"), QDir::homePath()));
    QtSerialPortEnumerator serialPorts;
    QtShellTray shellTray;
    LogindPowerEvents power;
    SystemTimeSource clock;
    RemoteCommandInbox inbox(
        command, clock,
        QFile::encodeName(files.path(QString::fromLatin1(kCommandFileName))).toStdString());
    NetworkManagerStatus network(QDBusConnection::systemBus());
    QString toneError;
    const std::unique_ptr<TonePlayer> gstTone = createGstTonePlayer(audioSink, &toneError);
    if (!gstTone && gstPlayer) {
        std::fprintf(stderr, "orvanta: no alarm tone: %s\n", qPrintable(toneError));
    }
    NullTonePlayer nullTone;
    SystemServerResolver resolver;
    DirectoryConnection directory(downloader, resolver,
                                  parseDirectoryServers(environmentText("ORVANTA_DIRECTORY")),
                                  directoryUserAgent());
    ThreadWorker worker;
    LogoCache logos(
        downloader, clock,
        LogoCache::defaultFolder(environmentText("XDG_CACHE_HOME"), environmentText("HOME")),
        directoryUserAgent());
    Platform platform{player,
                      downloader,
                      worker,
                      serialDevice,
                      registry,
                      serialPorts,
                      shellTray,
                      modal,
                      power,
                      clock,
                      inbox,
                      preferences,
                      gstTone ? *gstTone : nullTone,
                      steadyClock,
                      directory,
                      network,
                      recorder,
                      files,
                      logos};

    COrvantaDlg dlg(platform);
    QObject::connect(&dlg, &COrvantaDlg::ended, app.get(), [] { QCoreApplication::quit(); });
    if (!gstPlayer) {
        modal.messageBox(nullptr,
                         QStringLiteral("No media player could be created:\n%1\n"
                                        "Orvanta runs without playback.")
                             .arg(playerError),
                         QStringLiteral("Orvanta"), MB_OK | MB_ICONEXCLAMATION);
    }
    SessionMediaControl mediaControl(dlg.session(), &logos);
    MprisService mpris(mediaControl.control(), QDBusConnection::sessionBus(), applicationId());
    dlg.OnInitDialog();
    if (dlg.isRunning()) {
        QApplication::exec();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // glibc gives threads that allocate at once arenas of their own, up to 8
    // a core, and GStreamer's streaming threads each kept one. Two arenas
    // keep about a megabyte off a playing program at no measurable CPU cost;
    // it has to be set before any thread starts.
    mallopt(M_ARENA_MAX, 2);
    // Past a file-size limit a write must fail like one to a full disk, so the
    // save can say so, instead of the signal ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    if (const ResolveArguments resolve = resolveArguments(argc, argv); resolve.isResolve) {
        return runResolve(argc, argv, resolve);
    }
    if (const FindArguments find = findArguments(argc, argv); find.isFind) {
        return runFind(argc, argv, find.words);
    }
    QtModalHost modal;
    COrvantaApp theApp(modal);
    return theApp.InitInstance(
        argc, argv, [&](CommandQueue* command) { return runRunningCopy(argc, argv, command); });
}
