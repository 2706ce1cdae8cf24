#pragma once

#include "playback/PlaylistText.h"

#include <QByteArrayView>
#include <QList>
#include <QStringList>
#include <QUrl>

// The servers of an M3U or M3U8 playlist: every line that is neither empty
// nor a comment (#EXTM3U, #EXTINF and the like), in file order, with relative
// entries resolved against base. The text is UTF-8 when the content type
// declares it (an M3U8 type or charset=utf-8) or when the bytes are valid
// UTF-8, else Latin-1. CR, LF and CR LF all end a line.
QStringList parseM3uServers(QByteArrayView body, QByteArrayView contentType, const QUrl& base);

// The same entries, each with the title of the #EXTINF line before it: the
// text after the line's first comma outside quotes.
QList<PlaylistEntry> parseM3uEntries(QByteArrayView body, QByteArrayView contentType,
                                     const QUrl& base);
