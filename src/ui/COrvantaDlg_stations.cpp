// The station list, its editor, the stations and settings files and the
// option switches of the main window.
#include "common/AtomicFile.h"
#include "ui/COrvantaDlg.h"

#include "config/Preferences.h"
#include "directory/LogoCache.h"
#include "session/StationTitles.h"
#include "stations/SettingsFile.h"
#include "stations/StationsFile.h"
#include "ui/CEditStationDlg.h"
#include "ui/ModalHost.h"
#include "ui/Resources.h"

#include <QCheckBox>
#include <QListWidget>

#include <algorithm>

#include <optional>

namespace {

// The old file stays whole after a failed save, but the user must know the
// change is not kept.
QString failedSaveText(const QString& fileName, const SaveResult& saved) {
    // Both values go into one arg call, which fills the places in a single pass, so a "%2" inside
    // the file name is not taken for a place to fill.
    return QStringLiteral("Could not save %1:\n%2").arg(fileName, saved.error);
}

}  // namespace

// Rebuilds the rows from the session's stations and ends with nothing selected. A caller that
// wants a row selected must set it afterwards, as showStations does.
void COrvantaDlg::updateStationList() {
    QStringList names;
    names.reserve(m_session.stations().count());
    for (const Station& station : m_session.stations().stations()) {
        names.append(station.shownName());
    }
    m_listStations.SetContent(names);
    showLogos();
    m_listStations.SetCurSel(-1);
    // Forgetting the marked row makes markPlayingStation set the font again. Were 3 kept and the
    // station still in row 3, the two would compare equal and the rebuilt row would be passed
    // over.
    m_markedStation = -1;
    markPlayingStation();
}

// Works out the row to show as playing, or -1 for none. A ringing alarm comes first and is found
// by its own address. Otherwise a tuner that is not wanted, or has given up, means no row,
// whatever was asked for last. The bold row, the tray menu and the saved settings take their
// answer from here.
int COrvantaDlg::playingStationIndex() const {
    if (m_session.clockRadio().ringing()) {
        return m_session.stations().indexForAddress(m_session.clockRadio().ringStation());
    }
    if (!m_session.tuner().wanted() ||
        m_session.tuner().status().kind == TunerStatus::Kind::GaveUp) {
        return -1;
    }
    // A station started from a row is followed by that row and its contents, not by address alone,
    // which could not tell two rows with the same address apart. A negative row means there is
    // none to follow, so the address decides.
    if (m_playingRow >= 0) {
        return m_session.stations().rowOf(m_playingStation, m_playingRow);
    }
    return m_session.stations().indexForAddress(m_playingAddress);
}

// Brings the bold row and the tray menu in line with what plays. Both are compared with what was
// shown last, so calling this again without a change touches neither the fonts nor the menu.
void COrvantaDlg::markPlayingStation() {
    const int playing = playingStationIndex();
    if (m_playingRow >= 0 && playing >= 0) {
        // Followed from where it is now, so the next move starts from there.
        m_playingRow = playing;
        m_playingStation = m_session.stations().at(playing);
    }
    if (playing != m_markedStation) {
        // With 2 marked and 5 playing, row 2 loses its bold and row 5 gains it. Either number may
        // be -1, for which the widget returns no item, so that turn does nothing.
        for (int row : {m_markedStation, playing}) {
            if (QListWidgetItem* item = m_listStations.widget()->item(row)) {
                QFont font = item->font();
                font.setBold(row == playing);
                item->setFont(font);
            }
        }
        m_markedStation = playing;
    }
    QStringList trayStations;
    for (int i = 0; i < std::min(m_session.stations().count(), res::kTrayStationCount); ++i) {
        trayStations.append(m_session.stations().at(i).shownName());
    }
    // The playing row goes in as a last entry, so a change of station alone also makes the lists
    // differ. Stations A and B with the second playing give "A", "B", "1"; when playing stops the
    // last entry becomes "-1" and the menu is refreshed.
    trayStations.append(QString::number(playing));
    if (trayStations != m_trayMenuStations) {
        m_trayMenuStations = trayStations;
        m_trayIcon.refreshMenu();
    }
}

