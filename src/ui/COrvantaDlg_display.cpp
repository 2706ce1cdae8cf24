#include "ui/COrvantaDlg.h"

#include "ui/CConfigurationDlg.h"
#include "ui/ModalHost.h"

void COrvantaDlg::OpenSerialPort() {
    // Locals keep the reads in order; the order of argument evaluation is unspecified.
    const QString portName = m_config.getPortNameString();
    const QString baudRate = m_config.getBaudRateString();
    const QString dataBits = m_config.getDataBitsString();
    const QString stopBits = m_config.getStopBitsString();
    const QString parity = m_config.getParityString();
    m_serial.Open(portName, baudRate, dataBits, stopBits, parity);
}

void COrvantaDlg::OnBnClickedSerialportsettings() {
    CConfigurationDlg dialog(m_platform.registry, m_platform.serialPorts, m_platform.modal);
    m_platform.modal.runModal(dialog);
}
