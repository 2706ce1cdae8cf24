/*
 * Runs paged searches in the station directory and shows the answers in a table. search() stores a
 * new query and empties the results, more() asks for the next page of that same query, and both
 * answers arrive in showResult through the client's searchFinished signal. Row n of the table is
 * m_results[n]; selectedResult relies on this, so rows and results must be added and cleared
 * together. updateButtons follows each change to the selection, the results or the search state.
 */
#include "ui/FindStationsDlg.h"

#include "ui/Accessibility.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QPushButton* button(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    // Enter belongs to the search field, never to a button.
    b->setAutoDefault(false);
    return b;
}

// The placeholder also serves as the text given to nameControl, as no label stands beside the
// field.
QLineEdit* field(const QString& name, const QString& placeholder, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    nameControl(*edit, placeholder);
    return edit;
}

}  // namespace

// Creates the widgets first, then the layouts, the tab order and the connections. updateButtons
// comes last because it reads the table and sets three buttons, which must all exist by then.
FindStationsDlg::FindStationsDlg(DirectoryConnection& directory, QWidget* parent)
    : QDialog(parent), m_client(directory) {
    setWindowTitle(QStringLiteral("Find stations"));
    setModal(false);
    m_editSearch = field(QStringLiteral("search"), QStringLiteral("Station name"), this);
    m_editCountry = field(QStringLiteral("country"), QStringLiteral("Country code"), this);
    m_editLanguage = field(QStringLiteral("language"), QStringLiteral("Language"), this);
    m_editTag = field(QStringLiteral("tag"), QStringLiteral("Tag"), this);
    m_editCodec = field(QStringLiteral("codec"), QStringLiteral("Codec"), this);
    m_spinBitrate = new QSpinBox(this);
    m_spinBitrate->setObjectName(QStringLiteral("bitrate"));
    // The special text stands for the minimum, so 0 shows as "Any bitrate" and search() passes it
    // on as bitrateMin 0.
    m_spinBitrate->setRange(0, 1000);
    m_spinBitrate->setSuffix(QStringLiteral(" kbit/s"));
    m_spinBitrate->setSpecialValueText(QStringLiteral("Any bitrate"));
    nameControl(*m_spinBitrate, QStringLiteral("Bitrate"),
                QStringLiteral("The lowest bitrate in kbit/s"));
    m_btnSearch = button(QStringLiteral("&Search"), this);

    m_table = new QTableWidget(0, 6, this);
    m_table->setObjectName(QStringLiteral("results"));
    nameControl(*m_table, QStringLiteral("Stations found"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Country"),
                                        QStringLiteral("Codec"), QStringLiteral("Bitrate"),
                                        QStringLiteral("Tags"), QStringLiteral("Votes")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the buttons; the arrows move between the results.
    m_table->setTabKeyNavigation(false);
    // Lets eventFilter see the table's key presses before the table does.
    m_table->installEventFilter(this);
    m_table->verticalHeader()->hide();
    // Name and Tags share the spare width; the other columns keep their own.
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);

    m_btnMore = button(QStringLiteral("&More"), this);
    m_btnPlay = button(QStringLiteral("&Play"), this);
    m_btnAdd = button(QStringLiteral("&Add"), this);
    QPushButton* close = button(QStringLiteral("Close"), this);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(m_editSearch, 1);
    searchRow->addWidget(m_btnSearch);
    auto* filters = new QHBoxLayout;
    for (QWidget* filter :
         {static_cast<QWidget*>(m_editCountry), static_cast<QWidget*>(m_editLanguage),
          static_cast<QWidget*>(m_editTag), static_cast<QWidget*>(m_editCodec),
          static_cast<QWidget*>(m_spinBitrate)}) {
        filters->addWidget(filter);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    for (QPushButton* b : {m_btnMore, m_btnPlay, m_btnAdd, close}) {
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addLayout(filters);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    resize(720, 440);
    // Without this chain Tab would follow the order of creation, in which the Search button comes
    // after the filters although it sits beside the search field.
    QWidget* previous = m_editSearch;
    for (QWidget* next : std::initializer_list<QWidget*>{
             m_btnSearch, m_editCountry, m_editLanguage, m_editTag, m_editCodec, m_spinBitrate,
             m_table, m_btnMore, m_btnPlay, m_btnAdd, close}) {
        setTabOrder(previous, next);
        previous = next;
    }

    // Enter in any of the text fields starts the search; the buttons are not auto-default, so it
    // does not press one as well.
    for (QLineEdit* edit : {m_editSearch, m_editCountry, m_editLanguage, m_editTag, m_editCodec}) {
        connect(edit, &QLineEdit::returnPressed, this, &FindStationsDlg::search);
    }
    connect(m_btnSearch, &QPushButton::clicked, this, &FindStationsDlg::search);
    connect(m_btnMore, &QPushButton::clicked, this, &FindStationsDlg::more);
    connect(m_btnPlay, &QPushButton::clicked, this, &FindStationsDlg::play);
    connect(m_btnAdd, &QPushButton::clicked, this, &FindStationsDlg::add);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &FindStationsDlg::updateButtons);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &FindStationsDlg::play);
    connect(&m_client, &DirectoryClient::searchFinished, this, &FindStationsDlg::showResult);
    updateButtons();
}

FindStationsDlg::~FindStationsDlg() = default;

// Replaces QDialog::open, which would make the dialog window-modal. Selecting the old text lets
// typing replace it.
void FindStationsDlg::open() {
    show();
    raise();
    activateWindow();
    m_editSearch->setFocus();
    m_editSearch->selectAll();
}

// The table can have a current row with nothing selected, so both are checked. The pointer leads
// into m_results and is good only until the next search() or until a new page makes the vector
// grow.
const DirectoryStation* FindStationsDlg::selectedResult() const {
    const int row = m_table->currentRow();
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    if (selected.isEmpty() || row < 0 || row >= static_cast<int>(m_results.size())) {
        return nullptr;
    }
    return &m_results[static_cast<std::size_t>(row)];
}

QString FindStationsDlg::statusText() const {
    return m_status->text();
}

void FindStationsDlg::search() {
    DirectoryQuery query;
    query.name = m_editSearch->text().trimmed();
    query.countryCode = m_editCountry->text().trimmed();
    query.language = m_editLanguage->text().trimmed();
    query.tag = m_editTag->text().trimmed();
    query.codec = m_editCodec->text().trimmed();
    query.bitrateMin = m_spinBitrate->value();
    // Replacing the stored query as a whole also drops the offset that more() had raised.
    m_query = query;
    // The results go before the rows: emptying the table can signal a selection change, and
    // selectedResult then finds an empty vector and returns null.
    m_results.clear();
    m_table->setRowCount(0);
    m_morePossible = false;
    m_status->setText(QStringLiteral("Searching..."));
    m_client.search(query);
    // Comes after the request is handed over, because it asks the client whether a search is
    // running.
    updateButtons();
}

// Uses the stored query, so edits made to the fields since the last search do not mix into its
// later pages.
void FindStationsDlg::more() {
    // The button is disabled in these cases, but the method is public and can be called without
    // it.
    if (!m_morePossible || m_client.searching()) {
        return;
    }
    // The offset counts stations in the directory, so it moves by a full page and not by
    // m_results.size(), which lacks the repeats that were left out.
    m_query.offset += kDirectoryPageSize;
    m_status->setText(QStringLiteral("Searching..."));
    m_client.search(m_query);
    updateButtons();
}

void FindStationsDlg::showResult(const DirectorySearch& result) {
    // An error replaces the status text and leaves the rows already shown in place.
    if (!result.error.isEmpty()) {
        m_status->setText(result.error);
        updateButtons();
        return;
    }
    // A later page may repeat stations as the directory's order shifts.
    QSet<QString> known;
    // A station is known by its uuid, or by its address when it has none; search() and this method
    // must not change that key in one loop alone.
    for (const DirectoryStation& station : m_results) {
        known.insert(station.uuid.isEmpty() ? station.address : station.uuid);
    }
    // Read before the loop fills m_results, to tell a first page from a later one, which must not
    // move the user's selection.
    const bool first = m_results.empty();
    for (const DirectoryStation& station : result.stations) {
        const QString key = station.uuid.isEmpty() ? station.address : station.uuid;
        if (known.contains(key)) {
            continue;
        }
        // Added at once, so a repeat within the same page is caught too.
        known.insert(key);
        // The result and its row are added as a pair, which keeps row and index equal.
        m_results.push_back(station);
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        // The order must match the header labels. A bitrate of 0 or less leaves its cell blank.
        const QStringList cells = {
            station.name,  station.countryCode,
            station.codec, station.bitrate > 0 ? QString::number(station.bitrate) : QString(),
            station.tags,  QString::number(station.votes)};
        for (int column = 0; column < cells.size(); ++column) {
            m_table->setItem(row, column, new QTableWidgetItem(cells.at(column)));
        }
    }
    // What was left out as a repeat still came from the directory: a full page may have more behind
    // it.
    m_morePossible = result.served >= kDirectoryPageSize;
    m_status->setText(m_results.empty() ? QStringLiteral("No stations found.")
                                        : QStringLiteral("%1 stations").arg(m_results.size()));
    if (first && !m_results.empty()) {
        m_table->selectRow(0);
    }
    // Needed even though a selection change updates the buttons: a later page changes what More
    // may do without touching the selection.
    updateButtons();
}

void FindStationsDlg::play() {
    if (const DirectoryStation* station = selectedResult()) {
        // The signal carries a reference into m_results, so a receiver must copy what it wants to
        // keep beyond the call.
        Q_EMIT playRequested(*station);
    }
}

void FindStationsDlg::add() {
    if (const DirectoryStation* station = selectedResult()) {
        Q_EMIT addRequested(*station);
    }
}

void FindStationsDlg::showAdded(const QString& name, bool alreadyListed) {
    m_status->setText(
        alreadyListed
            ? QStringLiteral("\"%1\" is in the list already and is selected there.").arg(name)
            : QStringLiteral("\"%1\" added to the list.").arg(name));
}

bool FindStationsDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter on the number pad carries KeypadModifier, which is masked out so that both Enter
        // keys work; Ctrl+Enter and the like pass through. The key is consumed even when no row is
        // selected and play() does nothing.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            play();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FindStationsDlg::updateButtons() {
    const bool chosen = selectedResult() != nullptr;
    m_btnPlay->setEnabled(chosen);
    m_btnAdd->setEnabled(chosen);
    m_btnMore->setEnabled(m_morePossible && !m_client.searching());
}
