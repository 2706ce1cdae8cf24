#pragma once

#include "common/AtomicFile.h"
#include "playback/PlaylistText.h"
#include "stations/Station.h"
#include "stations/TextFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Station lists in and out as playlists: M3U (and M3U8), PLS and XSPF, told
// apart by the file name's ending.
enum class PlaylistFormat { M3u, Pls, Xspf };

// By the name's ending, case-insensitively; anything else is M3U.
PlaylistFormat playlistFormatOf(const QString& fileName);

// The list as a playlist of the format, UTF-8.
QByteArray encodeStationPlaylist(const Stations& stations, PlaylistFormat format);
// The entries of a playlist, in file order. A file whose name says nothing
// is told by its first bytes.
QList<PlaylistEntry> decodeStationPlaylist(const QByteArray& bytes, const QString& fileName);

// Writes the list to path as the playlist its name asks for, atomically.
SaveResult exportStations(const QString& path, const Stations& stations);

struct StationImport {
    Stations added;   // in file order
    int skipped = 0;  // without an address, or with one the list already has
};

// The entries to append to existing: control characters become spaces; an
// entry whose address the list (or an entry before it) has is skipped; one
// without a name takes its address as its name.
StationImport mergeImported(const Stations& existing, const QList<PlaylistEntry>& entries);
