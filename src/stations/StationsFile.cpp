/*
 * Flattens the stations into alternating name and address lines for encodeTextLines, and pairs
 * what decodeTextLines returns back up.
 */
#include "stations/StationsFile.h"

#include "stations/TextFile.h"

QByteArray encodeStations(const Stations& stations) {
    QStringList lines;
    for (const Station& station : stations) {
        lines << station.name << station.address;
    }
    return encodeTextLines(lines);
}

Stations decodeStations(const QByteArray& bytes) {
    const QStringList lines = decodeTextLines(bytes);
    Stations stations;
    // Five lines give three stations, the last with an empty address.
    for (qsizetype i = 0; i < lines.size(); i += 2) {
        stations.push_back({lines.at(i), i + 1 < lines.size() ? lines.at(i + 1) : QString()});
    }
    return stations;
}
