#include "ui/ListBox.h"

#include <QListWidget>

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
        m_widget->setCurrentRow(-1);
        return true;
    }
    m_widget->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    return true;
}

int ListBox::InsertString(int index, const QString& text) {
    if (index == -1) {
        index = m_widget->count();
    }
    if (index < 0 || index > m_widget->count()) {
        return -1;
    }
    m_widget->insertItem(index, text);
    return index;
}

int ListBox::DeleteString(int index) {
    if (index < 0 || index >= m_widget->count()) {
        return -1;
    }
    delete m_widget->takeItem(index);
    return m_widget->count();
}

QString ListBox::GetText(int index) const {
    const QListWidgetItem* item = m_widget->item(index);
    return item ? item->text() : QString();
}

void ListBox::SetContent(const QStringList& texts) {
    m_widget->clear();
    m_widget->addItems(texts);
}
