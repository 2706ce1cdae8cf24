/*
 * Converts stations to and from alternating name and address lines, leaving bytes, marks and
 * encodings to the text file functions.
 */
#include "stations/StationsFile.h"

QByteArray encodeStations(const Stations& stations, TextEncoding encoding) {
    QStringList lines;
    for (const Station& station : stations) {
        lines << station.name << station.address;
    }
    return writeTextFile(lines, encoding);
}

StationsFileContent readStationsFile(const QByteArray& bytes) {
    const TextFileContent text = readTextFile(bytes);
    StationsFileContent content;
    content.encoding = text.encoding;
    content.faithful = text.faithful;
    const QStringList& lines = text.lines;
    // Lines pair by position. With three lines, i = 2 has no partner, and reading lines.at(3)
    // would be out of range.
    for (qsizetype i = 0; i < lines.size(); i += 2) {
        content.stations.push_back(
            {lines.at(i), i + 1 < lines.size() ? lines.at(i + 1) : QString()});
    }
    return content;
}

Stations decodeStations(const QByteArray& bytes) {
    return readStationsFile(bytes).stations;
}
