/*
 * Opens the display link through the session and runs the serial port settings as a modal dialog.
 */
#include "ui/COrvantaDlg.h"

#include "ui/CConfigurationDlg.h"
#include "ui/ModalHost.h"

void COrvantaDlg::OpenSerialPort() {
    m_session.openDisplayLink();
}

void COrvantaDlg::OnBnClickedSerialportsettings() {
    CConfigurationDlg dialog(m_platform.registry, m_platform.serialPorts, m_platform.modal);
    m_platform.modal.runModal(dialog);
}
