/*
 * Turns a table of control descriptions into live Qt widgets and keeps them in place when the
 * window grows. buildDialog measures the font, creates one child per ControlSpec and stamps it
 * with its index in the template. layoutDialog uses that index to find the ControlSpec again, so
 * it must get the template the dialog was built from, with its order unchanged. makeResizable
 * comes after buildDialog, because it lifts the fixed size set there.
 */
#include "ui/DialogTemplate.h"

#include "ui/Accessibility.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>

#include <algorithm>

// The average letter width is rounded, not cut: an advance of 370 for the 52 letters gives 370 /
// 26 = 14, then (14 + 1) / 2 = 7.
DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_baseX = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    m_baseY = metrics.height();
}

// Position and size are cut to whole pixels separately, so edges can differ by a pixel: with base
// 7, x 13 and width 106 give 22 + 185 = 207, while 119 converts to 208.
QRect DialogUnits::toPixels(const QRect& dlu) const {
    return QRect(toPixelsX(dlu.x()), toPixelsY(dlu.y()), toPixelsX(dlu.width()),
                 toPixelsY(dlu.height()));
}

QFont dialogFont() {
    return QApplication::font();
}

// The right share is what the left one leaves, so no pixel is lost to rounding: 100 extra pixels
// split into 66 and 34, and a control with both X flags moves by the full 100.
QRect followGrowth(const QRect& place, unsigned follow, const QSize& extra) {
    const int left = extra.width() * follow::kLeftThirds / 3;
    const int right = extra.width() - left;
    QRect moved = place;
    moved.translate(
        ((follow & follow::kLeftX) != 0 ? left : 0) + ((follow & follow::kRightX) != 0 ? right : 0),
        (follow & follow::kY) != 0 ? extra.height() : 0);
    moved.setWidth(place.width() + ((follow & follow::kLeftWidth) != 0 ? left : 0) +
                   ((follow & follow::kRightWidth) != 0 ? right : 0));
    moved.setHeight(place.height() + ((follow & follow::kHeight) != 0 ? extra.height() : 0));
    return moved;
}

