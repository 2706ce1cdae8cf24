#pragma once

#include "directory/DirectoryClient.h"

#include <QDialog>

class DirectoryConnection;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

// "Find stations": searches the station directory beside the main window
// (modeless) and hands the chosen result on through playRequested and
// addRequested; it keeps nothing. Results fill the table as pages come, the
// first row selected after a search; a failed search says why inside the
// dialog. More is offered while the directory's last page was full. Lives on the user-interface
// thread; the searching runs off it.
class FindStationsDlg : public QDialog {
    Q_OBJECT
public:
    explicit FindStationsDlg(DirectoryConnection& directory, QWidget* parent = nullptr);
    ~FindStationsDlg() override;

    // Shows the dialog, or raises it, with the search field focused.
    void open() override;

    const std::vector<DirectoryStation>& results() const { return m_results; }
    const DirectoryStation* selectedResult() const;
    QString statusText() const;

    void search();
    void more();
    void play();
    void add();
    // Says in the status line what came of an Add: the station was added, or
    // one with its address was listed already and is now selected.
    void showAdded(const QString& name, bool alreadyListed);
    // Counts a play or an add of the station with the directory.
    void countClick(const QString& uuid) { m_client.countClick(uuid); }

Q_SIGNALS:
    void playRequested(const DirectoryStation& station);
    void addRequested(const DirectoryStation& station);

protected:
    // Enter on a result plays it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showResult(const DirectorySearch& result);
    void updateButtons();

    DirectoryClient m_client;
    DirectoryQuery m_query;
    std::vector<DirectoryStation> m_results;
    bool m_morePossible = false;
    QLineEdit* m_editSearch = nullptr;
    QLineEdit* m_editCountry = nullptr;
    QLineEdit* m_editLanguage = nullptr;
    QLineEdit* m_editTag = nullptr;
    QLineEdit* m_editCodec = nullptr;
    QSpinBox* m_spinBitrate = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_btnSearch = nullptr;
    QPushButton* m_btnMore = nullptr;
    QPushButton* m_btnPlay = nullptr;
    QPushButton* m_btnAdd = nullptr;
};
