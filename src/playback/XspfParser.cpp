#include "playback/XspfParser.h"

#include "playback/PlaylistText.h"

#include <QXmlStreamReader>

QStringList parseXspfServers(const QByteArray& body, const QUrl& base) {
    QStringList servers;
    QXmlStreamReader reader(body);
    QStringList open;  // the names of the elements the reader is inside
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
        const bool isTrackLocation = reader.name() == u"location" && open.size() >= 2 &&
                                     open.last() == u"track" &&
                                     open.at(open.size() - 2) == u"trackList";
        if (!isTrackLocation) {
            open.append(reader.name().toString());
            continue;
        }
        const QString text = reader.readElementText(QXmlStreamReader::SkipChildElements);
        if (reader.hasError()) {
            break;
        }
        const QString server = resolvePlaylistEntry(base, text);
        if (!server.isEmpty()) {
            servers.append(server);
        }
    }
    return servers;
}
