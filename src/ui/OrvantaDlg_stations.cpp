// The station list, its editor, the stations and settings files and the
// option switches of the main window.
#include "ui/COrvantaDlg.h"

#include "playback/MediaPlayer.h"
#include "stations/SettingsFile.h"
#include "stations/StationsFile.h"
#include "stations/TextFile.h"
#include "ui/CEditStationDlg.h"
#include "ui/ModalHost.h"

#include <QCheckBox>

#include <optional>
#include <utility>

namespace {

// The old file stays whole after a failed save, but the user must know the
// change is not kept.
void reportFailedSave(ModalHost& modal, QWidget* owner, const QString& fileName,
                      const SaveResult& saved) {
    // The two-argument arg() fills both places in one pass, so a percent sign with a digit in the
    // file name is not taken for a place marker.
    if (!saved) {
        modal.messageBox(owner, QStringLiteral("Could not save %1:\n%2").arg(fileName, saved.error),
                         QStringLiteral("Error!"), MB_OK | MB_ICONERROR);
    }
}

// Tells whether index can be used on the station list. With 3 stations 0 to 2 pass, while 3 and
// the -1 of an empty selection fail. The sign is tested before the cast to the unsigned size type.
bool isStation(const StationList& stations, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < stations.size();
}

}  // namespace

// Rebuilds the rows from m_stations so that row i shows station i, the match on which the handlers
// below depend. It ends with no selection, so a caller that wants a row selected must select it
// afterwards.
void COrvantaDlg::updateStationList() {
    while (m_listStations.GetCount() != 0) {
        m_listStations.DeleteString(0);
    }
    for (std::size_t i = 0; i < m_stations.size(); ++i) {
        m_listStations.InsertString(static_cast<int>(i), m_stations[i].name);
    }
    m_listStations.SetCurSel(-1);
}

void COrvantaDlg::OnBnClickedNewstationbtn() {
    CEditStationDlg dlg(this);
    if (m_platform.modal.runModal(dlg) != IDOK) {
        return;
    }
    // The new station goes to the end, which leaves the indexes of the others as they were. After
    // the rebuild no row is selected, the new one included.
    m_stations.push_back({dlg.getStationName(), dlg.getAddress()});
    updateStationList();
    saveStationsToFile();
}

// Edit and Remove keep the index noted at the click: ticks run inside their
// modal loops, and a remote command may move the selection meanwhile.
void COrvantaDlg::OnBnClickedEditstationbtn() {
    const int index = m_listStations.GetCurSel();
    if (!isStation(m_stations, index)) {
        return;
    }
    CEditStationDlg dlg(this);
    dlg.m_name = m_stations[index].name;
    dlg.m_address = m_stations[index].address;
    if (m_platform.modal.runModal(dlg) == 0 || !isStation(m_stations, index)) {
        return;
    }
    m_stations[index].name = dlg.getStationName();
    m_stations[index].address = dlg.getAddress();
    updateStationList();
    saveStationsToFile();
}

void COrvantaDlg::OnBnClickedRemovestationbtn() {
    const int index = m_listStations.GetCurSel();
    if (!isStation(m_stations, index)) {
        return;
    }
    const int answer = m_platform.modal.messageBox(
        this, QStringLiteral("Are you sure You want to\nremove this station?"),
        QStringLiteral("Remove?"), MB_YESNO | MB_ICONQUESTION);
    // The index is checked again after the answer, because code run by the box's event loop may
    // have shortened the list since the first check.
    if (answer != IDYES || !isStation(m_stations, index)) {
        return;
    }
    // Later stations move down by one index, so the rows must be rebuilt before a row is used as
    // an index again.
    m_stations.erase(m_stations.begin() + index);
    updateStationList();
    saveStationsToFile();
}

// A move is written at once, so that the selected index saved at quit applies
// to the order the user sees.
void COrvantaDlg::OnBnClickedMoveup() {
    const int index = m_listStations.GetCurSel();
    // Stops both -1, no selection, and 0, the top row, which has nothing above it to swap with.
    if (index <= 0 || !isStation(m_stations, index)) {
        return;
    }
    std::swap(m_stations[index - 1], m_stations[index]);
    updateStationList();
    // Must follow updateStationList(), which clears the selection. The moved station stays
    // selected, so repeated clicks carry it further up.
    m_listStations.SetCurSel(index - 1);
    saveStationsToFile();
}

void COrvantaDlg::OnBnClickedMovedown() {
    const int index = m_listStations.GetCurSel();
    // Both the rows and the stations must reach index + 1. With 4 rows, index 2 may move down to
    // 3, but index 3 is stopped because 3 >= 4 - 1.
    if (index == -1 || index >= m_listStations.GetCount() - 1 ||
        !isStation(m_stations, index + 1)) {
        return;
    }
    std::swap(m_stations[index], m_stations[index + 1]);
    updateStationList();
    m_listStations.SetCurSel(index + 1);
    saveStationsToFile();
}

void COrvantaDlg::OnBnClickedPrevstation() {
    const int index = m_listStations.GetCurSel();
    // There is no wrap: at the top row, or with nothing selected, the click does nothing and the
    // current playback goes on.
    if (index <= 0 || !isStation(m_stations, index - 1)) {
        return;
    }
    m_listStations.SetCurSel(index - 1);
    // The address is passed by value, so it stays valid even if the station list changes while an
    // error box is open. The row is selected first and stays selected if the playlist cannot be
    // fetched.
    startPlayingPlaylist(m_stations[index - 1].address);
}

