#include "ui/DialogTemplate.h"

#include "ui/Accessibility.h"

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

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_baseX = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    m_baseY = metrics.height();
}

QRect DialogUnits::toPixels(const QRect& dlu) const {
    return QRect(toPixelsX(dlu.x()), toPixelsY(dlu.y()), toPixelsX(dlu.width()),
                 toPixelsY(dlu.height()));
}

QFont dialogFont() {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

namespace {

QWidget* makeButton(const ControlSpec& item, QWidget* parent) {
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
    auto* label = new QLabel(item.text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(item.rect.height() > 10);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

}  // namespace

void buildDialog(QDialog& dialog, const DialogSpec& dialogTemplate) {
    const QFont font = dialogFont();
    const DialogUnits units(font);
    dialog.setFont(font);
    dialog.setWindowTitle(dialogTemplate.caption);
    dialog.setFixedSize(units.toPixelsX(dialogTemplate.size.width()),
                        units.toPixelsY(dialogTemplate.size.height()));

    QWidget* previous = nullptr;
    std::vector<QWidget*> groups;
    std::vector<QLabel*> labels;
    std::vector<QWidget*> named;
    for (const ControlSpec& control : dialogTemplate.controls) {
        QWidget* widget = makeControl(control, &dialog);
        QRect place = units.toPixels(control.rect);
        if (qobject_cast<QComboBox*>(widget)) {
            // A drop-down list's template height includes its open list.
            place.setHeight(widget->sizeHint().height());
        }
        widget->setGeometry(place);
        widget->setProperty("controlId", control.id);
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
    for (QWidget* group : groups) {
        group->lower();
    }
    // Screen readers on Linux speak a drop-down list's value as its name and
    // find its label through the label's buddy.
    for (QWidget* widget : named) {
        for (QLabel* label : labels) {
            if (accessibleWords(label->text()) == widget->accessibleName()) {
                label->setBuddy(widget);
            }
        }
    }
}

QWidget* dialogControl(const QWidget& dialog, int id) {
    return dialog.findChild<QWidget*>(QStringLiteral("ctl%1").arg(id), Qt::FindDirectChildrenOnly);
}
