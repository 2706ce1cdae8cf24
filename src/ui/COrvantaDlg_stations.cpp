// The station list, its editor, the stations and settings files and the
// option switches of the main window.
#include "common/AtomicFile.h"
#include "ui/COrvantaDlg.h"

#include "directory/LogoCache.h"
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
void reportFailedSave(ModalHost& modal, QWidget* owner, const QString& fileName,
                      const SaveResult& saved) {
    if (!saved) {
        modal.messageBox(owner, QStringLiteral("Could not save %1:\n%2").arg(fileName, saved.error),
                         QStringLiteral("Error!"), MB_OK | MB_ICONERROR);
    }
}

}  // namespace

void COrvantaDlg::updateStationList() {
    QStringList names;
    names.reserve(m_session.stations().count());
    for (const Station& station : m_session.stations().stations()) {
        names.append(station.name);
    }
    m_listStations.SetContent(names);
    showLogos();
    m_listStations.SetCurSel(-1);
    m_markedStation = -1;
    markPlayingStation();
}

int COrvantaDlg::playingStationIndex() const {
    if (!m_session.tuner().wanted() ||
        m_session.tuner().status().kind == TunerStatus::Kind::GaveUp) {
        return -1;
    }
    return m_session.stations().indexForAddress(m_playingAddress);
}

void COrvantaDlg::markPlayingStation() {
    const int playing = playingStationIndex();
    if (playing != m_markedStation) {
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
        trayStations.append(m_session.stations().at(i).name);
    }
    trayStations.append(QString::number(playing));
    if (trayStations != m_trayMenuStations) {
        m_trayMenuStations = trayStations;
        m_trayIcon.refreshMenu();
    }
}

void COrvantaDlg::playStationAt(int index) {
    if (m_session.stations().contains(index)) {
        m_listStations.SetCurSel(index);
        m_session.playSelectedStation();
    }
}

int COrvantaDlg::chosenStation() const {
    return m_listStations.GetCurSel();
}

void COrvantaDlg::showStations(const StationChange& change) {
    if (change.rebuild) {
        updateStationList();
    }
    m_listStations.SetCurSel(change.selection);
}

void COrvantaDlg::stationsNotSaved(const SaveResult& saved) {
    reportFailedSave(m_platform.modal, this, kStationsFileName, saved);
}

void COrvantaDlg::OnBnClickedNewstationbtn() {
    CEditStationDlg dlg(this);
    if (m_platform.modal.runModal(dlg) != IDOK) {
        return;
    }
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
    dlg.m_logo = m_platform.logos.logoFile(dlg.m_address);
    const QString address = dlg.m_address;
    if (m_platform.modal.runModal(dlg) == 0) {
        return;
    }
    m_session.applyStationChange(m_session.stations().replace(
        index, {dlg.getStationName(), dlg.getAddress()}, m_listStations.GetCurSel()));
    takeLogo(dlg, address);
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

void COrvantaDlg::saveSettingsToFile() {
    reportFailedSave(m_platform.modal, this, kSettingsFileName,
                     m_session.saveSettings(m_listStations.GetCurSel(), m_startMinimized));
}

void COrvantaDlg::loadSettingsFromFile() {
    const std::optional<SavedSettings> read = m_session.readSettings();
    if (!read) {
        m_platform.modal.messageBox(this, QStringLiteral("Settings.settings file not found.\n"),
                                    QStringLiteral("Warning!"), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const SavedSettings& settings = *read;
    if (settings.selectedIndex < m_listStations.GetCount()) {
        m_listStations.SetCurSel(settings.selectedIndex);
    }
    // Started before the options are applied, as the file is read in that order;
    // a player that fails to start must not cost the options that follow.
    if (settings.playing) {
        guarded([this] { m_session.playSelectedStation(); });
    }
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
    if (!m_session.options().dateWithTime) {
        m_session.serial().sendText(QString(CSerial::kMaxCharacters, QLatin1Char(' ')));
    }
}
