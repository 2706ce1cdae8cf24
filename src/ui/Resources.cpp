#include "ui/Resources.h"

#include <QAction>
#include <QImage>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>

#include <map>

namespace res {
namespace {

using namespace ws;

const unsigned kListStyle =
    kBorder | kVScroll | kTabStop | kListNotify | kListSort | kListNoIntegralHeight;
const unsigned kButton = kPushButton | kTabStop;
const unsigned kCheck = kAutoCheckBox | kTabStop;
const unsigned kEdit = kBorder | kTabStop | kEditAutoHScroll;
const unsigned kLabel = kStaticLeft | kGroup;
const unsigned kCombo = kComboDropDownList | kVScroll | kTabStop;

ControlSpec button(int id, const char* text, unsigned style, QRect rect) {
    return {id, QStringLiteral("Button"), QString::fromUtf8(text), style, rect};
}
ControlSpec control(int id, const char* cls, const char* text, unsigned style, QRect rect) {
    return {id, QString::fromLatin1(cls), QString::fromUtf8(text), style, rect};
}

DialogSpec mainDialog() {
    return {IDD_ORVANTA_DIALOG,
            QStringLiteral("Orvanta"),
            QSize(429, 283),
            {
                control(IDC_ADDRESS, "Edit", "", kEdit, QRect(44, 252, 160, 14)),
                button(IDC_PLAY, "Play", kButton, QRect(209, 252, 50, 14)),
                button(IDC_STOP, "STOP", kButton, QRect(208, 14, 50, 14)),
                button(IDOK, "Quit / Close", kButton, QRect(317, 261, 50, 14)),
                button(IDC_MINIMIZE, "Minimize", kButton, QRect(372, 261, 50, 14)),
                control(-1, "Static", "Address:", kLabel, QRect(11, 254, 30, 8)),
                control(IDC_ADDRESSLIST, "ListBox", "", kListStyle, QRect(281, 14, 132, 147)),
                control(IDC_STATE, "Static", "Stopped", kLabel, QRect(13, 186, 106, 8)),
                control(IDC_NOWPLAYING, "Static", "........", kLabel, QRect(13, 198, 250, 8)),
                button(-1, "Servers list", kGroupBox, QRect(272, 2, 150, 169)),
                button(-1, "Radio stations", kGroupBox, QRect(7, 2, 258, 169)),
                control(IDC_STATIONSLIST, "ListBox", "", kListStyle, QRect(15, 14, 188, 147)),
                button(IDC_NEWSTATIONBTN, "New...", kButton, QRect(208, 113, 50, 14)),
                button(IDC_EDITSTATIONBTN, "Edit...", kButton, QRect(208, 130, 50, 14)),
                button(IDC_REMOVESTATIONBTN, "Remove...", kButton, QRect(208, 147, 50, 14)),
                control(IDC_CONNECTION, "Static", "Not connected", kLabel, QRect(127, 186, 136, 8)),
                button(IDC_SHOWBALOONS, "Show baloons", kCheck, QRect(279, 187, 134, 10)),
                button(-1, "Status", kGroupBox, QRect(7, 174, 258, 44)),
                button(-1, "Options", kGroupBox, QRect(272, 174, 150, 66)),
                button(-1, "Play single playlist", kGroupBox, QRect(7, 242, 258, 33)),
                button(IDC_SERIALPORTSETTINGS, "Serial port settings...", kButton,
                       QRect(318, 244, 103, 14)),
                button(IDC_PREVSTATION, "Previous", kButton, QRect(208, 31, 50, 14)),
                button(IDC_NEXTSTATION, "Next", kButton, QRect(208, 48, 50, 14)),
                button(IDC_MOVEUP, "Move up", kButton, QRect(208, 79, 50, 14)),
                button(IDC_MOVEDOWN, "Move down", kButton, QRect(207, 96, 50, 14)),
                button(IDC_STARTMINIMIZED, "Minimized on start", kCheck, QRect(279, 200, 73, 10)),
                button(IDC_EXTENDEDSTOP, "Extended stop message", kCheck, QRect(279, 212, 93, 10)),
                button(IDC_DATEWITHTIME, "Date with time", kCheck, QRect(279, 225, 62, 10)),
                control(-1, "Static", "Volume", kLabel, QRect(13, 227, 28, 8)),
                control(IDC_VOLUME, "Slider", "", kTabStop, QRect(42, 224, 180, 14)),
                control(IDC_VOLUMETEXT, "Static", "100 %", kLabel, QRect(226, 227, 34, 8)),
            }};
}

DialogSpec aboutDialog() {
    return {IDD_ABOUTBOX,
            QStringLiteral("About Orvanta"),
            QSize(170, 125),
            {
                control(IDR_MAINFRAME, "Static", "", kStaticIcon, QRect(14, 14, 21, 20)),
                control(-1, "Static", "Orvanta, Version 1.0", kStaticNoPrefix | kGroup,
                        QRect(42, 14, 114, 8)),
                control(-1, "Static", "Internet radio for the desktop", kStaticLeft,
                        QRect(42, 23, 114, 8)),
                control(-1, "Static", "Orvanta authors", kStaticLeft, QRect(42, 34, 68, 8)),
                control(-1, "Static",
                        "Orvanta plays radio streams that others publish. It comes with no "
                        "warranty of any kind; the streams and their contents belong to "
                        "their broadcasters.",
                        kStaticLeft, QRect(7, 47, 156, 46)),
                button(IDOK, "OK", kDefPushButton | kGroup | kTabStop, QRect(113, 104, 50, 14)),
            }};
}

DialogSpec editStationDialog() {
    return {IDD_EDITSTATION,
            QStringLiteral("Add/Edit station..."),
            QSize(224, 67),
            {
                control(IDC_STATIONNAME, "Edit", "", kEdit, QRect(64, 9, 153, 14)),
                control(IDC_ADDRESS, "Edit", "", kEdit, QRect(64, 27, 153, 14)),
                button(IDOK, "OK", kDefPushButton | kTabStop, QRect(113, 46, 50, 14)),
                button(IDCANCEL, "Cancel", kButton, QRect(167, 46, 50, 14)),
                control(-1, "Static", "Station name", kStaticLeft, QRect(10, 12, 43, 8)),
                control(-1, "Static", "Address", kStaticLeft, QRect(10, 30, 27, 8)),
                button(IDC_STATIONLOGO, "Logo...", kButton, QRect(10, 46, 50, 14)),
            }};
}

DialogSpec configurationDialog() {
    return {IDD_CONFIGURATION,
            QStringLiteral("Configuration"),
            QSize(232, 145),
            {
                button(IDOK, "OK", kDefPushButton | kTabStop, QRect(117, 124, 50, 14)),
                button(IDCANCEL, "Cancel", kButton, QRect(175, 124, 50, 14)),
                control(-1, "Static", "Port name", kStaticLeft, QRect(13, 11, 34, 8)),
                control(-1, "Static", "Baudrate", kStaticLeft, QRect(14, 28, 30, 8)),
                control(-1, "Static", "Data bits", kStaticLeft, QRect(14, 47, 30, 8)),
                control(-1, "Static", "Stop bits", kStaticLeft, QRect(14, 66, 29, 8)),
                control(IDC_BAUDRATE, "ComboBox", "", kCombo, QRect(68, 26, 58, 30)),
                control(IDC_DATABITS, "ComboBox", "", kCombo, QRect(68, 45, 58, 30)),
                control(IDC_STOPBITS, "ComboBox", "", kCombo, QRect(68, 64, 58, 30)),
                control(IDC_PARITY, "ComboBox", "", kCombo, QRect(68, 83, 58, 30)),
                control(-1, "Static", "Parity", kStaticLeft, QRect(14, 85, 20, 8)),
                control(IDC_PORTNAME, "ComboBox", "", kCombo, QRect(68, 6, 58, 30)),
                button(IDC_AUTOCONNECT, "Connect automatically after program starts up", kCheck,
                       QRect(14, 103, 164, 10)),
            }};
}

}  // namespace

const DialogSpec& dialog(int id) {
    static const std::map<int, DialogSpec> dialogs = {
        {IDD_ABOUTBOX, aboutDialog()},
        {IDD_ORVANTA_DIALOG, mainDialog()},
        {IDD_EDITSTATION, editStationDialog()},
        {IDD_CONFIGURATION, configurationDialog()},
    };
    return dialogs.at(id);
}

QString string(int id) {
    return id == IDS_ABOUTBOX ? QStringLiteral("&About Orvanta...") : QString();
}

QImage iconImage(int size) {
    // A radio dial: a dark rounded face with an amber tuning scale and a red needle.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);

    QLinearGradient face(0, 4, 0, 60);
    face.setColorAt(0, QColor(0x3a, 0x4a, 0x6b));
    face.setColorAt(1, QColor(0x14, 0x1c, 0x2e));
    p.setPen(QPen(QColor(0x0b, 0x10, 0x1a), 2));
    p.setBrush(face);
    p.drawRoundedRect(QRectF(3, 9, 58, 46), 9, 9);

    QPainterPath antenna;
    antenna.moveTo(18, 10);
    antenna.lineTo(44, 1.5);
    p.setPen(QPen(QColor(0xc8, 0xcf, 0xdb), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(antenna);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xc2, 0x4b));
    p.drawRoundedRect(QRectF(9, 15, 46, 14), 3, 3);
    p.setPen(QPen(QColor(0x5a, 0x3b, 0x00), 1.2));
    for (int x = 13; x <= 51; x += 4) {
        p.drawLine(QPointF(x, 18), QPointF(x, x % 8 == 5 ? 25 : 22));
    }
    p.setPen(QPen(QColor(0xe5, 0x25, 0x2a), 2.2));
    p.drawLine(QPointF(35, 16), QPointF(35, 28));

    QRadialGradient knob(QPointF(21, 42), 9);
    knob.setColorAt(0, QColor(0xf4, 0xf6, 0xfa));
    knob.setColorAt(1, QColor(0x8d, 0x96, 0xa8));
    p.setPen(QPen(QColor(0x0b, 0x10, 0x1a), 1));
    p.setBrush(knob);
    p.drawEllipse(QPointF(21, 42), 8, 8);
    p.setBrush(QColor(0x9a, 0xa7, 0xbd));
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            p.drawEllipse(QPointF(36 + col * 6, 36 + row * 6), 1.6, 1.6);
        }
    }
    return image;
}

