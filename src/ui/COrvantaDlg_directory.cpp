// Stations from the directory and from playlist files: the window's side.
#include "ui/COrvantaDlg.h"

#include "config/Preferences.h"
#include "directory/LogoCache.h"
#include "directory/StationFiles.h"
#include "stations/TextFile.h"
#include "ui/CEditStationDlg.h"
#include "ui/FindStationsDlg.h"
#include "ui/ModalHost.h"
#include "ui/WindowTexts.h"

#include <QFileDialog>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>

namespace {

// Brings stations in from the directory dialog and from playlist files, writes them out again, and
// looks after their logos. Play and add requests from the dialog become work submitted to the
// session; changes to the list are described by a StationChange and handed to applyStationChange.
// Logos go by station address, not by row: the cache holds the picture and the preferences hold
// the source to fetch it from, so an edited or removed address has to be followed in both. A
// change in the cache leads to showLogos, which redraws the icons of the whole list.
const QStringList kPlaylistFilters = {QStringLiteral("M3U playlist (*.m3u *.m3u8)"),
                                      QStringLiteral("PLS playlist (*.pls)"),
                                      QStringLiteral("XSPF playlist (*.xspf)")};

// The file the user chose in the dialog, or empty.
QString chooseFile(ModalHost& modal, QFileDialog& dialog) {
    dialog.setNameFilters(kPlaylistFilters);
    // An accepted dialog without a selected file counts as cancelled too, so callers need only
    // test for an empty path.
    if (modal.runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

}  // namespace

// The dialog object outlives its closing, so a non-null pointer alone does not mean that it is
// open.
FindStationsDlg* COrvantaDlg::findStationsDialog() const {
    return m_findDlg && m_findDlg->isVisible() ? m_findDlg.get() : nullptr;
}

void COrvantaDlg::findStations() {
    // Created at the first use and kept, so the two connections are made once and a later call
    // reopens the same dialog.
    if (!m_findDlg) {
        m_findDlg = std::make_unique<FindStationsDlg>(m_platform.directory, this);
        connect(m_findDlg.get(), &FindStationsDlg::playRequested, this,
                [this](const DirectoryStation& station) {
                    // The station is captured by copy, so the submitted work does not depend on
                    // how long the signal's reference stays valid.
                    submitWork([this, station] { playFoundStation(station); });
                });
        connect(m_findDlg.get(), &FindStationsDlg::addRequested, this,
                [this](const DirectoryStation& station) {
                    submitWork([this, station] { addFoundStation(station); });
                });
    }
    // Read before open(), which makes the dialog visible. A dialog that was already open keeps the
    // place the user gave it.
    const bool opening = !m_findDlg->isVisible();
    m_findDlg->open();
    if (opening) {
        // Beside the main window, so the list it adds to stays in sight.
        if (const QScreen* screen = this->screen()) {
            m_findDlg->move(besidePosition(frameGeometry(), m_findDlg->frameGeometry().size(),
                                           screen->availableGeometry()));
        }
    }
}

// Offers the directory when there was no stations file or the list is empty; a file that yields 0
// stations still gets the offer. Returning early because stations exist does not mark the offer as
// made, so a later start with an empty list can still make it.
void COrvantaDlg::offerDirectoryOnFirstStart(bool stationsFileExisted) {
    if (m_platform.preferences.directoryOffered() ||
        (stationsFileExisted && m_session.stations().count() > 0)) {
        return;
    }
    // Marked as the offer is queued, not when the dialog opens, so a further call finds it already
    // made.
    m_platform.preferences.setDirectoryOffered(true);
    // After the boxes of the start, with the window on the screen.
    QMetaObject::invokeMethod(
        this, [this] { submitWork([this] { findStations(); }); }, Qt::QueuedConnection);
}

// The dialog object does the counting, so nothing is counted before it has first been created, nor
// while the preference is off.
void COrvantaDlg::countClick(const DirectoryStation& station) {
    if (m_findDlg && m_platform.preferences.countClicks()) {
        m_findDlg->countClick(station.uuid);
    }
}

void COrvantaDlg::createLogos() {
    connect(&m_platform.logos, &LogoCache::logoChanged, this, &COrvantaDlg::showLogos);
    // Whatever way a station was asked for: a button, a key, a remote word, the media controls.
    connect(&m_session, &Session::stateChanged, this, [this] {
        // The session's state changes for other reasons as well; comparing with the last address
        // asks for a logo once per change of station. Going from A to B and back to A asks for A
        // again.
        const QString& address = m_session.requestedAddress();
        if (address != m_logoRequested) {
            m_logoRequested = address;
            m_platform.logos.fetch(address, m_platform.preferences.stationLogo(address));
        }
    });
}

// Call this after the row has been removed: while a row with the address remains, be it the same
// one or a duplicate, the stored source is kept.
void COrvantaDlg::forgetLogo(const QString& address) {
    if (m_session.stations().indexForAddress(address) < 0) {
        m_platform.preferences.setStationLogo(address, QString());
    }
}

// Works in two passes, because whether a row without a logo needs a blank depends on the rows
// after it as well. The first pass loads the pictures and sets any; the second sets the icons.
void COrvantaDlg::showLogos() {
    QListWidget* list = m_listStations.widget();
    const int side = list->fontMetrics().height();
    list->setIconSize(QSize(side, side));
    std::vector<QPixmap> icons;
    bool any = false;
    // Stops at the shorter of the list box and the station list, so neither is read past its end
    // should their lengths differ.
    for (int row = 0; row < list->count() && m_session.stations().contains(row); ++row) {
        const QString file = m_platform.logos.logoFile(m_session.stations().at(row).address);
        QPixmap logo;
        if (!file.isEmpty() && logo.load(file)) {
            // Scaled in device pixels, then marked with the ratio: with a text height of 16 and a
            // ratio of 2 the logo is fitted into 32 x 32 pixels and drawn within 16 x 16, which
            // keeps it sharp.
            logo = logo.scaled(list->iconSize() * list->devicePixelRatio(), Qt::KeepAspectRatio,
                               Qt::SmoothTransformation);
            logo.setDevicePixelRatio(list->devicePixelRatio());
            any = true;
        }
        // A missing logo is stored as a null pixmap, so that the index in icons stays equal to the
        // row.
        icons.push_back(logo);
    }
    // A blank beside the names without a logo keeps the names in one column.
    QPixmap blank(list->iconSize());
    blank.fill(Qt::transparent);
    for (int row = 0; row < static_cast<int>(icons.size()); ++row) {
        const QPixmap& logo = icons[static_cast<std::size_t>(row)];
        QIcon icon;
        if (!logo.isNull() || any) {
            // As selected too: the style would tint a logo in the selection's colour.
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Selected}) {
                icon.addPixmap(logo.isNull() ? blank : logo, mode);
            }
        }
        // With no logo in the whole list the icon is null, which also clears one set earlier and
        // leaves no gap before the names.
        list->item(row)->setIcon(icon);
    }
}