// An index outside the list is ignored. The row is selected first because playSelectedStation
// takes no index.
void COrvantaDlg::playStationAt(int index) {
    if (m_session.stations().contains(index)) {
        m_listStations.SetCurSel(index);
        m_session.playSelectedStation();
    }
}

int COrvantaDlg::chosenStation() const {
    return m_listStations.GetCurSel();
}

// The selection comes after the rebuild, which would clear it. A change without a rebuild only
// moves the selection.
void COrvantaDlg::showStations(const StationChange& change) {
    if (change.rebuild) {
        updateStationList();
    }
    m_listStations.SetCurSel(change.selection);
}

void COrvantaDlg::stationsNotSaved(const SaveResult& saved) {
    if (!saved) {
        reportFailure(failedSaveText(kStationsFileName, saved));
    }
}

void COrvantaDlg::stationsBackedUp(const QString& backupName) {
    m_platform.modal.messageBox(
        this,
        QStringLiteral("%1 held bytes that are not valid in its encoding and would have been "
                       "changed by saving.\nThe file as it was is kept in %2.")
            .arg(kStationsFileName, backupName),
        QStringLiteral("Warning"), MB_OK | MB_ICONEXCLAMATION);
}

void COrvantaDlg::OnBnClickedNewstationbtn() {
    CEditStationDlg dlg(this);
    if (m_platform.modal.runModal(dlg) != IDOK) {
        return;
    }
    // A new station has no earlier address, so its own stands in both places.
    chooseTitleEncoding(m_platform.preferences, dlg.getAddress(), dlg.getAddress(), dlg.m_encoding);
    m_session.applyStationChange(
        m_session.stations().add({dlg.getStationName(), dlg.getAddress()}));
    takeLogo(dlg, QString());
}

// Edit and Remove keep the index noted at the click: ticks run inside their
// modal loops, and a remote command may move the selection meanwhile.
void COrvantaDlg::OnBnClickedEditstationbtn() {
    const int index = m_listStations.GetCurSel();
    if (!m_session.stations().contains(index)) {
        return;
    }
    CEditStationDlg dlg(this);
    dlg.m_name = m_session.stations().at(index).name;
    dlg.m_address = m_session.stations().at(index).address;
    // Copied before the dialog runs, since the title encoding and the logo are looked up by the
    // address as it was, and the user may change it.
    const QString oldAddress = dlg.m_address;
    // A guess goes into its own field. Only m_encoding is handed to chooseTitleEncoding
    // afterwards, so a guess is not passed on as if the user had chosen it.
    if (const auto setting = m_platform.preferences.titleEncoding(oldAddress)) {
        (setting->guessed ? dlg.m_guessedEncoding : dlg.m_encoding) = setting->encoding;
    }
    dlg.m_logo = m_platform.logos.logoFile(oldAddress);
    if (m_platform.modal.runModal(dlg) == 0) {
        return;
    }
    chooseTitleEncoding(m_platform.preferences, oldAddress, dlg.getAddress(), dlg.m_encoding);
    // The edited row and the current selection are passed separately. If row 4 was clicked and the
    // selection moved to 6 while the dialog was open, station 4 is replaced and 6 is given as the
    // selection.
    m_session.applyStationChange(m_session.stations().replace(
        index, {dlg.getStationName(), dlg.getAddress()}, m_listStations.GetCurSel()));
    takeLogo(dlg, oldAddress);
}

void COrvantaDlg::OnBnClickedRemovestationbtn() {
    const int index = m_listStations.GetCurSel();
    if (!m_session.stations().contains(index)) {
        return;
    }
    const int answer = m_platform.modal.messageBox(
        this, QStringLiteral("Are you sure You want to\nremove this station?"),
        QStringLiteral("Remove?"), MB_YESNO | MB_ICONQUESTION);
    if (answer == IDYES) {
        // The address is copied before the removal, after which the same index would name the
        // following station or none at all. forgetLogo still needs it.
        const QString address = m_session.stations().at(index).address;
        m_session.applyStationChange(
            m_session.stations().remove(index, m_listStations.GetCurSel()));
        forgetLogo(address);
    }
}

