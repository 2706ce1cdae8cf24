#include "ui/COrvantaDlg.h"

#include "ui/CConfigurationDlg.h"
#include "ui/ModalHost.h"

void COrvantaDlg::OpenSerialPort() {
    // Locals keep the reads in order; the order of argument evaluation is unspecified.
    const QString portName = m_session.config().getPortNameString();
    const QString baudRate = m_session.config().getBaudRateString();
    const QString dataBits = m_session.config().getDataBitsString();
    const QString stopBits = m_session.config().getStopBitsString();
    const QString parity = m_session.config().getParityString();
    m_session.serial().Open(portName, baudRate, dataBits, stopBits, parity);
}

void COrvantaDlg::OnBnClickedSerialportsettings() {
    CConfigurationDlg dialog(m_platform.registry, m_platform.serialPorts, m_platform.modal);
    m_platform.modal.runModal(dialog);
}
