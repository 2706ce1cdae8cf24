/*
 * Holds the program's dialog templates, its icon and its tray menu as data and drawing code,
 * looked up by id. The templates are built once, on the first call that needs one, and then handed
 * out by reference for buildDialog and layoutDialog to read. The order of controls in a template
 * sets both the tab order and the index that layoutDialog relies on. The icon is painted at run
 * time on a 64-unit grid, and loadMenu makes a fresh menu from a fixed list of items.
 */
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

// The pieces add up to 0xA10103. makeControl and buildDialog act on kTabStop alone for a list; its
// scroll bar and its unsorted rows are set there regardless of this style.
const unsigned kListStyle =
    kBorder | kVScroll | kTabStop | kListNotify | kListSort | kListNoIntegralHeight;
// kPushButton is 0, so this is just the tab stop flag, and a plain push button is what makeButton
// falls back to.
const unsigned kButton = kPushButton | kTabStop;
const unsigned kCheck = kAutoCheckBox | kTabStop;
const unsigned kEdit = kBorder | kTabStop | kEditAutoHScroll;
// Without kTabStop a label gets no keyboard focus and is left out of the tab chain.
const unsigned kLabel = kStaticLeft | kGroup;
const unsigned kCombo = kComboDropDownList | kVScroll | kTabStop;

// A button speaks its own text; description only where the text is not enough.
ControlSpec button(int id, const char* text, unsigned style, QRect rect, unsigned follows = 0,
                   const char* description = "") {
    // The values go in by position, so their order must follow the members of ControlSpec. The
    // empty QString is the accessible name.
    return {id,        QStringLiteral("Button"),      QString::fromUtf8(text), style, rect, follows,
            QString(), QString::fromUtf8(description)};
}
// name: the words of the label beside a control that shows none of its own.
ControlSpec control(int id, const char* cls, const char* text, unsigned style, QRect rect,
                    unsigned follows = 0, const char* name = "", const char* description = "") {
    // cls must be spelled as makeControl compares it; a mistyped class silently becomes a label.
    return {id,      QString::fromLatin1(cls), QString::fromUtf8(text),       style, rect,
            follows, QString::fromUtf8(name),  QString::fromUtf8(description)};
}

// The main window's columns: the stations on the left, the servers and the
// options on the right; the lists take the height, the rest sits below them.
using namespace follow;
// With 90 extra pixels of width the left column takes 60 and the right one 30. The flags below
// combine these shares so that gaps between neighbouring controls stay as they are in the
// template.
constexpr unsigned kBelow = kY;
// Moves by 60 in that example, just as far as the right edge of the stations list beside it.
constexpr unsigned kLeftButton = kLeftX;
// Moves by 60 and widens by 30, so the distance to the window's right edge stays the same.
constexpr unsigned kRightColumn = kLeftX | kRightWidth;
// Moves by both shares, the full 90, and keeps its width.
constexpr unsigned kRightEdge = kLeftX | kRightX;
// Widens by 60 and takes all of the extra height, which is why everything under the lists needs
// kBelow.
constexpr unsigned kLeftList = kLeftWidth | kHeight;

