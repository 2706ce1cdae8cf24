/*
 * Checks the configuration dialog from end to end: a test seeds a registry hive kept in a file,
 * builds the dialog on it, works the widgets, and reads the hive back after OK or Cancel. The port
 * enumerator and the message box host are mostly fakes owned by the fixture, so devices and
 * warnings are plain data. The dialog loads its values and fills its port list while it is
 * constructed, so a test sets up hive and ports first. The functions that build the port list,
 * pick an entry and judge a typed name are also tested alone, without a dialog.
 */
#include "config/CRegistry.h"
#include "config/ConfigurationManager.h"
#include "config/RegFileHive.h"
#include "display/QtSerialPortEnumerator.h"
#include "fakes/FakeModalHost.h"
#include "fakes/FakeRegistryHive.h"
#include "fakes/FakeSerialPortEnumerator.h"
#include "support/CaseName.h"
#include "support/DisplayPty.h"
#include "ui/CConfigurationDlg.h"
#include "ui/Resources.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>

namespace {

// Gives the texts in display order, so a comparison with a list checks the order of the entries as
// well as their presence.
QStringList items(const QComboBox* combo) {
    QStringList list;
    for (int i = 0; i < combo->count(); ++i) {
        list.append(combo->itemText(i));
    }
    return list;
}

// A key pressed in the shown dialog, as the user presses it.
void press(QDialog& dialog, Qt::Key key) {
    dialog.show();
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the caller can look at the result at once
    // without running an event loop.
    QCoreApplication::sendEvent(&dialog, &event);
}

void click(QDialog& dialog, int id) {
    // QAbstractButton::click() runs the connected handlers before it returns, so result and stored
    // values can be checked on the next line. It does nothing on a disabled button.
    dialogControlAs<QAbstractButton>(dialog, id)->click();
}

// The real store in the test's private config home, empty at the start.
class ConfigurationDialog : public ::testing::Test {
protected:
    // The file is removed before the test as well as after it, because a run that was aborted may
    // have left one behind. Removing a file that does not exist just returns false, which is
    // ignored.
    void SetUp() override { QFile::remove(hive.filePath()); }
    void TearDown() override { QFile::remove(hive.filePath()); }

    // The stored value as its type and text, "missing" when absent.
    QString stored(const QString& name) {
        // The type is part of the returned text, so a number stored as text fails a test that
        // expects a dword. An empty text gives "sz " with nothing after it, which stays distinct
        // from "missing".
        const std::optional<RegistryHive::Value> value = hive.queryValue(key, name);
        if (!value) {
            return QStringLiteral("missing");
        }
        if (value->type == REG_DWORD) {
            // Only the first data byte is reported. That is enough to see a stored 0 or 1, but not
            // to tell larger numbers apart.
            return QStringLiteral("dword %1").arg(static_cast<unsigned char>(value->data[0]));
        }
        CRegistry registry(hive);
        registry.SetKey(key, true);
        return QStringLiteral("sz ") + registry.ReadString(name, QStringLiteral("?"));
    }
    void store(const QString& name, const QString& text) {
        // The returned name is dropped. The call is made for its effect on the hive, ahead of a
        // write into the key.
        ConfigurationManager(hive).getPortNameString();
        CRegistry registry(hive);
        registry.SetKey(key, true);
        registry.WriteString(name, text);
    }

