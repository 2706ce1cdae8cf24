// Placeholder until the station operations land.
#include "ui/COrvantaDlg.h"

void COrvantaDlg::updateStationList() {}
void COrvantaDlg::OnBnClickedNewstationbtn() {}
void COrvantaDlg::OnBnClickedEditstationbtn() {}
void COrvantaDlg::OnBnClickedRemovestationbtn() {}
void COrvantaDlg::OnBnClickedMoveup() {}
void COrvantaDlg::OnBnClickedMovedown() {}
void COrvantaDlg::OnBnClickedPrevstation() {}
void COrvantaDlg::OnBnClickedNextstation() {}
void COrvantaDlg::OnLbnDblClkStationslist() {}
void COrvantaDlg::Handler_Play() {}
void COrvantaDlg::Handler_NextStation() {}
void COrvantaDlg::Handler_PreviousStation() {}
void COrvantaDlg::saveStationsToFile() {}
void COrvantaDlg::loadStationsFromFile() {}
void COrvantaDlg::saveSettingsToFile() {}
void COrvantaDlg::loadSettingsFromFile() {}
void COrvantaDlg::OnBnClickedShowbaloons() {}
void COrvantaDlg::OnBnClickedStartminimized() {}
void COrvantaDlg::OnBnClickedExtendedStop() {}
void COrvantaDlg::OnBnClickedDatewithtime() {}
