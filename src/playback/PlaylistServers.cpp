/*
 * Picks the reader that fits a classified address and brings the results of all readers into one
 * form, title and address. playlistEntries() makes the choice; playlistServers() runs it and drops
 * the titles, so both name the same servers in the same order. No state is kept between calls.
 */
#include "playback/PlaylistServers.h"

#include "playback/AsxParser.h"
#include "playback/M3uParser.h"
#include "playback/PlaylistText.h"
#include "playback/PlsParser.h"
#include "playback/XspfParser.h"

QList<PlaylistEntry> playlistEntries(AddressKind kind, const QString& address, QByteArrayView body,
                                     QByteArrayView contentType, const QUrl& finalAddress) {
    switch (kind) {
        case AddressKind::Stream:
        case AddressKind::Hls:
            // The address as it was given, not finalAddress; the body is not looked at.
            return {{QString(), address}};
        case AddressKind::M3u:
            return parseM3uEntries(utf16AsUtf8(body), contentType, finalAddress);
        case AddressKind::Xspf:
            // The XML reader knows every encoding a document may declare.
            return parseXspfEntries(body.toByteArray(), finalAddress);
        case AddressKind::Asx: {
            QList<PlaylistEntry> entries;
            for (const QString& server : parseAsxServers(utf16AsUtf8(body), finalAddress)) {
                entries.append({QString(), server});
            }
            return entries;
        }
        // PLS leaves the switch for the return below it, which so also serves a kind that has no
        // case here.
        case AddressKind::Pls:
            break;
    }
    return parsePlsServerEntries(utf16AsUtf8(body), finalAddress);
}

QStringList playlistServers(AddressKind kind, const QString& address, QByteArrayView body,
                            QByteArrayView contentType, const QUrl& finalAddress) {
    QStringList servers;
    for (const PlaylistEntry& entry :
         playlistEntries(kind, address, body, contentType, finalAddress)) {
        servers.append(entry.address);
    }
    return servers;
}
