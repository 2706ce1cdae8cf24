/*
 * Wraps a QListWidget so that a selection changes by rows alone. Attaching a widget puts one event
 * filter on its viewport, which holds back a press on blank space and the moves and releases that
 * follow it. The other methods keep no copy of rows or selection and ask the widget each time, so
 * they need an attached widget.
 */
#include "ui/ListBox.h"

#include <QEvent>
#include <QListWidget>
#include <QMouseEvent>

namespace {

// Keeps every mouse button event of a press that began on no row from the
// view, so the view neither clears its selection nor is left half way through
// a press it never saw begin.
class BlankAreaClicks final : public QObject {
public:
    // The list is the parent and so deletes the filter; the object name is what attach() finds it
    // by.
    explicit BlankAreaClicks(QListWidget* list) : QObject(list), m_list(list) {
        setObjectName(name());
    }
    static QString name() { return QStringLiteral("BlankAreaClicks"); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            // Qt sends the second press of a double click as this type, so it must be judged like
            // a first press.
            case QEvent::MouseButtonDblClick: {
                const auto* mouse = static_cast<const QMouseEvent*>(event);
                m_swallowing = !m_list->indexAt(mouse->position().toPoint()).isValid();
                return m_swallowing;
            }
            case QEvent::MouseMove:
                return m_swallowing;
            case QEvent::MouseButtonRelease: {
                const bool swallow = m_swallowing;
                const auto* mouse = static_cast<const QMouseEvent*>(event);
                // buttons() leaves out the button just released. With left and right both down,
                // releasing left still shows right, so swallowing goes on until the last one is
                // up.
                if (mouse->buttons() == Qt::NoButton) {
                    m_swallowing = false;
                }
                return swallow;
            }
            default:
                return QObject::eventFilter(watched, event);
        }
    }

private:
    QListWidget* m_list;
    bool m_swallowing = false;
};

}  // namespace

void ListBox::attach(QListWidget* widget) {
    m_widget = widget;
    // The name lookup keeps a second attach() of the same widget from stacking another filter.
    if (m_widget != nullptr &&
        m_widget->findChild<QObject*>(BlankAreaClicks::name(), Qt::FindDirectChildrenOnly) ==
            nullptr) {
        m_widget->viewport()->installEventFilter(new BlankAreaClicks(m_widget));
    }
}

int ListBox::GetCount() const {
    return m_widget->count();
}

int ListBox::GetCurSel() const {
    const QList<QListWidgetItem*> selected = m_widget->selectedItems();
    return selected.isEmpty() ? -1 : m_widget->row(selected.front());
}

bool ListBox::SetCurSel(int index) {
    if (index < -1 || index >= m_widget->count()) {
        return false;
    }
    if (index == -1) {
        m_widget->clearSelection();
        // The current row is separate from the selection and would otherwise stay behind as the
        // keyboard position.
        m_widget->setCurrentRow(-1);
        return true;
    }
    m_widget->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    return true;
}

QString ListBox::GetText(int index) const {
    const QListWidgetItem* item = m_widget->item(index);
    return item ? item->text() : QString();
}

void ListBox::SetContent(const QStringList& texts) {
    m_widget->clear();
    m_widget->addItems(texts);
}
