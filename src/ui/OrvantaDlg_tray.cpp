// Placeholder until the tray lands.
#include "ui/COrvantaDlg.h"

// The empty bodies let callers run unchanged: the calls link, do nothing and ignore their
// arguments.
void COrvantaDlg::createTrayIcon() {}
void COrvantaDlg::hideToTray() {}
void COrvantaDlg::OnBnClickedMinimize() {}
void COrvantaDlg::Handler_ShowWindow() {}
void COrvantaDlg::setTooltipText(const QString&) {}
void COrvantaDlg::showBalloon(const QString&, const QString&, unsigned, unsigned) {}
