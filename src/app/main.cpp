// Interim entry point: the backends are wired in as they land.
#include "app/LogindPowerEvents.h"
#include "display/RegistryHive.h"
#include "display/SerialDevice.h"
#include "display/SerialPortEnumerator.h"
#include "playback/Downloader.h"
#include "playback/TimeSource.h"
#include "tray/ShellTray.h"
#include "ui/COrvantaDlg.h"
#include "ui/ModalHost.h"

#include <QApplication>

namespace {
struct NoDownloader : Downloader {
    bool download(const QString&, const QString&) override { return false; }
};
struct NoSerial : SerialDevice {
    bool open(const QString&, const LineSettings&) override { return false; }
    void close() override {}
    WriteResult writeByte(std::uint8_t, std::chrono::milliseconds) override {
        return WriteResult::Failed;
    }
    int pendingOutput() override { return 0; }
};
struct NoHive : RegistryHive {
    bool createKey(const QString&) override { return false; }
    std::optional<Value> queryValue(const QString&, const QString&) override { return {}; }
    bool setValue(const QString&, const QString&, const Value&) override { return false; }
};
struct NoPorts : SerialPortEnumerator {
    QStringList portNames() override { return {}; }
};
struct NoTray : ShellTray {};
struct Clock : TimeSource {
    std::int64_t now() override { return 0; }
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    NoDownloader downloader;
    NoSerial serial;
    NoHive hive;
    NoPorts ports;
    NoTray tray;
    QtModalHost modal;
    LogindPowerEvents power;
    Clock clock;
    Platform platform{nullptr, downloader, serial, hive, ports, tray, modal, power, clock};
    COrvantaDlg dlg(platform);
    QObject::connect(&dlg, &COrvantaDlg::ended, &app, [] { QCoreApplication::quit(); });
    dlg.OnInitDialog();
    if (dlg.isRunning()) {
        QApplication::exec();
    }
    return 0;
}
