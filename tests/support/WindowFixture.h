#pragma once

#include "common/DataFiles.h"
#include "config/Preferences.h"
#include "directory/DirectoryConnection.h"
#include "directory/LogoCache.h"
#include "fakes/FakeCommandInbox.h"
#include "fakes/FakeDownloader.h"
#include "fakes/FakeMediaPlayer.h"
#include "fakes/FakeMemoryFetcher.h"
#include "fakes/FakeModalHost.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/FakeNetworkStatus.h"
#include "fakes/FakePowerEvents.h"
#include "fakes/FakeRecorder.h"
#include "fakes/FakeRegistryHive.h"
#include "fakes/FakeSerialDevice.h"
#include "fakes/FakeSerialPortEnumerator.h"
#include "fakes/FakeServerResolver.h"
#include "fakes/FakeShellTray.h"
#include "fakes/FakeTimeSource.h"
#include "fakes/FakeTonePlayer.h"
#include "fakes/InlineWorker.h"
#include "support/QtPrinters.h"
#include "support/Waits.h"
#include "ui/COrvantaDlg.h"
#include "ui/DialogTemplate.h"
#include "ui/ListBox.h"
#include "ui/Platform.h"
#include "ui/Resources.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>

// The period of the session's timer, which polls the player and takes commands.
inline constexpr std::chrono::milliseconds kSessionPeriod{10};

// Resolves a request at once, inline, unless a test asks for the real worker
// thread, as the program has, to see what happens while a download runs.
struct FixtureWorker : WorkerThread {
    void run(std::function<void()> work, QObject* context, std::function<void()> done) override {
        if (onAThread) {
            thread.run(std::move(work), context, std::move(done));
        } else {
            inlineWorker.run(std::move(work), context, std::move(done));
        }
    }
    void finish() override { thread.finish(); }
    bool onAThread = false;
    InlineWorker inlineWorker;
    ThreadWorker thread;
};

// A main window built on fakes of every platform seam, in the test process's
// private working directory. Construct, arrange files or fakes, then init().
struct WindowFixture {
    FakeMediaPlayer player;
    FakeDownloader downloader;
    FakeSerialDevice serialDevice;
    FakeRegistryHive registry;
    FakeSerialPortEnumerator serialPorts;
    FakeShellTray shellTray;
    FakeModalHost modal;
    FakePowerEvents power;
    FakeTimeSource clock;
    FakeCommandInbox inbox;
    // A preferences file of the fixture's own, gone with it.
    QTemporaryDir preferencesDir;
    Preferences preferences{preferencesDir.filePath(QStringLiteral("orvanta.conf")),
                            preferencesDir.filePath(QStringLiteral("Music"))};
    FakeTonePlayer tone;
    FakeMonotonicClock steadyClock;
    FakeMemoryFetcher directoryFetcher;
    FakeServerResolver directoryResolver;
    DirectoryConnection directory{directoryFetcher,
                                  directoryResolver,
                                  {QStringLiteral("http://directory.test")},
                                  QStringLiteral("Orvanta/1.0")};
    FakeNetworkStatus network;
    FakeRecorder recorder;
    DataFiles files;  // the test process's working directory
    FixtureWorker worker;
    QTemporaryDir logosDir;
    FakeMemoryFetcher logoFetcher;
    LogoCache logos{logoFetcher, clock, logosDir.filePath(QStringLiteral("logos")),
                    QStringLiteral("Orvanta/1.0")};
    Platform platform{player,      downloader,  worker, serialDevice, registry,
                      serialPorts, shellTray,   modal,  power,        clock,
                      inbox,       preferences, tone,   steadyClock,  directory,
                      network,     recorder,    files,  logos};
    std::unique_ptr<COrvantaDlg> window;

    // The directory is taken as offered already, so a window started on no
    // stations does not open "Find stations" unless a test asks for it.
    WindowFixture() {
        removeFiles();
        preferences.setDirectoryOffered(true);
    }

    // Builds the window and runs its initialisation, as the program does.
    COrvantaDlg& init() {
        window = std::make_unique<COrvantaDlg>(platform);
        window->OnInitDialog();
        return *window;
    }

    // Builds the window without initialising it.
    COrvantaDlg& construct() {
        window = std::make_unique<COrvantaDlg>(platform);
        return *window;
    }

    // Runs the event loop until done() holds or the deadline passes.
    static bool spinUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!done()) {
            if (deadline.hasExpired()) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    // Lets the window's own timer run n ticks.
    void runTicks(int n) {
        for (int i = 0; i < n; ++i) {
            window->OnTimer(0);
        }
    }

    static void removeFiles() {
        for (const char* name : {"Stations.settings", "Settings.settings", "playlist.txt",
                                 "command", "orvanta.conf", "History.txt"}) {
            QFile::remove(QString::fromLatin1(name));
        }
    }
};

// The window's controls, found by their ids as a user finds them.
inline ListBox stationsList(const COrvantaDlg& window) {
    return ListBox(dialogControlAs<QListWidget>(window, res::IDC_STATIONSLIST));
}
inline ListBox serversList(const COrvantaDlg& window) {
    return ListBox(dialogControlAs<QListWidget>(window, res::IDC_ADDRESSLIST));
}
inline QLineEdit* addressEdit(const COrvantaDlg& window) {
    return dialogControlAs<QLineEdit>(window, res::IDC_ADDRESS);
}
inline QLabel* label(const COrvantaDlg& window, int id) {
    return dialogControlAs<QLabel>(window, id);
}
inline QCheckBox* checkBox(const COrvantaDlg& window, int id) {
    return dialogControlAs<QCheckBox>(window, id);
}