// Rectangles are in dialog units: with bases 7 and 16 a button of 50 x 14 becomes 87 x 28 pixels.
// The address field comes first and so starts the tab order, although it sits near the bottom.
// Group boxes may stand anywhere in the list, as buildDialog lowers them behind the rest. A
// control that is added or enlarged on the left must also fit the follow flags of its neighbours,
// or they overlap once the window grows.
DialogSpec mainDialog() {
    return {
        IDD_ORVANTA_DIALOG,
        QStringLiteral("Orvanta"),
        QSize(429, 283),
        {
            control(IDC_ADDRESS, "Edit", "", kEdit, QRect(44, 252, 160, 14), kBelow | kLeftWidth,
                    "Address",
                    "A playlist or stream address that Play plays without adding a station"),
            button(IDC_PLAY, "Play", kButton, QRect(209, 252, 50, 14), kBelow | kLeftButton),
            button(IDC_STOP, "STOP", kButton, QRect(208, 14, 50, 14), kLeftButton),
            button(IDOK, "Quit / Close", kButton, QRect(317, 261, 50, 14), kBelow | kRightEdge),
            button(IDC_MINIMIZE, "Minimize", kButton, QRect(372, 261, 50, 14), kBelow | kRightEdge),
            control(-1, "Static", "Address:", kLabel, QRect(11, 254, 30, 8), kBelow),
            control(IDC_ADDRESSLIST, "ListBox", "", kListStyle, QRect(281, 14, 132, 147),
                    kRightColumn | kHeight, "Servers list",
                    "The station's servers; Enter or a double click connects to one"),
            control(IDC_STATE, "Static", "Stopped", kLabel, QRect(13, 186, 106, 8), kBelow, "",
                    "Playback state"),
            control(IDC_NOWPLAYING, "Static", "........", kLabel, QRect(13, 198, 250, 8),
                    kBelow | kLeftWidth, "", "Now playing"),
            button(-1, "Servers list", kGroupBox, QRect(272, 2, 150, 169), kRightColumn | kHeight),
            button(-1, "Radio stations", kGroupBox, QRect(7, 2, 258, 169), kLeftList),
            control(IDC_STATIONSLIST, "ListBox", "", kListStyle, QRect(15, 14, 188, 147), kLeftList,
                    "Radio stations",
                    "Enter or a double click plays the station, Delete removes it"),
            button(IDC_NEWSTATIONBTN, "New...", kButton, QRect(208, 113, 50, 14), kLeftButton),
            button(IDC_EDITSTATIONBTN, "Edit...", kButton, QRect(208, 130, 50, 14), kLeftButton),
            button(IDC_REMOVESTATIONBTN, "Remove...", kButton, QRect(208, 147, 50, 14),
                   kLeftButton),
            control(IDC_CONNECTION, "Static", "Not connected", kLabel, QRect(127, 186, 136, 8),
                    kBelow | kLeftWidth, "", "Connection"),
            button(IDC_SHOWBALOONS, "Show baloons", kCheck, QRect(279, 187, 134, 10),
                   kBelow | kLeftX, "Notifications when the title changes and when playing stops"),
            button(-1, "Status", kGroupBox, QRect(7, 174, 258, 44), kBelow | kLeftWidth),
            button(-1, "Options", kGroupBox, QRect(272, 174, 150, 66), kBelow | kRightColumn),
            button(-1, "Play single playlist", kGroupBox, QRect(7, 242, 258, 33),
                   kBelow | kLeftWidth),
            button(IDC_SERIALPORTSETTINGS, "Serial port settings...", kButton,
                   QRect(318, 244, 103, 14), kBelow | kRightEdge),
            button(IDC_PREVSTATION, "Previous", kButton, QRect(208, 31, 50, 14), kLeftButton),
            button(IDC_NEXTSTATION, "Next", kButton, QRect(208, 48, 50, 14), kLeftButton),
            button(IDC_MOVEUP, "Move up", kButton, QRect(208, 79, 50, 14), kLeftButton),
            button(IDC_MOVEDOWN, "Move down", kButton, QRect(207, 96, 50, 14), kLeftButton),
            button(IDC_STARTMINIMIZED, "Minimized on start", kCheck, QRect(279, 200, 73, 10),
                   kBelow | kLeftX, "Orvanta starts in the tray, without its window"),
            button(IDC_EXTENDEDSTOP, "Extended stop message", kCheck, QRect(279, 212, 93, 10),
                   kBelow | kLeftX,
                   "The external display shows a longer message when playing stops"),
            button(IDC_DATEWITHTIME, "Date with time", kCheck, QRect(279, 225, 62, 10),
                   kBelow | kLeftX, "The external display's clock shows the date too"),
            control(-1, "Static", "Volume", kLabel, QRect(13, 227, 28, 8), kBelow),
            control(IDC_VOLUME, "Slider", "", kTabStop, QRect(42, 224, 180, 14),
                    kBelow | kLeftWidth, "Volume"),
            control(IDC_VOLUMETEXT, "Static", "100 %", kLabel, QRect(226, 227, 34, 8),
                    kBelow | kLeftButton, "", "Volume"),
            // The station playing, a recording's running time and the sleep timer's minutes.
            control(IDC_STATIONLINE, "Static", "", kLabel, QRect(13, 208, 110, 8),
                    kBelow | kLeftWidth, "", "The station playing"),
            control(IDC_RECORDINGTEXT, "Static", "", kLabel, QRect(127, 208, 58, 8),
                    kBelow | kLeftButton, "", "Recording"),
            control(IDC_SLEEPTEXT, "Static", "", kLabel, QRect(189, 208, 72, 8),
                    kBelow | kLeftButton, "", "Sleep timer"),
        }};
}