void COrvantaDlg::OnBnClickedNextstation() {
    const int index = m_listStations.GetCurSel();
    // The same bounds as for moving down: the last row has no next station and does not wrap to
    // the first.
    if (index == -1 || index >= m_listStations.GetCount() - 1 ||
        !isStation(m_stations, index + 1)) {
        return;
    }
    m_listStations.SetCurSel(index + 1);
    startPlayingPlaylist(m_stations[index + 1].address);
}

// Plays the selected station, and Handler_Play uses it too, so a play command with no selection
// does nothing.
void COrvantaDlg::OnLbnDblClkStationslist() {
    const int index = m_listStations.GetCurSel();
    if (!isStation(m_stations, index)) {
        return;
    }
    startPlayingPlaylist(m_stations[index].address);
}

void COrvantaDlg::Handler_Play() {
    OnLbnDblClkStationslist();
}

void COrvantaDlg::Handler_NextStation() {
    OnBnClickedNextstation();
}

void COrvantaDlg::Handler_PreviousStation() {
    OnBnClickedPrevstation();
}

// Writes the whole list each time. A failure only opens a message box: the change stays in memory
// and on screen.
void COrvantaDlg::saveStationsToFile() {
    reportFailedSave(m_platform.modal, this, kStationsFileName,
                     saveFileAtomically(kStationsFileName, encodeStations(m_stations)));
}

void COrvantaDlg::loadStationsFromFile() {
    const std::optional<QByteArray> bytes = readWholeFile(kStationsFileName);
    if (!bytes) {
        // A missing file leaves m_stations as it was. Nothing is written here; the file comes with
        // the next saveStationsToFile().
        m_platform.modal.messageBox(
            this, QStringLiteral("File with stations not found.\nWill be created."),
            QStringLiteral("Warning"), MB_OK | MB_ICONINFORMATION);
        return;
    }
    const StationList loaded = decodeStations(*bytes);
    // Appends without clearing, so a second call would list the stations twice. The list box is
    // not touched: updateStationList() must run before the rows can be selected.
    m_stations.insert(m_stations.end(), loaded.begin(), loaded.end());
}

void COrvantaDlg::saveSettingsToFile() {
    SavedSettings settings;
    // No selection is stored as -1.
    settings.selectedIndex = m_listStations.GetCurSel();
    // A null player counts as not playing.
    settings.playing = m_player && m_player->playState() == wmppsPlaying;
    settings.showBalloons = m_showBalloons;
    settings.startMinimized = m_startMinimized;
    settings.extendedStop = m_extendedStop;
    settings.dateWithTime = m_dateWithTime;
    reportFailedSave(m_platform.modal, this, kSettingsFileName,
                     saveFileAtomically(kSettingsFileName, encodeSettings(settings)));
}

// Needs the station rows in place, because the saved index is checked against the list box. With
// no settings file it warns and leaves the options and the selection alone.
void COrvantaDlg::loadSettingsFromFile() {
    const std::optional<QByteArray> bytes = readWholeFile(kSettingsFileName);
    if (!bytes) {
        m_platform.modal.messageBox(this, QStringLiteral("Settings.settings file not found.\n"),
                                    QStringLiteral("Warning!"), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const SavedSettings settings = decodeSettings(*bytes);
    // An index past the last row is skipped, as when the list has grown shorter: with 5 rows, 4 is
    // selected and 5 is not. A saved -1 passes and clears the selection.
    if (settings.selectedIndex < m_listStations.GetCount()) {
        m_listStations.SetCurSel(settings.selectedIndex);
    }
    // Started before the options are applied, as the file is read in that order.
    if (settings.playing) {
        // Read back from the box, since the saved index may have been skipped above. With no row
        // selected, playback does not start.
        const int index = m_listStations.GetCurSel();
        if (isStation(m_stations, index)) {
            startPlayingPlaylist(m_stations[index].address);
        }
    }
    // Sets flag and check box together, because setChecked() does not emit clicked() and so cannot
    // be counted on to run the click handlers below.
    const auto apply = [](bool& flag, QCheckBox* box, bool value) {
        flag = value;
        box->setChecked(value);
    };
    apply(m_showBalloons, m_chkShowBalloons, settings.showBalloons);
    apply(m_startMinimized, m_chkStartMinimized, settings.startMinimized);
    apply(m_extendedStop, m_chkExtendedStop, settings.extendedStop);
    apply(m_dateWithTime, m_chkDateWithTime, settings.dateWithTime);
}

// The option handlers copy the box into its flag. The change reaches the file only when
// saveSettingsToFile() next runs.
void COrvantaDlg::OnBnClickedShowbaloons() {
    m_showBalloons = m_chkShowBalloons->isChecked();
}

void COrvantaDlg::OnBnClickedStartminimized() {
    m_startMinimized = m_chkStartMinimized->isChecked();
}

void COrvantaDlg::OnBnClickedExtendedStop() {
    m_extendedStop = m_chkExtendedStop->isChecked();
}

void COrvantaDlg::OnBnClickedDatewithtime() {
    m_dateWithTime = m_chkDateWithTime->isChecked();
    // Only switching the option off sends anything: a text of 19 spaces.
    if (!m_dateWithTime) {
        m_serial.sendText(QString(19, QLatin1Char(' ')));
    }
}