    // The path is worked out when the fixture is constructed, so XDG_CONFIG_HOME has to point to
    // the private directory before that. SetUp and TearDown delete whatever file lies at this
    // path.
    RegFileHive hive{
        RegFileHive::defaultPath(qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath())};
    // Lists nothing until a test fills it, which has to happen before the dialog is constructed.
    FakeSerialPortEnumerator ports;
    // Records the message boxes in place of showing them, so a click on OK returns without a user
    // to dismiss anything.
    FakeModalHost modal;
    // Has to be the key the dialog itself uses, since store() and stored() reach the values only
    // through it.
    const QString key = QStringLiteral("Software\\Orvanta");
};

TEST_F(ConfigurationDialog, IsBuiltFromItsTemplate) {
    CConfigurationDlg dialog(hive, ports, modal);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Configuration"));
    EXPECT_EQ(items(dialog.m_comboBaudRate),
              QStringList({"1200", "2400", "9600", "19200", "33600", "56600", "115200", "128000"}));
    EXPECT_EQ(items(dialog.m_comboDataBits), QStringList({"7", "8"}));
    EXPECT_EQ(items(dialog.m_comboStopBits), QStringList({"1", "1.5", "2"}));
    EXPECT_EQ(items(dialog.m_comboParity), QStringList({"n", "e", "o"}));
    EXPECT_EQ(dialog.m_chkAutoConnect->text(),
              QStringLiteral("Connect automatically after program starts up"));
    // Only the port can be typed into.
    EXPECT_TRUE(dialog.m_comboPortName->isEditable());
    for (QComboBox* combo : {dialog.m_comboBaudRate, dialog.m_comboDataBits, dialog.m_comboStopBits,
                             dialog.m_comboParity}) {
        EXPECT_FALSE(combo->isEditable());
    }
}

TEST_F(ConfigurationDialog, WithoutAKeyShowsTheDefaultsAndCreatesTheKey) {
    // Without this check the later keyExists() would prove nothing, as the key could have been
    // there all along.
    ASSERT_FALSE(hive.keyExists(key));
    CConfigurationDlg dialog(hive, ports, modal);
    EXPECT_EQ(dialog.m_comboPortName->currentIndex(), -1);
    EXPECT_EQ(dialog.m_comboPortName->currentText(), QString());
    EXPECT_EQ(dialog.m_comboBaudRate->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(dialog.m_comboDataBits->currentText(), QStringLiteral("8"));
    EXPECT_EQ(dialog.m_comboStopBits->currentText(), QStringLiteral("1"));
    EXPECT_EQ(dialog.m_comboParity->currentText(), QStringLiteral("n"));
    EXPECT_FALSE(dialog.m_chkAutoConnect->isChecked());
    // Checked before a button is pressed: constructing the dialog is enough to create the key.
    EXPECT_TRUE(hive.keyExists(key));

    click(dialog, res::IDCANCEL);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(hive.keyExists(key));
    // The key outlives a Cancel but holds no baud rate, so the 9600 shown above is a default of
    // the dialog and not something it wrote while loading.
    EXPECT_EQ(stored(QStringLiteral("Baud Rate")), QStringLiteral("missing"));
}

TEST_F(ConfigurationDialog, OkStoresAllSixValues) {
    CConfigurationDlg dialog(hive, ports, modal);
    // Nothing was changed in the dialog, yet OK writes all six values and not just edited ones.
    click(dialog, res::IDOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The empty port is stored as an empty text and not left out. It is also accepted without a
    // choice having been made.
    EXPECT_EQ(stored(QStringLiteral("Port Name")), QStringLiteral("sz "));
    EXPECT_EQ(stored(QStringLiteral("Baud Rate")), QStringLiteral("sz 9600"));
    EXPECT_EQ(stored(QStringLiteral("Data Bits")), QStringLiteral("sz 8"));
    EXPECT_EQ(stored(QStringLiteral("Stop Bits")), QStringLiteral("sz 1"));
    EXPECT_EQ(stored(QStringLiteral("Parity")), QStringLiteral("sz n"));
    EXPECT_EQ(stored(QStringLiteral("Auto Connect")), QStringLiteral("dword 0"));
}

TEST_F(ConfigurationDialog, ShowsAndStoresTheUsersChoice) {
    ports.ports = {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyS0")};
    {
        // The inner block destroys this dialog before the next one is built, so what the second
        // dialog shows can only have come through the hive.
        CConfigurationDlg dialog(hive, ports, modal);
        dialog.m_comboPortName->setCurrentText(QStringLiteral("/dev/ttyUSB0"));
        dialog.m_comboBaudRate->setCurrentText(QStringLiteral("56600"));
        dialog.m_comboDataBits->setCurrentText(QStringLiteral("7"));
        dialog.m_comboStopBits->setCurrentText(QStringLiteral("1.5"));
        dialog.m_comboParity->setCurrentText(QStringLiteral("e"));
        dialog.m_chkAutoConnect->setChecked(true);
        // Return has to take the same way as a click on OK, with the values stored and the dialog
        // accepted.
        press(dialog, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(stored(QStringLiteral("Stop Bits")), QStringLiteral("sz 1.5"));
    CConfigurationDlg again(hive, ports, modal);
    EXPECT_EQ(again.m_comboPortName->currentText(), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(again.m_comboBaudRate->currentText(), QStringLiteral("56600"));
    EXPECT_EQ(again.m_comboDataBits->currentText(), QStringLiteral("7"));
    EXPECT_EQ(again.m_comboStopBits->currentText(), QStringLiteral("1.5"));
    EXPECT_EQ(again.m_comboParity->currentText(), QStringLiteral("e"));
    EXPECT_TRUE(again.m_chkAutoConnect->isChecked());

    // A changed entry followed by Escape must leave the hive alone: 1200 is selected here, and
    // 56600 is still stored afterwards.
    again.m_comboBaudRate->setCurrentText(QStringLiteral("1200"));
    press(again, Qt::Key_Escape);
    EXPECT_EQ(again.result(), QDialog::Rejected);
    EXPECT_EQ(stored(QStringLiteral("Baud Rate")), QStringLiteral("sz 56600"));
}

TEST_F(ConfigurationDialog, ValuesOutsideTheListsSelectNothingAndOkClearsThem) {
    // Entries are matched by exact text, so the capital letter finds nothing among "n", "e" and
    // "o".
    store(QStringLiteral("Parity"), QStringLiteral("N"));
    store(QStringLiteral("Baud Rate"), QStringLiteral("38400"));
    // The enumerator does not list this port and the fake does not know it as a character device,
    // so it is not added to the list either.
    store(QStringLiteral("Port Name"), QStringLiteral("/dev/ttyGone"));
    CConfigurationDlg dialog(hive, ports, modal);
    EXPECT_EQ(dialog.m_comboParity->currentIndex(), -1);
    EXPECT_EQ(dialog.m_comboBaudRate->currentIndex(), -1);
    EXPECT_EQ(items(dialog.m_comboPortName), QStringList());
    // With nothing selected the current text is empty, and OK writes that over the old value.
    // Opening the dialog and confirming it therefore loses a stored 38400.
    click(dialog, res::IDOK);
    EXPECT_EQ(stored(QStringLiteral("Parity")), QStringLiteral("sz "));
    EXPECT_EQ(stored(QStringLiteral("Baud Rate")), QStringLiteral("sz "));
    EXPECT_EQ(stored(QStringLiteral("Port Name")), QStringLiteral("sz "));
}

TEST_F(ConfigurationDialog, StoredPortThatIsADeviceIsListedAndKept) {
    const QString pty = QStringLiteral("/dev/pts/7");
    store(QStringLiteral("Port Name"), pty);
    ports.ports = {QStringLiteral("/dev/ttyUSB0")};
    // The enumerator does not list the pseudo terminal. Being known as a character device is what
    // gets the stored name into the list.
    ports.characterDevices = {pty};
    CConfigurationDlg dialog(hive, ports, modal);
    // The stored port gets no special place but is sorted in with the others: "/dev/pts/7" comes
    // before "/dev/ttyUSB0" because p sorts before t.
    EXPECT_EQ(items(dialog.m_comboPortName), QStringList({pty, QStringLiteral("/dev/ttyUSB0")}));
    EXPECT_EQ(dialog.m_comboPortName->currentText(), pty);
    click(dialog, res::IDOK);
    EXPECT_EQ(stored(QStringLiteral("Port Name")), QStringLiteral("sz ") + pty);
}

TEST_F(ConfigurationDialog, StoredLcdprocServerIsKeptWhileItDoesNotAnswer) {
    const QString server = QStringLiteral("lcdproc://127.0.0.1:13666");
    store(QStringLiteral("Port Name"), server);
    ports.ports = {QStringLiteral("/dev/ttyUSB0")};
    CConfigurationDlg dialog(hive, ports, modal);
    // The server is not among the enumerated ports and is no device, but a well-formed stored name
    // is enough to keep it. It comes last because "/" sorts before "l".
    EXPECT_EQ(items(dialog.m_comboPortName), QStringList({QStringLiteral("/dev/ttyUSB0"), server}));
    EXPECT_EQ(dialog.m_comboPortName->currentText(), server);
    click(dialog, res::IDOK);
    EXPECT_EQ(stored(QStringLiteral("Port Name")), QStringLiteral("sz ") + server);
}

TEST_F(ConfigurationDialog, AnAnsweringLcdprocServerIsListedOnce) {
    const QString server = QStringLiteral("lcdproc://127.0.0.1:13666");
    store(QStringLiteral("Port Name"), server);
    // Here the same name arrives twice, from the enumerator and from the hive, and must still give
    // a single entry.
    ports.ports = {server};
    CConfigurationDlg dialog(hive, ports, modal);
    EXPECT_EQ(items(dialog.m_comboPortName), QStringList({server}));
    EXPECT_EQ(dialog.m_comboPortName->currentText(), server);
}

TEST_F(ConfigurationDialog, AMalformedLcdprocNameIsDroppedLikeAMissingPort) {
    // The underscore makes the host name invalid, so the stored text gets no entry although it has
    // the right scheme.
    store(QStringLiteral("Port Name"), QStringLiteral("lcdproc://display_1.example"));
    CConfigurationDlg dialog(hive, ports, modal);
    EXPECT_EQ(items(dialog.m_comboPortName), QStringList());
}

TEST_F(ConfigurationDialog, AutoConnectStoredAsAnyNonZeroNumberIsTicked) {
    // Called for its effect on the hive, as in store(), before a raw value is set in the key.
    ConfigurationManager(hive).getPortNameString();
    ASSERT_TRUE(
        hive.setValue(key, QStringLiteral("Auto Connect"), FakeRegistryHive::number(0x200)));
    CConfigurationDlg dialog(hive, ports, modal);
    EXPECT_TRUE(dialog.m_chkAutoConnect->isChecked());
}

TEST_F(ConfigurationDialog, PortListErrorIsPrintedAndLeavesTheListEmpty) {
    ports.ports = {QStringLiteral("/dev/ttyUSB0")};
    // Ports and an error are set together to show that the error wins: the port above must not
    // reach the list.
    ports.error = QStringLiteral("no access to the device list");
    // Capturing has to start before the dialog is constructed, because the message is printed
    // during construction.
    testing::internal::CaptureStdout();
    CConfigurationDlg dialog(hive, ports, modal);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "no access to the device list\n");
    EXPECT_EQ(dialog.m_comboPortName->count(), 0);
}

TEST(PortEntries, AreSortedByNameWithoutRepeats) {
    const QStringList listed = {"/dev/ttyUSB10", "/dev/ttyUSB2", "/dev/ttyS0",
                                "/dev/serial/by-id/usb-FTDI_Display-if00", "/dev/ttyACM0"};
    // The stored name is already listed, so five names stay five. Digits are compared as numbers,
    // which puts ttyUSB2 before ttyUSB10, where a plain text comparison would turn them round.
    EXPECT_EQ(portEntries(listed, QStringLiteral("/dev/ttyUSB2"), true),
              QStringList({"/dev/serial/by-id/usb-FTDI_Display-if00", "/dev/ttyACM0", "/dev/ttyS0",
                           "/dev/ttyUSB2", "/dev/ttyUSB10"}));
    // The flag decides whether a stored name that is not listed gets an entry: true adds it, false
    // drops it. An empty name is not added even with true.
    EXPECT_EQ(portEntries({}, QStringLiteral("/dev/pts/3"), true), QStringList({"/dev/pts/3"}));
    EXPECT_EQ(portEntries({}, QStringLiteral("/dev/pts/3"), false), QStringList());
    EXPECT_EQ(portEntries({}, QString(), true), QStringList());
}

TEST(SelectedEntry, IsTheLastExactMatch) {
    const QStringList entries = {"n", "e", "o", "e"};
    // "e" stands at 1 and at 3, and the later index is returned. A text in another case and an
    // empty text both give -1, which leaves the combo box without a selection.
    EXPECT_EQ(selectedEntry(entries, QStringLiteral("e")), 3);
    EXPECT_EQ(selectedEntry(entries, QStringLiteral("n")), 0);
    EXPECT_EQ(selectedEntry(entries, QStringLiteral("N")), -1);
    EXPECT_EQ(selectedEntry(entries, QString()), -1);
}

// One typed port and the expected judgement. The kind of the path is given as data, so none of
// these paths has to exist on the machine that runs the test.
struct PortCase {
    const char* name;
    const char* port;
    PortPathKind kind;
    PortNameCheck::Verdict verdict;
    const char* says;  // a part of the message; empty for none
};

using V = PortNameCheck::Verdict;
// A missing path under /dev/ only earns a warning, since an adapter may appear there later, while
// a missing path elsewhere is refused. LCDproc names are judged by their form: they are accepted
// although no such path exists.
const PortCase kPortCases[] = {
    {"Empty", "", PortPathKind::Missing, V::Accept, ""},
    {"Device", "/dev/ttyUSB0", PortPathKind::CharacterDevice, V::Accept, ""},
    {"Pty", "/dev/pts/4", PortPathKind::CharacterDevice, V::Accept, ""},
    {"LcdprocWithPort", "lcdproc://127.0.0.1:13666", PortPathKind::Missing, V::Accept, ""},
    {"LcdprocDefaultPort", "lcdproc://localhost", PortPathKind::Missing, V::Accept, ""},
    {"LcdprocHostName", "lcdproc://display.lan:13666", PortPathKind::Missing, V::Accept, ""},
    {"LcdprocBadHostName", "lcdproc://display_1.lan", PortPathKind::Missing, V::Refuse,
     "not a valid LCDproc name"},
    {"LcdprocBadPort", "lcdproc://127.0.0.1:99999", PortPathKind::Missing, V::Refuse,
     "not a valid LCDproc name"},
    {"LcdprocNoHost", "lcdproc://", PortPathKind::Missing, V::Refuse, "lcdproc://HOST:PORT"},
    {"RegularFile", "/srv/notes.txt", PortPathKind::Other, V::Refuse, "not a character device"},
    {"Directory", "/dev/", PortPathKind::Other, V::Refuse, "not a character device"},
    {"AdapterPluggedInLater", "/dev/ttyUSB7", PortPathKind::Missing, V::Warn, "plugged in later"},
    {"MissingOutsideDev", "/no-such-dir/port", PortPathKind::Missing, V::Refuse, "does not exist"},
    {"BareName", "ttyUSB0", PortPathKind::Missing, V::Refuse, "/dev/ttyUSB0"},
};

class PortNameCheckTest : public ::testing::TestWithParam<PortCase> {};

TEST_P(PortNameCheckTest, TypedPortIsStoredWarnedOrRefused) {
    const PortCase& c = GetParam();
    const PortNameCheck check = checkPortName(QString::fromUtf8(c.port), c.kind);
    EXPECT_EQ(check.verdict, c.verdict);
    // Every string contains the empty string, so this line holds trivially for accepted names. The
    // next check covers those, as it demands a message exactly when the verdict is not Accept.
    EXPECT_TRUE(check.message.contains(QString::fromUtf8(c.says))) << check.message.toStdString();
    EXPECT_EQ(check.message.isEmpty(), c.verdict == V::Accept);
}

INSTANTIATE_TEST_SUITE_P(Ports, PortNameCheckTest, ::testing::ValuesIn(kPortCases), CaseName{});

TEST_F(ConfigurationDialog, ATypedPseudoTerminalIsStoredWithoutAWord) {
    DisplayPty pty;
    // Stops here when no pseudo terminal could be opened, as the checks below would then fail for
    // an unrelated reason.
    ASSERT_EQ(pty.error(), QString());
    // The real enumerator takes the place of the fake, so the path is looked up on the system and
    // must be found to be a character device.
    QtSerialPortEnumerator real;
    CConfigurationDlg dialog(hive, real, modal);
    dialog.m_comboPortName->setEditText(pty.portName());
    click(dialog, res::IDOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(modal.boxes.empty());
    EXPECT_EQ(stored(QStringLiteral("Port Name")), QStringLiteral("sz ") + pty.portName());
}

TEST_F(ConfigurationDialog, ATypedLcdprocNameIsStoredAMalformedOneKeepsTheDialogOpen) {
    CConfigurationDlg dialog(hive, ports, modal);
    // Shown explicitly, because the test later checks that a refused name leaves the dialog
    // visible.
    dialog.show();
    dialog.m_comboPortName->setEditText(QStringLiteral("lcdproc://127.0.0.1:99999"));
    click(dialog, res::IDOK);
    // An assertion that ends the test, since the next line reads the first box.
    ASSERT_EQ(modal.boxes.size(), 1u);
    EXPECT_EQ(modal.boxes[0].style, unsigned{MB_OK | MB_ICONERROR});
    EXPECT_TRUE(dialog.isVisible());
    // The refusal comes before anything is written, so the hive has no port name at all.
    EXPECT_EQ(stored(QStringLiteral("Port Name")), QStringLiteral("missing"));

    // The blanks at both ends are removed before the name is judged and stored. The same dialog is
    // used again, which shows that a refusal can be corrected.
    dialog.m_comboPortName->setEditText(QStringLiteral(" lcdproc://127.0.0.1:13667 "));
    click(dialog, res::IDOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Still the one box from the first attempt, so the accepted name raised none.
    EXPECT_EQ(modal.boxes.size(), 1u);
    EXPECT_EQ(stored(QStringLiteral("Port Name")), QStringLiteral("sz lcdproc://127.0.0.1:13667"));
}

TEST_F(ConfigurationDialog, AMissingDevicePathIsStoredAfterAWarning) {
    CConfigurationDlg dialog(hive, ports, modal);
    dialog.m_comboPortName->setEditText(QStringLiteral("/dev/ttyUSB9"));
    click(dialog, res::IDOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(modal.boxes.size(), 1u);
    // The icon tells the two outcomes apart: an exclamation mark goes with a name that is stored
    // anyway, an error icon with one that is refused.
    EXPECT_EQ(modal.boxes[0].style, unsigned{MB_OK | MB_ICONEXCLAMATION});
    EXPECT_EQ(stored(QStringLiteral("Port Name")), QStringLiteral("sz /dev/ttyUSB9"));
}

}  // namespace
