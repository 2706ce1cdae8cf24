#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include <vector>

class QDialog;
class QWidget;

// Window styles of a dialog template, with the values of the resource format.
namespace ws {
constexpr unsigned kTabStop = 0x00010000, kGroup = 0x00020000, kVScroll = 0x00200000,
                   kBorder = 0x00800000;
constexpr unsigned kPushButton = 0x0, kDefPushButton = 0x1, kAutoCheckBox = 0x3, kGroupBox = 0x7;
constexpr unsigned kEditAutoHScroll = 0x80;
constexpr unsigned kListNotify = 0x1, kListSort = 0x2, kListNoIntegralHeight = 0x100;
constexpr unsigned kStaticLeft = 0x0, kStaticIcon = 0x3, kStaticNoPrefix = 0x80;
constexpr unsigned kComboDropDownList = 0x3;
}  // namespace ws

// How a control follows a window that grows past its template size. The
// extra width is shared by the template's two columns, the extra height goes
// to the controls that grow down; a control without flags stays in place.
namespace follow {
constexpr unsigned kLeftX = 0x01,  // moves right by the left column's share
    kRightX = 0x02,                // moves right by the right column's share
    kLeftWidth = 0x04, kRightWidth = 0x08, kY = 0x10, kHeight = 0x20;
// The left column's share of extra width, in thirds.
constexpr int kLeftThirds = 2;
}  // namespace follow

// One control of a dialog template: rectangles in dialog units.
struct ControlSpec {
    int id;
    QString className;  // "Button", "Edit", "ListBox", "Static", "ComboBox", "Slider"
    QString text;
    unsigned style;
    QRect rect;
    unsigned follow = 0;  // follow:: flags
    // For screen readers: a name where the control shows no words of its own
    // (the words of the label beside it), a description where they are not enough.
    QString accessibleName;
    QString accessibleDescription;
};

struct DialogSpec {
    int id;
    QString caption;
    QSize size;
    std::vector<ControlSpec> controls;  // template order, which is the tab order
};

// Dialog units as the dialog manager converts them: the horizontal base is the
// average width of the 52 letters A-Z and a-z, the vertical base the font's
// height; x = dlu * base-x / 4, y = dlu * base-y / 8.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    int toPixelsX(int dlu) const { return dlu * m_baseX / 4; }
    int toPixelsY(int dlu) const { return dlu * m_baseY / 8; }
    QRect toPixels(const QRect& dlu) const;
    int baseX() const { return m_baseX; }
    int baseY() const { return m_baseY; }

private:
    int m_baseX;
    int m_baseY;
};

// The template font: the desktop's own.
QFont dialogFont();

// Where a control placed at place goes once its window is extra larger than
// its template.
QRect followGrowth(const QRect& place, unsigned follow, const QSize& extra);

// Creates the template's controls as children of dialog, sized and placed from
// dialog units, with the object name "ctl<id>" for addressed controls, the
// accessible names and descriptions and the tab order of the template.
void buildDialog(QDialog& dialog, const DialogSpec& dialogTemplate);

// Lets the dialog grow from its template size up, with its controls moved
// down by top (the room a menu bar takes); layoutDialog places them again
// for the dialog's present size.
void makeResizable(QDialog& dialog, const DialogSpec& dialogTemplate, int top);
void layoutDialog(QDialog& dialog, const DialogSpec& dialogTemplate, int top);

// The control of dialog with the given id, or null.
QWidget* dialogControl(const QWidget& dialog, int id);

template <typename T>
T* dialogControlAs(const QWidget& dialog, int id) {
    return qobject_cast<T*>(dialogControl(dialog, id));
}
