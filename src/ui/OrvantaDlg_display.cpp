// Placeholder until the display link lands.
#include "ui/COrvantaDlg.h"

void COrvantaDlg::OpenSerialPort() {}
void COrvantaDlg::OnBnClickedSerialportsettings() {}
