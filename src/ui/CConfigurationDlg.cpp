/*
 * Lets the user choose the display's port and serial settings and keeps them through
 * ConfigurationManager. The constructor builds the controls, looks them up by id and fills them
 * from the stored values and the listed ports. On OK, accept() tidies and checks the port name,
 * and only a name that is not refused reaches OnOK(), which saves. The entry lists, selection and
 * name check are free functions that touch neither the dialog nor the system; the caller passes in
 * what it found out about the path.
 */
#include "ui/CConfigurationDlg.h"

#include "config/ConfigurationManager.h"
#include "display/LcdprocProtocol.h"
#include "ui/DialogTemplate.h"
#include "ui/ModalHost.h"
#include "ui/Resources.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>

namespace {

QStringList latin1List(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* text : texts) {
        list.append(QString::fromLatin1(text));
    }
    return list;
}

// Negative, zero or positive as a sorts before, with or after b, with runs
// of digits compared by their value.
int compareByName(const QString& a, const QString& b) {
    // Example: in "ttyUSB2" and "ttyUSB10" the letters match, then the runs "2" and "10" are
    // compared, and the shorter one sorts first. Plain text order would put "ttyUSB10" first.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a[endA].isDigit()) {
                ++endA;
            }
            while (endB < b.size() && b[endB].isDigit()) {
                ++endB;
            }
            QStringView runA = QStringView(a).mid(i, endA - i);
            QStringView runB = QStringView(b).mid(j, endB - j);
            // Leading zeros do not count, but one digit always stays, so "00" is compared as "0".
            while (runA.size() > 1 && runA.front() == QLatin1Char('0')) {
                runA = runA.mid(1);
            }
            while (runB.size() > 1 && runB.front() == QLatin1Char('0')) {
                runB = runB.mid(1);
            }
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // sort as text. Nothing is converted, so a long run cannot overflow.
            if (runA.size() != runB.size()) {
                return runA.size() < runB.size() ? -1 : 1;
            }
            if (const int order = runA.compare(runB); order != 0) {
                return order;
            }
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j]) {
            return a[i] < b[j] ? -1 : 1;
        }
        ++i;
        ++j;
    }
    // A name that is the beginning of the other sorts first: "ttyS" before "ttyS0".
    if (i < a.size() || j < b.size()) {
        return i < a.size() ? 1 : -1;
    }
    // Separates names that differ only in leading zeros, such as "COM01" and "COM1", so that 0 is
    // returned for identical names only.
    return a.compare(b);
}

void fill(QComboBox* combo, const QStringList& entries) {
    for (const QString& entry : entries) {
        combo->addItem(entry);
    }
}

void select(QComboBox* combo, const QString& stored) {
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i) {
        entries.append(combo->itemText(i));
    }
    // An unknown stored value gives -1 and clears the choice. Otherwise the first entry, which the
    // box selects by itself when filled, would look like the stored one.
    combo->setCurrentIndex(selectedEntry(entries, stored));
}

}  // namespace

QStringList baudRateEntries() {
    return latin1List({"1200", "2400", "9600", "19200", "33600", "56600", "115200", "128000"});
}

QStringList dataBitsEntries() {
    return latin1List({"7", "8"});
}

QStringList stopBitsEntries() {
    return latin1List({"1", "1.5", "2"});
}

QStringList parityEntries() {
    return latin1List({"n", "e", "o"});
}

QStringList portEntries(const QStringList& listed, const QString& storedPort, bool keepStored) {
    QStringList ports = listed;
    if (!storedPort.isEmpty() && keepStored) {
        ports.append(storedPort);
    }
    // Sorting brings equal names together, which std::unique needs. A stored port that is also
    // listed therefore appears once.
    std::sort(ports.begin(), ports.end(),
              [](const QString& a, const QString& b) { return compareByName(a, b) < 0; });
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

int selectedEntry(const QStringList& entries, const QString& stored) {
    // The text must match exactly, and the last match wins. Among the baud rates "9600" gives 2,
    // while "9601" gives -1.
    int selected = -1;
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i] == stored) {
            selected = i;
        }
    }
    return selected;
}

