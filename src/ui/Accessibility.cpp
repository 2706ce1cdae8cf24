/*
 * Turns label texts into spoken names and, through a factory that looks for a property set on the
 * dialog, gives chosen dialogs the window role.
 */
#include "ui/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDialog>

namespace {

const char kPresentedAsWindow[] = "presentedAsWindow";

// Null leaves the object to Qt's other factories, so unmarked dialogs keep their usual role.
QAccessibleInterface* windowRole(const QString& /*className*/, QObject* object) {
    auto* dialog = qobject_cast<QDialog*>(object);
    if (dialog == nullptr || !dialog->property(kPresentedAsWindow).toBool()) {
        return nullptr;
    }
    return new QAccessibleWidget(dialog, QAccessible::Window);
}

}  // namespace

QString accessibleWords(const QString& label) {
    QString words;
    words.reserve(label.size());
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (label.at(i) == QLatin1Char('&')) {
            // Skipping the second '&' keeps pairs apart: "&&&Play" gives "&Play".
            if (i + 1 < label.size() && label.at(i + 1) == QLatin1Char('&')) {
                words.append(QLatin1Char('&'));
                ++i;
            }
            continue;
        }
        words.append(label.at(i));
    }
    // Trimmed before the test so that a trailing blank cannot hide the colon, and again
    // afterwards: "Port : " becomes "Port".
    words = words.trimmed();
    if (words.endsWith(QLatin1Char(':'))) {
        words.chop(1);
    }
    return words.trimmed();
}

void nameControl(QWidget& widget, const QString& label, const QString& description) {
    widget.setAccessibleName(accessibleWords(label));
    if (!description.isEmpty()) {
        widget.setAccessibleDescription(description);
    }
}

void presentAsWindow(QDialog& window) {
    // The static makes the factory install once, however many windows are marked.
    static const bool installed = [] {
        QAccessible::installFactory(windowRole);
        return true;
    }();
    Q_UNUSED(installed);
    window.setProperty(kPresentedAsWindow, true);
}
