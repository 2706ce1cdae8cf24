#pragma once

#include <QDialog>

class ModalHost;
class QTreeWidget;
class SongHistory;

// The History window: the song history newest first (time, station, artist,
// title), kept up to date while it is open. Ctrl+C copies the selected rows as
// "Artist - Title" lines; Clear empties the history after asking. A view
// only: the history holds the rules. Lives on the user-interface thread.
class CHistoryDlg : public QDialog {
    Q_OBJECT
public:
    CHistoryDlg(SongHistory& history, ModalHost& modal, QWidget* parent = nullptr);

    QTreeWidget* list() const { return m_list; }
    void copySelection();
    void clearHistory();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refill();

    SongHistory& m_history;
    ModalHost& m_modal;
    QTreeWidget* m_list = nullptr;
};
