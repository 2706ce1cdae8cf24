/*
 * Fills its controls from the given alarm settings and station list, and builds new settings from
 * them when alarm() is called. It stores nothing itself, so the caller must read alarm() after the
 * dialog is accepted.
 */
#include "ui/CAlarmDlg.h"

#include "ui/Accessibility.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSpinBox>
#include <QTimeEdit>

#include <algorithm>

CAlarmDlg::CAlarmDlg(const AlarmSettings& alarm, const Stations& stations, QWidget* parent)
    : QDialog(parent),
      m_enabled(new QCheckBox(QStringLiteral("Wake me up"), this)),
      m_time(new QTimeEdit(alarm.time, this)),
      m_station(new QComboBox(this)),
      m_volume(new QSpinBox(this)) {
    setWindowTitle(QStringLiteral("Alarm"));
    m_enabled->setChecked(alarm.enabled);
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));

    auto* days = new QHBoxLayout;
    // The C locale keeps the day names English, like the other texts here.
    const QLocale c = QLocale::c();
    for (int day = 1; day <= 7; ++day) {
        QCheckBox* box = new QCheckBox(c.dayName(day, QLocale::ShortFormat), this);
        box->setAccessibleDescription(QStringLiteral("Repeat on %1").arg(c.dayName(day)));
        box->setChecked(alarm.days.contains(day));
        days->addWidget(box);
        // Days run from 1 for Monday to 7 for Sunday, so Sunday's box is at index 6.
        m_days.at(day - 1) = box;
    }

    for (const Station& station : stations) {
        m_station->addItem(station.shownName(), station.address);
    }
    if (!alarm.station.isEmpty() && m_station->findData(alarm.station) < 0) {
        m_station->addItem(alarm.station, alarm.station);
    }
    // findData() gives -1 for an alarm without a known station; the first entry is then chosen.
    m_station->setCurrentIndex(std::max(0, m_station->findData(alarm.station)));

    // The range comes before the value: a spin box starts with 0 to 99 and would cut 100 down to
    // 99.
    m_volume->setRange(0, 100);
    m_volume->setSuffix(QStringLiteral(" %"));
    m_volume->setValue(alarm.volume);

    auto* form = new QFormLayout(this);
    const auto row = [form](const QString& label, QWidget* field) {
        form->addRow(label, field);
        nameControl(*field, label);
    };
    form->addRow(m_enabled);
    row(QStringLiteral("Time:"), m_time);
    form->addRow(QStringLiteral("Repeat on:"), days);
    form->addRow(QString(), new QLabel(QStringLiteral("No day: once"), this));
    row(QStringLiteral("Station:"), m_station);
    row(QStringLiteral("Volume:"), m_volume);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

AlarmSettings CAlarmDlg::alarm() const {
    AlarmSettings alarm;
    alarm.enabled = m_enabled->isChecked();
    // Drops seconds the HH:mm display does not show: 07:30:45 becomes 07:30:00.
    alarm.time = QTime(m_time->time().hour(), m_time->time().minute());
    // Days come out ascending and without duplicates, whatever order the given settings had.
    for (int day = 1; day <= 7; ++day) {
        if (m_days.at(day - 1)->isChecked()) {
            alarm.days.append(day);
        }
    }
    // Empty when the box has no entries.
    alarm.station = m_station->currentData().toString();
    alarm.volume = m_volume->value();
    return alarm;
}
