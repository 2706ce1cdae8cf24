/*
 * Checks how the window opens, configures and closes its serial display link, and how the ports on
 * offer are found. Most window tests store settings in the fixture's registry, start the window
 * and look at a fake serial device. One test swaps in the file-backed store and the termios device
 * and reads a pseudo terminal from its other end. The enumerator tests work on a temporary
 * directory of links and on a fake LCD server pumped from a second thread.
 */
#include "config/CRegistry.h"
#include "config/ConfigurationManager.h"
#include "config/RegFileHive.h"
#include "display/QtSerialPortEnumerator.h"
#include "display/TermiosSerialDevice.h"
#include "support/FakeLcdServer.h"
#include "support/WindowFixture.h"
#include "ui/CConfigurationDlg.h"
#include "ui/Resources.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

const QString kKey = QStringLiteral("Software\\Orvanta");

// Writes through ConfigurationManager, in the text form the window reads: "e" comes back as even
// parity and "2" as two stop bits. Call it before the window starts, since the link is opened
// then.
void storeSettings(RegistryHive& hive, const QString& port, const QString& baud,
                   const QString& dataBits, const QString& stopBits, const QString& parity) {
    ConfigurationManager config(hive);
    config.savePortNameString(port);
    config.saveBaudRateString(baud);
    config.saveDataBitsString(dataBits);
    config.saveStopBitsString(stopBits);
    config.saveParityString(parity);
}

TEST(WindowDisplay, OpensTheLinkWithTheStoredSettingsAtStartUp) {
    WindowFixture fixture;
    storeSettings(fixture.registry, QStringLiteral("/dev/ttyUSB3"), QStringLiteral("19200"),
                  QStringLiteral("7"), QStringLiteral("2"), QStringLiteral("e"));
    COrvantaDlg& window = fixture.init();
    EXPECT_TRUE(window.serial().isOpen());
    EXPECT_EQ(fixture.serialDevice.portName, QStringLiteral("/dev/ttyUSB3"));
    EXPECT_EQ(fixture.serialDevice.settings,
              (LineSettings{19200, 7, LineSettings::Parity::Even, LineSettings::StopBits::Two}));
}

TEST(WindowDisplay, WithoutStoredSettingsUsesTheDefaultsAndCreatesTheKey) {
    WindowFixture fixture;
    fixture.init();
    EXPECT_EQ(fixture.serialDevice.openCalls, 1);
    // With nothing stored the port name is empty, yet the device is still asked to open once.
    EXPECT_EQ(fixture.serialDevice.portName, QString());
    EXPECT_EQ(fixture.serialDevice.settings,
              (LineSettings{9600, 8, LineSettings::Parity::None, LineSettings::StopBits::One}));
    EXPECT_TRUE(fixture.registry.keys.count(kKey));
}

TEST(WindowDisplay, SettingsButtonStoresTheChoiceWithoutReopeningTheLink) {
    WindowFixture fixture;
    COrvantaDlg& window = fixture.init();
    // Counted after the start, so a difference later can only come from the settings dialog.
    const int opens = fixture.serialDevice.openCalls;
    // Clicks the dialog's own OK button, so that its saving code runs; returning IDOK alone would
    // store nothing.
    fixture.modal.answerNext([](QDialog* dialog) {
        dialogControlAs<QComboBox>(*dialog, res::IDC_BAUDRATE)
            ->setCurrentText(QStringLiteral("115200"));
        dialogControlAs<QAbstractButton>(*dialog, res::IDOK)->click();
        return IDOK;
    });
    ASSERT_TRUE(window.dispatch(COrvantaDlg::Notification::Command, res::IDC_SERIALPORTSETTINGS));
    EXPECT_EQ(fixture.modal.dialogTitles, QList<QString>{QStringLiteral("Configuration")});
    EXPECT_EQ(ConfigurationManager(fixture.registry).getBaudRateString(), QStringLiteral("115200"));
    EXPECT_EQ(fixture.serialDevice.openCalls, opens);
    // The open link keeps the 9600 it started with, although the store already holds 115200.
    EXPECT_EQ(fixture.serialDevice.settings.baudRate, 9600);

    // Resuming opens the link with the settings read again, which is where the stored rate takes
    // effect.
    fixture.power.suspend();
    fixture.power.resume();
    EXPECT_EQ(fixture.serialDevice.settings.baudRate, 115200) << "the new rate applies on resume";
}

