#pragma once

#include "config/Preferences.h"
#include "stations/Station.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QTimeEdit;

// Sets the wake-up alarm: on or off, the time, the days it repeats (none:
// once), the station and the volume to reach. The station is kept by its
// address: one no longer in the list is offered as that address.
class CAlarmDlg : public QDialog {
    Q_OBJECT
public:
    CAlarmDlg(const AlarmSettings& alarm, const Stations& stations, QWidget* parent = nullptr);

    AlarmSettings alarm() const;

    QTimeEdit* timeEdit() const { return m_time; }
    QCheckBox* dayBox(int isoDay) const { return m_days.at(isoDay - 1); }
    QComboBox* stationBox() const { return m_station; }

private:
    QCheckBox* m_enabled;
    QTimeEdit* m_time;
    std::array<QCheckBox*, 7> m_days{};
    QComboBox* m_station;
    QSpinBox* m_volume;
};
