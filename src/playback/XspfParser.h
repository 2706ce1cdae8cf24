#pragma once

#include "playback/PlaylistText.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>

// The servers of an XSPF playlist: the text of every <location> of every
// <track> of the <trackList>, in document order, with relative entries
// resolved against base. The playlist's own <location> is not a server.
// A document that breaks off or is not well-formed gives the locations read
// before the fault.
QStringList parseXspfServers(const QByteArray& body, const QUrl& base);

// The same entries, each with its track's <title> (the first one, when the
// track has several locations).
QList<PlaylistEntry> parseXspfEntries(const QByteArray& body, const QUrl& base);
