#pragma once

#include "stations/Station.h"
#include "stations/TextFile.h"

#include <QByteArray>
#include <QString>

// The stations file: two lines per station, its name and then its address, in
// list order. No stations give an empty file.
inline const QString kStationsFileName = QStringLiteral("Stations.settings");
// Where a file that could not be written back unchanged is kept first.
inline const QString kStationsBackupName = QStringLiteral("Stations.settings.bak");

// The file as read, with what is needed to write it back in its own encoding.
struct StationsFileContent {
    Stations stations;
    TextEncoding encoding = TextEncoding::Latin1;
    bool faithful = true;  // see TextFileContent
};

// A new file is written as Latin-1 when the text fits, else as UTF-8 behind
// a byte-order mark.
QByteArray encodeStations(const Stations& stations, TextEncoding encoding = TextEncoding::Latin1);

// Never fails: an odd last line is a station with an empty address, and blank
// lines are empty names or addresses.
StationsFileContent readStationsFile(const QByteArray& bytes);
Stations decodeStations(const QByteArray& bytes);