PortNameCheck checkPortName(const QString& name, PortPathKind kind) {
    using Verdict = PortNameCheck::Verdict;
    // No port at all is allowed and gets the same answer as a good name.
    if (name.isEmpty()) {
        return {};
    }
    // Decided before kind is looked at, because such a name is no path and accept() leaves its
    // kind as Missing.
    if (isLcdprocPortName(name)) {
        if (parseLcdprocPortName(name)) {
            return {};
        }
        return {Verdict::Refuse,
                QStringLiteral("\"%1\" is not a valid LCDproc name.\nWrite it as "
                               "lcdproc://HOST:PORT, for example lcdproc://127.0.0.1:13666 or "
                               "lcdproc://display.lan:13666.")
                    .arg(name)};
    }
    switch (kind) {
        case PortPathKind::CharacterDevice:
            return {};
        case PortPathKind::Other:
            return {Verdict::Refuse,
                    QStringLiteral("%1 is not a character device, so it cannot be a display's "
                                   "serial port.")
                        .arg(name)};
        case PortPathKind::Missing:
            break;
    }
    // "/dev/" itself has 5 characters, so at least one more must follow. A missing "/dev/ttyUSB0"
    // gets a warning; a missing "/tmp/x" or a bare "ttyUSB0" is refused.
    if (name.startsWith(QLatin1String("/dev/")) && name.size() > 5) {
        return {Verdict::Warn, QStringLiteral("%1 does not exist now.\nIt is stored anyway, for "
                                              "an adapter that is plugged in later.")
                                   .arg(name)};
    }
    return {Verdict::Refuse, QStringLiteral("%1 does not exist.\nA port is a device such as "
                                            "/dev/ttyUSB0, or lcdproc://HOST:PORT.")
                                 .arg(name)};
}

CConfigurationDlg::CConfigurationDlg(RegistryHive& hive, SerialPortEnumerator& ports,
                                     ModalHost& modal, QWidget* pParent)
    : QDialog(pParent), m_hive(hive), m_ports(ports), m_modal(modal) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    buildDialog(*this, res::dialog(res::IDD_CONFIGURATION));
    // The order is fixed: the controls exist only after buildDialog(), and OnInitDialog() works
    // through the pointers set here.
    DoDataExchange();
    if (auto* ok = dialogControlAs<QAbstractButton>(*this, res::IDOK)) {
        connect(ok, &QAbstractButton::clicked, this, &CConfigurationDlg::accept);
    }
    if (auto* cancel = dialogControlAs<QAbstractButton>(*this, res::IDCANCEL)) {
        connect(cancel, &QAbstractButton::clicked, this, &CConfigurationDlg::reject);
    }
    OnInitDialog();
}

CConfigurationDlg::~CConfigurationDlg() = default;

// The port box is used at once without a null test, and OnInitDialog() uses the others the same
// way, so the dialog resource must hold each of these controls with the matching type.
void CConfigurationDlg::DoDataExchange() {
    m_comboPortName = dialogControlAs<QComboBox>(*this, res::IDC_PORTNAME);
    m_comboBaudRate = dialogControlAs<QComboBox>(*this, res::IDC_BAUDRATE);
    m_comboDataBits = dialogControlAs<QComboBox>(*this, res::IDC_DATABITS);
    m_comboStopBits = dialogControlAs<QComboBox>(*this, res::IDC_STOPBITS);
    m_comboParity = dialogControlAs<QComboBox>(*this, res::IDC_PARITY);
    m_chkAutoConnect = dialogControlAs<QCheckBox>(*this, res::IDC_AUTOCONNECT);
    // A port the system does not list (an adapter plugged in later, a
    // display server elsewhere) is typed in.
    m_comboPortName->setEditable(true);
    // The line edit exists only once the box is editable. It takes the keyboard focus, so it needs
    // the name as well.
    m_comboPortName->lineEdit()->setAccessibleName(m_comboPortName->accessibleName());
    // Pressing Enter in the field must not add the typed text to the list.
    m_comboPortName->setInsertPolicy(QComboBox::NoInsert);
}

