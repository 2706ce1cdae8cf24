#include "ui/CHistoryDlg.h"

#include "stations/SongHistory.h"
#include "ui/Accessibility.h"
#include "ui/ModalHost.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Rows carry their entry's index, so a copy finds its entry whatever the order.
constexpr int kEntryRole = Qt::UserRole;
}  // namespace

CHistoryDlg::CHistoryDlg(SongHistory& history, ModalHost& modal, QWidget* parent)
    : QDialog(parent), m_history(history), m_modal(modal) {
    setWindowTitle(QStringLiteral("History"));
    m_list = new QTreeWidget(this);
    m_list->setColumnCount(4);
    m_list->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Station"),
                             QStringLiteral("Artist"), QStringLiteral("Title")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    nameControl(*m_list, windowTitle(),
                QStringLiteral("The titles heard, newest first; Ctrl+C copies"));

    m_list->installEventFilter(this);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* clear = buttons->addButton(QStringLiteral("Clear"), QDialogButtonBox::ActionRole);
    clear->setAutoDefault(false);
    connect(clear, &QPushButton::clicked, this, &CHistoryDlg::clearHistory);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(640, 400);

    connect(&m_history, &SongHistory::changed, this, &CHistoryDlg::refill);
    refill();
}

void CHistoryDlg::refill() {
    const QList<HistoryEntry>& entries = m_history.entries();
    m_list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(entries.size());
    // Runs backwards so that the last entry is on top: of three entries, the rows carry 2, 1, 0.
    // The index is signed, so an empty history starts at -1 and adds nothing.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        const HistoryEntry& entry = entries.at(i);
        auto* item = new QTreeWidgetItem(
            QStringList{entry.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), entry.station,
                        entry.artist, entry.title});
        item->setData(0, kEntryRole, QVariant::fromValue(i));
        items.append(item);
    }
    m_list->addTopLevelItems(items);
    // The title column is left out because the header stretches its last section over the
    // remaining width.
    for (int column = 0; column < 3; ++column) {
        m_list->resizeColumnToContents(column);
    }
}

bool CHistoryDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        copySelection();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CHistoryDlg::copySelection() {
    QList<qsizetype> indexes;
    for (const QTreeWidgetItem* item : m_list->selectedItems()) {
        // Must be read as qsizetype, the type that refill stored.
        indexes.append(item->data(0, kEntryRole).value<qsizetype>());
    }
    // In the order shown, newest first.
    std::sort(indexes.begin(), indexes.end(), std::greater<>());
    QList<HistoryEntry> rows;
    for (const qsizetype index : indexes) {
        // Guards at() against an index outside the history.
        if (index >= 0 && index < m_history.entries().size()) {
            rows.append(m_history.entries().at(index));
        }
    }
    // With nothing selected the clipboard keeps its content.
    if (!rows.isEmpty()) {
        QApplication::clipboard()->setText(historyClipboardText(rows));
    }
}

void CHistoryDlg::clearHistory() {
    const int answer = m_modal.messageBox(this, QStringLiteral("Clear the whole history?"),
                                          QStringLiteral("History"), MB_YESNO | MB_ICONQUESTION);
    if (answer == IDYES) {
        // The rows are not touched here; refill follows when the history signals its change.
        m_history.clear();
    }
}