// makeControl does not look at kStaticIcon, so the icon entry becomes an empty label that can be
// found by IDR_MAINFRAME; no picture is set here. The long paragraph is 46 units high and
// therefore wraps, while the lines of 8 units do not.
DialogSpec aboutDialog() {
    return {
        IDD_ABOUTBOX,
        QStringLiteral("About Orvanta"),
        QSize(170, 125),
        {
            control(IDR_MAINFRAME, "Static", "", kStaticIcon, QRect(14, 14, 21, 20), 0, "Orvanta"),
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

// Tab goes through name, address, encoding, OK and Cancel before it reaches Logo, which is listed
// last although it is drawn above OK. IDC_ADDRESS is also used in the main window; that works
// because dialogControl searches the direct children of one dialog, so ids need to be unique only
// within a template. The combo box's height of 120 is not used on screen, since placeOf puts the
// size hint in its place.
DialogSpec editStationDialog() {
    return {
        IDD_EDITSTATION,
        QStringLiteral("Add/Edit station..."),
        QSize(224, 103),
        {
            control(IDC_STATIONNAME, "Edit", "", kEdit, QRect(64, 9, 153, 14), 0, "Station name"),
            control(IDC_ADDRESS, "Edit", "", kEdit, QRect(64, 27, 153, 14), 0, "Address",
                    "The address of the station's playlist or stream"),
            control(IDC_TITLEENCODING, "ComboBox", "", kCombo, QRect(64, 45, 153, 120), 0,
                    "Title encoding",
                    "How the titles the station sends are read when they are not UTF-8"),
            button(IDOK, "OK", kDefPushButton | kTabStop, QRect(113, 82, 50, 14)),
            button(IDCANCEL, "Cancel", kButton, QRect(167, 82, 50, 14)),
            control(-1, "Static", "Station name", kStaticLeft, QRect(10, 12, 43, 8)),
            control(-1, "Static", "Address", kStaticLeft, QRect(10, 30, 27, 8)),
            control(-1, "Static", "Title encoding", kStaticLeft, QRect(10, 48, 50, 8)),
            button(IDC_STATIONLOGO, "Logo...", kButton, QRect(64, 63, 50, 14), 0,
                   "An image shown beside the station in the list"),
        }};
}

// The order of the list makes Tab start with OK and Cancel and reach the port name after the other
// four combo boxes, although it is drawn at the top. The combo boxes are created without entries,
// so they must be filled after buildDialog. Each accessible name repeats the words of the label
// beside it, which is how buildDialog pairs them; change both together.
DialogSpec configurationDialog() {
    return {
        IDD_CONFIGURATION,
        QStringLiteral("Configuration"),
        QSize(232, 145),
        {
            button(IDOK, "OK", kDefPushButton | kTabStop, QRect(117, 124, 50, 14)),
            button(IDCANCEL, "Cancel", kButton, QRect(175, 124, 50, 14)),
            control(-1, "Static", "Port name", kStaticLeft, QRect(13, 11, 34, 8)),
            control(-1, "Static", "Baudrate", kStaticLeft, QRect(14, 28, 30, 8)),
            control(-1, "Static", "Data bits", kStaticLeft, QRect(14, 47, 30, 8)),
            control(-1, "Static", "Stop bits", kStaticLeft, QRect(14, 66, 29, 8)),
            control(IDC_BAUDRATE, "ComboBox", "", kCombo, QRect(68, 26, 58, 30), 0, "Baudrate"),
            control(IDC_DATABITS, "ComboBox", "", kCombo, QRect(68, 45, 58, 30), 0, "Data bits"),
            control(IDC_STOPBITS, "ComboBox", "", kCombo, QRect(68, 64, 58, 30), 0, "Stop bits"),
            control(IDC_PARITY, "ComboBox", "", kCombo, QRect(68, 83, 58, 30), 0, "Parity"),
            control(-1, "Static", "Parity", kStaticLeft, QRect(14, 85, 20, 8)),
            control(IDC_PORTNAME, "ComboBox", "", kCombo, QRect(68, 6, 58, 30), 0, "Port name",
                    "A serial device such as /dev/ttyUSB0, or lcdproc://HOST:PORT for a "
                    "display server"),
            button(IDC_AUTOCONNECT, "Connect automatically after program starts up", kCheck,
                   QRect(14, 103, 164, 10)),
        }};
}

// Built on the first call and kept until the program ends, so references into the map stay valid
// for as long as dialogs are open. A new template needs an entry here to be found by id.
const std::map<int, DialogSpec>& dialogs() {
    static const std::map<int, DialogSpec> templates = {
        {IDD_ABOUTBOX, aboutDialog()},
        {IDD_ORVANTA_DIALOG, mainDialog()},
        {IDD_EDITSTATION, editStationDialog()},
        {IDD_CONFIGURATION, configurationDialog()},
    };
    return templates;
}

}  // namespace

// An id without a template throws std::out_of_range rather than giving an empty dialog.
const DialogSpec& dialog(int id) {
    return dialogs().at(id);
}

// The ids come in ascending order, because the map is sorted by key.
std::vector<int> dialogIds() {
    std::vector<int> ids;
    for (const auto& entry : dialogs()) {
        ids.push_back(entry.first);
    }
    return ids;
}

// Any other id gives a null string, so a caller cannot tell a missing text from an empty one by
// isEmpty().
QString string(int id) {
    return id == IDS_ABOUTBOX ? QStringLiteral("&About Orvanta...") : QString();
}

// size is the edge in pixels and must be above 0, since an image without pixels cannot be painted
// on.
QImage iconImage(int size) {
    // A radio dial: a dark rounded face with an amber tuning scale and a red needle.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared first; what the drawing does not cover
    // stays transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates are on a 64 x 64 grid whatever the size. Pen widths scale too: at
    // size 32 a 2-unit outline is 1 pixel wide.
    p.scale(size / 64.0, size / 64.0);

    // The gradient runs from y 4 to 60, a little beyond the face at 9 to 55, so its two end
    // colours are not quite reached.
    QLinearGradient face(0, 4, 0, 60);
    face.setColorAt(0, QColor(0x3a, 0x4a, 0x6b));
    face.setColorAt(1, QColor(0x14, 0x1c, 0x2e));
    p.setPen(QPen(QColor(0x0b, 0x10, 0x1a), 2));
    p.setBrush(face);
    p.drawRoundedRect(QRectF(3, 9, 58, 46), 9, 9);

    QPainterPath antenna;
    // Starts at y 10, just inside the top edge of the face at 9, so the antenna joins it without a
    // gap.
    antenna.moveTo(18, 10);
    antenna.lineTo(44, 1.5);
    p.setPen(QPen(QColor(0xc8, 0xcf, 0xdb), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(antenna);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xc2, 0x4b));
    p.drawRoundedRect(QRectF(9, 15, 46, 14), 3, 3);
    p.setPen(QPen(QColor(0x5a, 0x3b, 0x00), 1.2));
    // Ticks fall at 13, 17 and so on up to 49. Every second one is long: 13 % 8 is 5 and reaches
    // down to 25, 17 % 8 is 1 and stops at 22.
    for (int x = 13; x <= 51; x += 4) {
        p.drawLine(QPointF(x, 18), QPointF(x, x % 8 == 5 ? 25 : 22));
    }
    p.setPen(QPen(QColor(0xe5, 0x25, 0x2a), 2.2));
    // Drawn after the scale so that it lies on top, at 35, between the ticks at 33 and 37.
    p.drawLine(QPointF(35, 16), QPointF(35, 28));

    // The radius of 9 is one more than the knob's 8, so the rim stays slightly lighter than the
    // outer colour.
    QRadialGradient knob(QPointF(21, 42), 9);
    knob.setColorAt(0, QColor(0xf4, 0xf6, 0xfa));
    knob.setColorAt(1, QColor(0x8d, 0x96, 0xa8));
    p.setPen(QPen(QColor(0x0b, 0x10, 0x1a), 1));
    p.setBrush(knob);
    p.drawEllipse(QPointF(21, 42), 8, 8);
    p.setBrush(QColor(0x9a, 0xa7, 0xbd));
    // Twelve holes, at x 36 to 54 and y 36 to 48 in steps of 6. They keep the thin dark pen set
    // for the knob as their outline.
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            p.drawEllipse(QPointF(36 + col * 6, 36 + row * 6), 1.6, 1.6);
        }
    }
    return image;
}

// At 64 the scale factor is 1, so the drawing is used at its natural size. A QPixmap needs the
// application object to exist first.
QPixmap iconPixmap() {
    return QPixmap::fromImage(iconImage(64));
}

// Both known ids share one picture, and any other id gives a null icon. The icon holds just the
// 64-pixel image, which Qt scales down for smaller uses.
QIcon icon(int id) {
    if (id != IDR_MAINFRAME && id != IDI_TRAYICON) {
        return {};
    }
    return QIcon(iconPixmap());
}

// An id of 0 marks a separator, so no real command may use 0. The last entry is disabled because
// it is a notice and not a command. In "P&revious station" the key is R, as P belongs to Play.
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

// Returns null for an id other than the tray menu's. The caller owns the menu, yet a parent would
// delete it too, so with a parent the pointer must be reset or released before that parent is
// destroyed.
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
        // The id travels as the action's data, so whoever handles the menu can tell which command
        // was chosen; nothing is connected here.
        action->setData(item.id);
        action->setEnabled(item.enabled);
    }
    return menu;
}

}  // namespace res