void COrvantaDlg::takeLogo(const CEditStationDlg& dlg, const QString& oldAddress) {
    const QString address = dlg.getAddress();
    // An empty old address means there is no earlier logo to carry over. The move comes before the
    // chosen file is stored, so a file picked in the same edit is stored last, under the new
    // address.
    if (!oldAddress.isEmpty() && oldAddress != address) {
        m_platform.logos.move(oldAddress, address);
        if (const QString source = m_platform.preferences.stationLogo(oldAddress);
            !source.isEmpty()) {
            m_platform.preferences.setStationLogo(address, source);
            m_platform.preferences.setStationLogo(oldAddress, QString());
        }
    }
    if (dlg.m_logoFile.isEmpty()) {
        return;
    }
    if (const QString error = m_platform.logos.setFromFile(address, dlg.m_logoFile);
        !error.isEmpty()) {
        m_platform.modal.messageBox(
            this,
            QStringLiteral("The logo could not be taken from %1:\n%2").arg(dlg.m_logoFile, error),
            QStringLiteral("Station logo"), MB_OK | MB_ICONERROR);
    }
}

void COrvantaDlg::playFoundStation(const DirectoryStation& station) {
    countClick(station);
    // The picture's source is passed directly, since a station that is only played gets no entry
    // in the preferences.
    m_platform.logos.fetch(station.address, station.favicon);
    m_session.submit(Operation::playAddress(station.address, station.name));
}

