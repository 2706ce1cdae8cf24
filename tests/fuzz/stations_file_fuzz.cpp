// The stations file: any bytes load, and what loads saves in its own encoding
// and loads back the same. Stations the editor can make (no line breaks)
// survive a save and load.
#include "stations/StationsFile.h"

#include <QStringList>

#include <cstdlib>

namespace {

// Splits text at NUL into names and addresses, dropping line breaks, as the
// editor's one-line boxes do.
Stations editorStations(const QString& text) {
    // Typed or pasted text is valid Unicode: no unpaired surrogates, which
    // UTF-8 cannot hold.
    QString clean = QString::fromUtf8(text.toUtf8());
    clean.remove(QLatin1Char('\r'));
    clean.remove(QLatin1Char('\n'));
    const QStringList parts = clean.split(QChar(u'\0'));
    Stations stations;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        stations.push_back({parts.at(i), parts.at(i + 1)});
    }
    return stations;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const StationsFileContent loaded = readStationsFile(bytes);
    if (decodeStations(encodeStations(loaded.stations, loaded.encoding)) != loaded.stations) {
        std::abort();
    }

    // The input read as UTF-16, so that every character can appear.
    const QString text(reinterpret_cast<const QChar*>(data), static_cast<qsizetype>(size / 2));
    const Stations edited = editorStations(text);
    if (decodeStations(encodeStations(edited)) != edited) {
        std::abort();
    }
    return 0;
}