void COrvantaDlg::OnBnClickedMoveup() {
    m_session.applyStationChange(m_session.stations().moveUp(m_listStations.GetCurSel()));
}

void COrvantaDlg::OnBnClickedMovedown() {
    m_session.applyStationChange(m_session.stations().moveDown(m_listStations.GetCurSel()));
}

void COrvantaDlg::OnBnClickedPrevstation() {
    m_session.previousStation();
}

void COrvantaDlg::OnBnClickedNextstation() {
    m_session.nextStation();
}

void COrvantaDlg::OnLbnDblClkStationslist() {
    m_session.playSelectedStation();
}

void COrvantaDlg::Handler_Play() {
    m_session.playSelectedStation();
}

void COrvantaDlg::Handler_NextStation() {
    m_session.nextStation();
}

void COrvantaDlg::Handler_PreviousStation() {
    m_session.previousStation();
}

void COrvantaDlg::loadStationsFromFile() {
    if (!m_session.loadStations()) {
        m_platform.modal.messageBox(
            this, QStringLiteral("File with stations not found.\nWill be created."),
            QStringLiteral("Warning"), MB_OK | MB_ICONINFORMATION);
    }
}

// The selected row and the playing row are saved separately, as the user may select one station
// while another plays. The minimized flag is passed along because the window holds it, not the
// session's options.
void COrvantaDlg::saveSettingsToFile() {
    const SaveResult saved =
        m_session.saveSettings(m_listStations.GetCurSel(), playingStationIndex(), m_startMinimized);
    if (!saved) {
        reportFailure(failedSaveText(kSettingsFileName, saved));
    }
}

// The station list must be filled before this runs, because the saved row is checked against the
// number of rows. Without a file the selection and the options stay as they are.
void COrvantaDlg::loadSettingsFromFile() {
    const std::optional<SavedSettings> read = m_session.readSettings();
    if (!read) {
        m_platform.modal.messageBox(this, QStringLiteral("Settings.settings file not found.\n"),
                                    QStringLiteral("Warning!"), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const SavedSettings& settings = *read;
    // A saved row beyond the end is dropped: with 10 rows, 9 is the last one accepted and 12
    // leaves the selection alone.
    if (settings.selectedIndex < m_listStations.GetCount()) {
        m_listStations.SetCurSel(settings.selectedIndex);
    }
    // Started before the options are applied, as the file is read in that order;
    // a player that fails to start must not cost the options that follow.
    if (settings.playing) {
        guarded([this] { m_session.playSelectedStation(); });
    }
    // Sets the flag and its box together. setChecked does not emit clicked, so a click handler
    // cannot be relied on to copy the value.
    const auto apply = [](bool& flag, QCheckBox* box, bool value) {
        flag = value;
        box->setChecked(value);
    };
    apply(m_session.options().showBalloons, m_chkShowBalloons, settings.showBalloons);
    apply(m_startMinimized, m_chkStartMinimized, settings.startMinimized);
    apply(m_session.options().extendedStop, m_chkExtendedStop, settings.extendedStop);
    apply(m_session.options().dateWithTime, m_chkDateWithTime, settings.dateWithTime);
}

void COrvantaDlg::OnBnClickedShowbaloons() {
    m_session.options().showBalloons = m_chkShowBalloons->isChecked();
}

void COrvantaDlg::OnBnClickedStartminimized() {
    m_startMinimized = m_chkStartMinimized->isChecked();
}

void COrvantaDlg::OnBnClickedExtendedStop() {
    m_session.options().extendedStop = m_chkExtendedStop->isChecked();
}

void COrvantaDlg::OnBnClickedDatewithtime() {
    m_session.options().dateWithTime = m_chkDateWithTime->isChecked();
    // Switching the date off sends a full kMaxCharacters of spaces, enough to cover earlier text
    // of any length up to that limit. Switching it on sends nothing here.
    if (!m_session.options().dateWithTime) {
        m_session.serial().sendText(QString(CSerial::kMaxCharacters, QLatin1Char(' ')));
    }
}