// The real store and the real port: a pty named in the user's store.
TEST(WindowDisplay, QuitSendsFourLineFeedsToThePortNamedInTheStore) {
    int master = -1;
    int slave = -1;
    char name[256] = {};
    // The device opens the slave side by its name, so the descriptor returned here is closed at
    // once; the master stays open to read what the window sends.
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);

    QTemporaryDir config;
    RegFileHive hive(config.path() + QStringLiteral("/orvanta/registry.reg"));
    storeSettings(hive, QString::fromLocal8Bit(name), QStringLiteral("9600"), QStringLiteral("8"),
                  QStringLiteral("1"), QStringLiteral("n"));
    TermiosSerialDevice device;
    QtSerialPortEnumerator ports;
    WindowFixture fixture;
    // Takes the fixture's parts except for the device, the store and the port enumerator, which
    // are the real ones. The entries go by position, so their order must follow Platform's.
    Platform platform{fixture.player,
                      fixture.downloader,
                      fixture.worker,
                      device,
                      hive,
                      ports,
                      fixture.shellTray,
                      fixture.modal,
                      fixture.power,
                      fixture.clock,
                      fixture.inbox,
                      fixture.preferences,
                      fixture.tone,
                      fixture.steadyClock,
                      fixture.directory,
                      fixture.network,
                      fixture.recorder,
                      fixture.files,
                      fixture.logos};
    {
        // The inner block destroys the window while everything it refers to is still alive.
        COrvantaDlg window(platform);
        window.OnInitDialog();
        ASSERT_TRUE(window.serial().isOpen());
        window.OnBnClickedOk();
        EXPECT_FALSE(window.serial().isOpen());
    }

    // Whatever the start-up wrote comes first; the quit's line feeds end the stream.
    QByteArray got;
    // A limit on the whole wait. Each poll lasts at most 100 ms, so the deadline is looked at
    // regularly even if nothing arrives.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Tests the collected bytes and not a single read, so line feeds split over two reads are
    // still recognised.
    while (!got.endsWith("\n\n\n\n") && std::chrono::steady_clock::now() < deadline) {
        pollfd waiter{master, POLLIN, 0};
        if (::poll(&waiter, 1, 100) > 0) {
            char buffer[256];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            // On Linux, reading the master fails once the slave side is closed and its output is
            // used up, so nothing more can come.
            if (n <= 0) {
                break;
            }
            got.append(buffer, n);
        }
    }
    ::close(master);
    EXPECT_TRUE(got.endsWith("\n\n\n\n")) << got.toHex().toStdString();
}

TEST(PortEnumerator, ListsStableAliasesThatNameDevices) {
    int master = -1;
    int slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    QTemporaryDir byId;
    // Three kinds of entry are set up: a link to a terminal device, a link whose target does not
    // exist, and a plain file. Only the first may be listed.
    const QString alias = byId.filePath(QStringLiteral("usb-Display_1234-if00-port0"));
    ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(name), alias));
    ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent/ttyUSB9"),
                            byId.filePath(QStringLiteral("usb-Unplugged"))));
    QFile plain(byId.filePath(QStringLiteral("notes")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));

    QtSerialPortEnumerator ports(byId.path());
    const SerialPortEnumerator::Listing listing = ports.listPorts();
    EXPECT_TRUE(listing.error.isEmpty());
    EXPECT_TRUE(listing.ports.contains(alias));
    EXPECT_FALSE(listing.ports.contains(byId.filePath(QStringLiteral("usb-Unplugged"))));
    EXPECT_FALSE(listing.ports.contains(plain.fileName()));
    EXPECT_TRUE(ports.isCharacterDevice(QString::fromLocal8Bit(name)));
    EXPECT_TRUE(ports.isCharacterDevice(alias));
    EXPECT_FALSE(ports.isCharacterDevice(plain.fileName()));
    EXPECT_FALSE(ports.isCharacterDevice(QString()));
    ::close(master);
    ::close(slave);
}

// The port list's look for a local LCDproc server, against a fake one served
// from a thread while the list is made.
SerialPortEnumerator::Listing listWhileServing(QtSerialPortEnumerator& ports,
                                               FakeLcdServer& server) {
    // Set by this thread and polled by the serving one, hence atomic. The second thread is needed
    // because listPorts() waits for the server's reply, and the server replies only while it is
    // pumped.
    std::atomic<bool> done{false};
    std::thread serving([&] {
        while (!done) {
            server.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    SerialPortEnumerator::Listing listing = ports.listPorts();
    // Set only after the listing is complete. The join then leaves the server to the calling
    // thread alone, which goes on to read and change it.
    done = true;
    serving.join();
    return listing;
}

TEST(PortEnumerator, OffersTheLocalLcdprocServerOnlyWhenItAnswers) {
    QTemporaryDir byId;
    FakeLcdServer server;
    ASSERT_TRUE(server.listening());
    const QString name = QStringLiteral("lcdproc://127.0.0.1:%1").arg(server.port());
    QtSerialPortEnumerator ports(byId.path(), server.port());

    EXPECT_TRUE(listWhileServing(ports, server).ports.contains(name));
    // One listing makes exactly one connection to the server.
    EXPECT_EQ(server.connections().size(), 1U);

    // The server accepts the connection but leaves the greeting unanswered, which must not be
    // enough to list it.
    server.answerHello = false;
    EXPECT_FALSE(listWhileServing(ports, server).ports.contains(name));
    // Now it answers, but with an unexpected line. Answering is switched back on so that the wrong
    // text is the only difference from the first try.
    server.connectLine = "huh? no\n";
    server.answerHello = true;
    EXPECT_FALSE(listWhileServing(ports, server).ports.contains(name));
    server.stopListening();
    EXPECT_FALSE(listWhileServing(ports, server).ports.contains(name));
}

}  // namespace
