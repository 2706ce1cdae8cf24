#pragma once

#include "display/SerialPortEnumerator.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class ModalHost;
class QCheckBox;
class QComboBox;
class RegistryHive;

// The choices the "Configuration" dialog offers, in the order it shows them.
QStringList baudRateEntries();
QStringList dataBitsEntries();
QStringList stopBitsEntries();
QStringList parityEntries();

// The port list: the listed ports plus the stored port when it is to be kept
// (a character device, so OK keeps a working port the system does not list,
// such as a pseudo-terminal, or an LCDproc server that is not answering now),
// without repeats, sorted by name with digit runs compared as numbers
// (ttyUSB2 before ttyUSB10).
QStringList portEntries(const QStringList& listed, const QString& storedPort, bool keepStored);

// The entry a stored value selects: the last one equal to it exactly, or -1.
int selectedEntry(const QStringList& entries, const QString& stored);

// What a typed port name points at in the file system.
enum class PortPathKind { Missing, CharacterDevice, Other };

// Whether a port name may be stored, and what the user is told about it.
struct PortNameCheck {
    enum class Verdict { Accept, Warn, Refuse };
    Verdict verdict = Verdict::Accept;
    QString message;  // empty for a plain Accept
};

// The rules for a typed port: empty (no port), an lcdproc://HOST[:PORT] name,
// or a character device are stored; a /dev/ path that does not exist yet is
// stored after a warning (an adapter plugged in later); anything else is
// refused with the reason.
PortNameCheck checkPortName(const QString& name, PortPathKind kind);

// The modal "Configuration" dialog: five drop-down lists and a check box for
// the serial-port settings; the port's list can be typed into. Built and
// filled from the store when constructed (which creates the settings key); OK
// checks the port (see checkPortName) and saves all six values, Cancel,
// Escape and the close box save nothing. The open link is left alone. It
// lives on the user-interface thread.
class CConfigurationDlg : public QDialog {
    Q_OBJECT
public:
    CConfigurationDlg(RegistryHive& hive, SerialPortEnumerator& ports, ModalHost& modal,
                      QWidget* pParent = nullptr);
    ~CConfigurationDlg() override;

    QComboBox* m_comboPortName = nullptr;
    QComboBox* m_comboBaudRate = nullptr;
    QComboBox* m_comboDataBits = nullptr;
    QComboBox* m_comboStopBits = nullptr;
    QComboBox* m_comboParity = nullptr;
    QCheckBox* m_chkAutoConnect = nullptr;

protected:
    // OK and the Enter key: save, then close.
    void accept() override;

private:
    void DoDataExchange();
    bool OnInitDialog();
    void OnOK();

    RegistryHive& m_hive;
    SerialPortEnumerator& m_ports;
    ModalHost& m_modal;
};