namespace {

QWidget* makeButton(const ControlSpec& item, QWidget* parent) {
    // The low four bits hold the kind of button and the rest are flags, so 0x10003 is a check box
    // that is a tab stop.
    switch (item.style & 0xF) {
        case ws::kAutoCheckBox:
            return new QCheckBox(item.text, parent);
        case ws::kGroupBox:
            return new QGroupBox(item.text, parent);
        default: {
            auto* button = new QPushButton(item.text, parent);
            button->setDefault((item.style & 0xF) == ws::kDefPushButton);
            return button;
        }
    }
}

QWidget* makeControl(const ControlSpec& item, QWidget* parent) {
    if (item.className == QLatin1String("Button")) {
        return makeButton(item, parent);
    }
    if (item.className == QLatin1String("Edit")) {
        return new QLineEdit(item.text, parent);
    }
    if (item.className == QLatin1String("ListBox")) {
        auto* list = new QListWidget(parent);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        // Rows keep the order in which they are added, whatever kListSort in the style says.
        list->setSortingEnabled(false);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Measuring every row at once would hold up the timer for seconds
        // with a hundred thousand stations; batches let ticks run between.
        list->setLayoutMode(QListView::Batched);
        return list;
    }
    if (item.className == QLatin1String("Slider")) {
        auto* slider = new QSlider(Qt::Horizontal, parent);
        slider->setRange(0, 100);
        return slider;
    }
    if (item.className == QLatin1String("ComboBox")) {
        auto* combo = new QComboBox(parent);
        combo->setEditable(false);
        return combo;
    }
    // "Static" and any class name not matched above end up here as a label.
    auto* label = new QLabel(item.text, parent);
    // Plain text keeps Qt from guessing that a text is markup and rendering it.
    label->setTextFormat(Qt::PlainText);
    // Text lines in the templates are 8 units high, so only taller labels wrap.
    label->setWordWrap(item.rect.height() > 10);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// The dialog's margin at its right edge, in dialog units.
constexpr int kRightMargin = 7;

QRect placeOf(const ControlSpec& control, const DialogUnits& units, const QWidget* widget,
              int dialogWidth) {
    QRect place = units.toPixels(control.rect);
    if (qobject_cast<const QComboBox*>(widget)) {
        // A drop-down list's template height includes its open list.
        place.setHeight(widget->sizeHint().height());
    }
    if (qobject_cast<const QCheckBox*>(widget)) {
        // The template's widths fit its small font; a larger one must not cut the text.
        const int room = units.toPixelsX(dialogWidth - kRightMargin) - place.x();
        // The check box may widen up to the dialog's right margin but never gets narrower than its
        // template. With base 7, a dialog 429 wide and x 279, the room is 738 - 488 = 250 pixels.
        place.setWidth(std::max(place.width(), std::min(widget->sizeHint().width(), room)));
    }
    return place;
}

QSize templateSize(const DialogSpec& dialogTemplate, const DialogUnits& units) {
    return {units.toPixelsX(dialogTemplate.size.width()),
            units.toPixelsY(dialogTemplate.size.height())};
}

}  // namespace

void buildDialog(QDialog& dialog, const DialogSpec& dialogTemplate) {
    const QFont font = dialogFont();
    const DialogUnits units(font);
    // The font comes before the children, since placeOf reads size hints that depend on it.
    dialog.setFont(font);
    dialog.setWindowTitle(dialogTemplate.caption);
    dialog.setFixedSize(templateSize(dialogTemplate, units));

    QWidget* previous = nullptr;
    std::vector<QWidget*> groups;
    std::vector<QLabel*> labels;
    std::vector<QWidget*> named;
    for (const ControlSpec& control : dialogTemplate.controls) {
        QWidget* widget = makeControl(control, &dialog);
        widget->setGeometry(placeOf(control, units, widget, dialogTemplate.size.width()));
        widget->setProperty("controlId", control.id);
        // The index is a distance between addresses, which works because control is a reference
        // into the vector; a copy would break it.
        widget->setProperty("controlIndex",
                            static_cast<unsigned>(&control - &dialogTemplate.controls[0]));
        // Controls with id -1 get no object name, so dialogControl cannot find them.
        if (control.id != -1) {
            widget->setObjectName(QStringLiteral("ctl%1").arg(control.id));
        }
        if (!control.accessibleName.isEmpty()) {
            widget->setAccessibleName(control.accessibleName);
            named.push_back(widget);
        }
        if (!control.accessibleDescription.isEmpty()) {
            widget->setAccessibleDescription(control.accessibleDescription);
        }
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            labels.push_back(label);
        }
        if (qobject_cast<QGroupBox*>(widget)) {
            groups.push_back(widget);
        }
        const bool tabStop = (control.style & ws::kTabStop) != 0;
        widget->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::NoFocus);
        if (tabStop) {
            if (previous) {
                QWidget::setTabOrder(previous, widget);
            }
            previous = widget;
        }
    }
    // Later siblings lie on top, and a template may list a group box after the controls it frames.
    // Without lowering, the box would cover them and take their mouse clicks.
    for (QWidget* group : groups) {
        group->lower();
    }
    // Screen readers on Linux speak a drop-down list's value as its name and
    // find its label through the label's buddy.
    for (QWidget* widget : named) {
        // A control's accessible name must equal what accessibleWords makes of its label's text,
        // or the two are not linked.
        for (QLabel* label : labels) {
            if (accessibleWords(label->text()) == widget->accessibleName()) {
                label->setBuddy(widget);
            }
        }
    }
}

void makeResizable(QDialog& dialog, const DialogSpec& dialogTemplate, int top) {
    const QSize smallest = templateSize(dialogTemplate, DialogUnits(dialog.font())) + QSize(0, top);
    dialog.setMinimumSize(smallest);
    dialog.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    dialog.resize(smallest);
    // Called directly because resize sends no event when the size stays the same, as it does with
    // top at 0.
    layoutDialog(dialog, dialogTemplate, top);
}

// Starts from the template each time, not from the present geometry, so rounding does not add up
// over many resizes. A template of 750 x 566 pixels with top 24 in a window of 900 x 640 leaves
// 150 x 50 to share out.
void layoutDialog(QDialog& dialog, const DialogSpec& dialogTemplate, int top) {
    const DialogUnits units(dialog.font());
    const QSize extra =
        (dialog.size() - templateSize(dialogTemplate, units) - QSize(0, top)).expandedTo({0, 0});
    for (QObject* child : dialog.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Children that buildDialog did not create, such as a menu bar, carry no index and are
        // left alone.
        if (widget == nullptr || !widget->property("controlIndex").isValid()) {
            continue;
        }
        const std::size_t index = widget->property("controlIndex").toUInt();
        if (index >= dialogTemplate.controls.size()) {
            continue;
        }
        const ControlSpec& control = dialogTemplate.controls[index];
        widget->setGeometry(
            followGrowth(placeOf(control, units, widget, dialogTemplate.size.width()),
                         control.follow, extra)
                .translated(0, top));
    }
}

QWidget* dialogControl(const QWidget& dialog, int id) {
    return dialog.findChild<QWidget*>(QStringLiteral("ctl%1").arg(id), Qt::FindDirectChildrenOnly);
}
