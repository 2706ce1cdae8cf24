#pragma once

#include "stations/Station.h"

#include <QByteArray>
#include <QString>

// The stations file: two lines per station, its name and then its address, in
// list order. No stations give an empty file.
inline const QString kStationsFileName = QStringLiteral("Stations.settings");

QByteArray encodeStations(const Stations& stations);

// Never fails: an odd last line is a station with an empty address, and blank
// lines are empty names or addresses.
Stations decodeStations(const QByteArray& bytes);
