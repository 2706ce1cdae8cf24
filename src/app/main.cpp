// The one place where the real backends are chosen and handed to the window.
#include "app/ApplicationStart.h"
#include "app/COrvantaApp.h"
#include "app/LogindPowerEvents.h"
#include "display/QtSerialPortEnumerator.h"
#include "display/RegFileHive.h"
#include "display/TermiosSerialDevice.h"
#include "playback/CurlDownloader.h"
#include "playback/GstPlayer.h"
#include "playback/TimeSource.h"
#include "tray/QtShellTray.h"
#include "ui/COrvantaDlg.h"
#include "ui/ModalHost.h"

#include <QApplication>

#include <csignal>

namespace {

int runRunningCopy(int& argc, char** argv, std::atomic<std::int32_t>* command) {
    const std::unique_ptr<QApplication> app = createApplicationOrExit(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setQuitOnLastWindowClosed(false);

    QtModalHost modal;
    QString playerError;
    const std::unique_ptr<MediaPlayer> player = createGstPlayer(&playerError);
    CurlDownloader downloader;
    TermiosSerialDevice serialDevice;
    RegFileHive registry;
    QtSerialPortEnumerator serialPorts;
    QtShellTray shellTray;
    LogindPowerEvents power;
    SystemTimeSource clock;
    Platform platform{player.get(), downloader, serialDevice, registry, serialPorts,
                      shellTray,    modal,      power,        clock};

    COrvantaDlg dlg(platform);
    dlg.m_pCommand = command;
    QObject::connect(&dlg, &COrvantaDlg::ended, app.get(), [] { QCoreApplication::quit(); });
    if (!player) {
        modal.messageBox(nullptr,
                         QStringLiteral("No media player could be created:\n%1\n"
                                        "Orvanta runs without playback.")
                             .arg(playerError),
                         QStringLiteral("Orvanta"), MB_OK | MB_ICONEXCLAMATION);
    }
    dlg.OnInitDialog();
    if (dlg.isRunning()) {
        QApplication::exec();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Past a file-size limit a write must fail like one to a full disk, so the
    // save can say so, instead of the signal ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    QtModalHost modal;
    COrvantaApp theApp(modal);
    return theApp.InitInstance(argc, argv, [&](std::atomic<std::int32_t>* command) {
        return runRunningCopy(argc, argv, command);
    });
}