void COrvantaDlg::addFoundStation(const DirectoryStation& station) {
    // Unlike New, the station is selected: the user came to pick it.
    const StationChange change = m_session.stations().addOrSelect({station.name, station.address});
    // The save flag serves as the sign that the station is new to the list; one that was already
    // there is selected but not counted as a click.
    if (change.save) {
        countClick(station);
    }
    // Kept for the station, to be fetched again should the cache lose it.
    if (!station.favicon.trimmed().isEmpty()) {
        // Skipped for a blank source, because storing an empty one is how forgetLogo erases the
        // entry.
        m_platform.preferences.setStationLogo(station.address, station.favicon);
    }
    m_platform.logos.fetch(station.address, station.favicon);
    m_session.applyStationChange(change);
    if (m_findDlg) {
        m_findDlg->showAdded(m_session.stations().at(change.selection).shownName(), !change.save);
    }
}

void COrvantaDlg::importStations() {
    QFileDialog dialog(this, QStringLiteral("Import stations"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QString path = chooseFile(m_platform.modal, dialog);
    if (!path.isEmpty()) {
        importStationsFrom(path);
    }
}

void COrvantaDlg::importStationsFrom(const QString& path) {
    const std::optional<QByteArray> bytes = readWholeFile(path);
    if (!bytes) {
        m_platform.modal.messageBox(this, QStringLiteral("Could not read %1.").arg(path),
                                    QStringLiteral("Import stations"), MB_OK | MB_ICONERROR);
        return;
    }
    const StationImport imported =
        mergeImported(m_session.stations().stations(), decodeStationPlaylist(*bytes, path));
    // When every station was skipped, the list is neither rebuilt nor saved, and only the closing
    // message with its counts appears.
    if (!imported.added.empty()) {
        // Read before the rebuild. The new stations go to the end, so the number still fits: row 2
        // of 5 is still row 2 after 3 more are appended.
        const int selection = m_listStations.GetCurSel();
        m_session.stations().append(imported.added);
        StationChange change;
        change.rebuild = true;
        change.selection = selection;
        change.save = true;
        m_session.applyStationChange(change);
    }
    m_platform.modal.messageBox(this,
                                QStringLiteral("%1 stations added, %2 skipped.")
                                    .arg(imported.added.size())
                                    .arg(imported.skipped),
                                QStringLiteral("Import stations"), MB_OK | MB_ICONINFORMATION);
}

void COrvantaDlg::exportStations() {
    QFileDialog dialog(this, QStringLiteral("Export stations"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets this one, so "radio" is saved as radio.m3u.
    dialog.setDefaultSuffix(QStringLiteral("m3u"));
    const QString path = chooseFile(m_platform.modal, dialog);
    if (!path.isEmpty()) {
        exportStationsTo(path);
    }
}

void COrvantaDlg::exportStationsTo(const QString& path) {
    // The leading :: selects the free function; without it the member exportStations, which takes
    // no arguments, would hide it.
    const SaveResult saved = ::exportStations(path, m_session.stations().stations());
    if (!saved) {
        reportFailure(QStringLiteral("Could not save %1:\n%2").arg(path, saved.error));
    }
}
