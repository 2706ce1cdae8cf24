#pragma once

#include <QString>
#include <QStringList>

class QListWidget;

// A list box with the rules the window relies on: rows stay in the order
// they are given (the list never sorts them), the selection is read back from
// the box, -1 means no selection, and an index below -1 is refused. A click
// only ever selects a row: one on the blank area below the rows keeps the
// selection.
class ListBox {
public:
    explicit ListBox(QListWidget* widget = nullptr) { attach(widget); }

    void attach(QListWidget* widget);
    QListWidget* widget() const { return m_widget; }

    int GetCount() const;
    // The selected row, or -1.
    int GetCurSel() const;
    // -1 clears the selection. Returns false, changing nothing, for an index
    // below -1 or past the last row.
    bool SetCurSel(int index);
    QString GetText(int index) const;
    // Replaces every row by texts, in order, as one change of the box.
    void SetContent(const QStringList& texts);

private:
    QListWidget* m_widget;
};
