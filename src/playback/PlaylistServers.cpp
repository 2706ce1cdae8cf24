#include "playback/PlaylistServers.h"

#include "playback/AsxParser.h"
#include "playback/M3uParser.h"
#include "playback/PlaylistText.h"
#include "playback/PlsParser.h"
#include "playback/XspfParser.h"

QStringList playlistServers(AddressKind kind, const QString& address, QByteArrayView body,
                            QByteArrayView contentType, const QUrl& finalAddress) {
    switch (kind) {
        case AddressKind::Stream:
        case AddressKind::Hls:
            return {address};
        case AddressKind::M3u:
            return parseM3uServers(utf16AsUtf8(body), contentType, finalAddress);
        case AddressKind::Xspf:
            // The XML reader knows every encoding a document may declare.
            return parseXspfServers(body.toByteArray(), finalAddress);
        case AddressKind::Asx:
            return parseAsxServers(utf16AsUtf8(body), finalAddress);
        case AddressKind::Pls:
            break;
    }
    return parsePlsServers(utf16AsUtf8(body), finalAddress);
}