bool CConfigurationDlg::OnInitDialog() {
    fill(m_comboBaudRate, baudRateEntries());

    ConfigurationManager config(m_hive);
    const QString portName = config.getPortNameString();
    const QString baudRate = config.getBaudRateString();
    const QString dataBits = config.getDataBitsString();
    const QString stopBits = config.getStopBitsString();
    const QString parity = config.getParityString();

    const SerialPortEnumerator::Listing listing = m_ports.listPorts();
    // A failed listing does not stop the dialog: the message goes to standard output, and the
    // ports that came with it are ignored.
    if (!listing.error.isEmpty()) {
        std::fputs(listing.error.toLocal8Bit().append('\n').constData(), stdout);
        std::fflush(stdout);
    }
    const QStringList listed = listing.error.isEmpty() ? listing.ports : QStringList();
    // The stored port is added if it is a valid LCDproc name or a character device right now; any
    // other is offered only when the system lists it.
    const bool keepStored = parseLcdprocPortName(portName).has_value() ||
                            (!portName.isEmpty() && m_ports.isCharacterDevice(portName));
    fill(m_comboPortName, portEntries(listed, portName, keepStored));

    fill(m_comboDataBits, dataBitsEntries());
    fill(m_comboStopBits, stopBitsEntries());
    fill(m_comboParity, parityEntries());

    // Selecting looks the value up among the entries, so it must follow the filling.
    select(m_comboPortName, portName);
    select(m_comboBaudRate, baudRate);
    select(m_comboDataBits, dataBits);
    select(m_comboStopBits, stopBits);
    select(m_comboParity, parity);
    m_chkAutoConnect->setChecked(config.getAutoConnect());
    return true;
}

// Saves the texts as they stand, without checks, so it relies on accept() having run them. A box
// with nothing selected is saved as an empty text.
void CConfigurationDlg::OnOK() {
    ConfigurationManager config(m_hive);
    config.savePortNameString(m_comboPortName->currentText());
    config.saveBaudRateString(m_comboBaudRate->currentText());
    config.saveDataBitsString(m_comboDataBits->currentText());
    config.saveStopBitsString(m_comboStopBits->currentText());
    config.saveParityString(m_comboParity->currentText());
    config.saveAutoConnect(m_chkAutoConnect->isChecked());
}

void CConfigurationDlg::accept() {
    const QString port = m_comboPortName->currentText().trimmed();
    // Written back because OnOK() reads the field again; otherwise the blanks would be saved.
    m_comboPortName->setEditText(port);
    PortPathKind kind = PortPathKind::Missing;
    if (!port.isEmpty() && !isLcdprocPortName(port)) {
        // The device test comes first, since a device exists as a file too and would otherwise
        // count as Other.
        kind = m_ports.isCharacterDevice(port) ? PortPathKind::CharacterDevice
               : QFileInfo::exists(port)       ? PortPathKind::Other
                                               : PortPathKind::Missing;
    }
    const PortNameCheck check = checkPortName(port, kind);
    if (check.verdict == PortNameCheck::Verdict::Refuse) {
        m_modal.messageBox(this, check.message, windowTitle(), MB_OK | MB_ICONERROR);
        // The dialog stays open with the text in place, and nothing is saved.
        return;
    }
    // A warning only informs: there is no choice to cancel, and saving goes on after it.
    if (check.verdict == PortNameCheck::Verdict::Warn) {
        m_modal.messageBox(this, check.message, windowTitle(), MB_OK | MB_ICONEXCLAMATION);
    }
    OnOK();
    // The base class closes the dialog with the accepted result, after the values are saved, so a
    // caller can read them once it returns.
    QDialog::accept();
}
