#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// What the user asks the directory for. Empty texts and a zero bitrate ask
// nothing.
struct DirectoryQuery {
    QString name;
    QString tag;
    QString countryCode;
    QString language;
    QString codec;
    int bitrateMin = 0;
    int offset = 0;  // the results skipped, for "More"

    bool operator==(const DirectoryQuery&) const = default;
};

// One station as the directory describes it. Texts are free of control
// characters; a number the directory left out or sent as another type is 0.
struct DirectoryStation {
    QString uuid;
    QString name;
    QString address;
    QString codec;
    int bitrate = 0;
    QString countryCode;
    QString language;
    QString tags;
    int votes = 0;
    bool hls = false;
    QString favicon;  // the address of the station's logo, empty when it has none

    bool operator==(const DirectoryStation&) const = default;
};

// Stations come a page at a time.
constexpr int kDirectoryPageSize = 100;

// The path and query of a search: the given words and filters, working
// stations only, most votes first, one page from query.offset.
QString directorySearchPath(const DirectoryQuery& query);

// The path that counts one click on a station, as the directory asks of
// players.
QString directoryClickPath(const QString& uuid);

struct DirectoryPage {
    std::vector<DirectoryStation> stations;
    // The entries the directory sent, those left out included: a full page
    // means more may follow.
    int served = 0;
    QString error;  // empty when the answer could be read
};

// The stations of a search's answer, in its order. A field that is missing,
// null or of another type counts as missing; a station without an address,
// or with an id or address seen before in the answer, is left out; one
// without a name takes its address as its name.
DirectoryPage parseDirectoryStations(const QByteArray& json);
