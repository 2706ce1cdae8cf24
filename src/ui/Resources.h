#pragma once

#include "ui/DialogTemplate.h"

#include <QIcon>
#include <QImage>
#include <QString>

#include <memory>
#include <vector>

class QMenu;
class QWidget;

// The program's resources: dialog templates, the tray menu, strings and icons.
namespace res {

constexpr int IDD_ABOUTBOX = 100;
constexpr int IDS_ABOUTBOX = 101;
constexpr int IDD_ORVANTA_DIALOG = 102;
constexpr int IDR_MAINFRAME = 128;
constexpr int IDI_TRAYICON = 5;
constexpr int IDD_EDITSTATION = 133;
constexpr int IDR_TRAYMENU = 135;
constexpr int IDD_CONFIGURATION = 136;
constexpr unsigned IDM_ABOUTBOX = 0x0010;

// Controls of the main window.
constexpr int IDOK = 1, IDCANCEL = 2;
constexpr int IDC_MINIMIZE = 1000, IDC_ADDRESS = 1001, IDC_PLAY = 1002, IDC_STOP = 1003,
              IDC_ADDRESSLIST = 1004, IDC_STATE = 1014, IDC_NOWPLAYING = 1015,
              IDC_STATIONSLIST = 1016, IDC_NEWSTATIONBTN = 1018, IDC_EDITSTATIONBTN = 1019,
              IDC_REMOVESTATIONBTN = 1020, IDC_CONNECTION = 1021, IDC_STATIONNAME = 1022,
              IDC_SHOWBALOONS = 1023, IDC_SERIALPORTSETTINGS = 1024, IDC_PREVSTATION = 1025,
              IDC_NEXTSTATION = 1026, IDC_MOVEUP = 1027, IDC_MOVEDOWN = 1028,
              IDC_STARTMINIMIZED = 1029, IDC_EXTENDEDSTOP = 1030, IDC_DATEWITHTIME = 1031,
              IDC_VOLUME = 1040, IDC_VOLUMETEXT = 1041, IDC_STATIONLINE = 1042,
              IDC_RECORDINGTEXT = 1043, IDC_SLEEPTEXT = 1044, IDC_TITLEENCODING = 1045,
              IDC_STATIONLOGO = 1060;

// Controls of the serial port settings dialog.
constexpr int IDC_PORTNAME = 2003, IDC_BAUDRATE = 2004, IDC_DATABITS = 2005, IDC_STOPBITS = 2006,
              IDC_PARITY = 2007, IDC_AUTOCONNECT = 2020;

// Tray menu commands.
constexpr int ID_SHOWWINDOW = 32771, ID_PLAY = 32772, ID_STOP = 32773, ID_NOTICE = 32774,
              ID_NEXTSTATION = 32775, ID_PREVSTATION = 32776;
// The tray menu's own items after the text's: the stations' ids run from
// ID_TRAYSTATION_FIRST, one per station shown.
constexpr int ID_MORESTATIONS = 32790, ID_QUIT = 32791, ID_SLEEPTIMER = 32792, ID_RECORD = 32793,
              ID_OUTPUT_LOCAL = 32794, ID_OUTPUT_SNAPCAST = 32795, ID_TRAYSTATION_FIRST = 33000;
constexpr int kTrayStationCount = 50;

const DialogSpec& dialog(int id);
// The ids of every dialog template, in increasing order.
std::vector<int> dialogIds();
QString string(int id);

// The application icon (128) and the tray icon (5): the same 64 x 64 image.
QIcon icon(int id);
QPixmap iconPixmap();
// The same design at size x size pixels; needs no application object.
QImage iconImage(int size);

struct MenuItemSpec {
    int id;  // 0 for a separator
    QString text;
    bool enabled;
};
const std::vector<MenuItemSpec>& trayMenu();
// The popup of menu resource id, or null when there is no such menu.
std::unique_ptr<QMenu> loadMenu(int id, QWidget* parent = nullptr);

}  // namespace res