QPixmap iconPixmap() {
    return QPixmap::fromImage(iconImage(64));
}

QIcon icon(int id) {
    if (id != IDR_MAINFRAME && id != IDI_TRAYICON) {
        return {};
    }
    return QIcon(iconPixmap());
}

const std::vector<MenuItemSpec>& trayMenu() {
    static const std::vector<MenuItemSpec> items = {
        {ID_SHOWWINDOW, QStringLiteral("&Show window"), true},
        {0, {}, true},
        {ID_PLAY, QStringLiteral("&Play"), true},
        {ID_STOP, QStringLiteral("&Stop"), true},
        {ID_NEXTSTATION, QStringLiteral("&Next station"), true},
        {ID_PREVSTATION, QStringLiteral("P&revious station"), true},
        {0, {}, true},
        {ID_NOTICE, QStringLiteral("Orvanta 1.0, free internet radio"), false},
    };
    return items;
}

std::unique_ptr<QMenu> loadMenu(int id, QWidget* parent) {
    if (id != IDR_TRAYMENU) {
        return nullptr;
    }
    auto menu = std::make_unique<QMenu>(parent);
    for (const MenuItemSpec& item : trayMenu()) {
        if (item.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(item.text);
        action->setData(item.id);
        action->setEnabled(item.enabled);
    }
    return menu;
}

}  // namespace res
