/*
 * Pulls track locations out of an XSPF document with a streaming reader, keeping a stack of open
 * element names to tell a track's own children from the same names elsewhere. Title and location
 * may come in either order, because a title read late is written back into the entries its track
 * has already added. The plain server list comes from the same pass with the titles dropped.
 */
#include "playback/XspfParser.h"

#include "playback/PlaylistText.h"

#include <QXmlStreamReader>

QList<PlaylistEntry> parseXspfEntries(const QByteArray& body, const QUrl& base) {
    QList<PlaylistEntry> entries;
    QXmlStreamReader reader(body);
    QStringList open;          // the names of the elements the reader is inside
    qsizetype trackStart = 0;  // the first entry of the current track
    QString trackTitle;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (!open.isEmpty()) {
                open.removeLast();
            }
            continue;
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        // Looks at the parents only: the element just started is not on the stack yet.
        const bool inTrack =
            open.size() >= 2 && open.last() == u"track" && open.at(open.size() - 2) == u"trackList";
        if (reader.name() == u"track" && !open.isEmpty() && open.last() == u"trackList") {
            trackStart = entries.size();
            trackTitle.clear();
        }
        if (inTrack && reader.name() == u"title") {
            // readElementText also consumes the end tag, so an element read this way is never
            // pushed on open.
            const QString title = reader.readElementText(QXmlStreamReader::SkipChildElements);
            if (reader.hasError()) {
                break;
            }
            // The first title that is not blank wins; later ones in the same track are ignored.
            if (trackTitle.isEmpty()) {
                trackTitle = title.trimmed();
                for (qsizetype i = trackStart; i < entries.size(); ++i) {
                    entries[i].title = trackTitle;
                }
            }
            continue;
        }
        if (!inTrack || reader.name() != u"location") {
            open.append(reader.name().toString());
            continue;
        }
        const QString text = reader.readElementText(QXmlStreamReader::SkipChildElements);
        if (reader.hasError()) {
            break;
        }
        const QString server = resolvePlaylistEntry(base, text);
        if (!server.isEmpty()) {
            entries.append({trackTitle, server});
        }
    }
    return entries;
}

QStringList parseXspfServers(const QByteArray& body, const QUrl& base) {
    QStringList servers;
    for (const PlaylistEntry& entry : parseXspfEntries(body, base)) {
        servers.append(entry.address);
    }
    return servers;
}
