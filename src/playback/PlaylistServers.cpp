/*
 * Chooses by kind how the server list is made: streams and HLS addresses are their own single
 * server, and the other kinds go to the parser for their format.
 */
#include "playback/PlaylistServers.h"

#include "playback/AsxParser.h"
#include "playback/M3uParser.h"
#include "playback/PlsParser.h"
#include "playback/XspfParser.h"

QStringList playlistServers(AddressKind kind, const QString& address, QByteArrayView body,
                            QByteArrayView contentType, const QUrl& finalAddress) {
    switch (kind) {
        case AddressKind::Stream:
        case AddressKind::Hls:
            return {address};
        case AddressKind::M3u:
            return parseM3uServers(body, contentType, finalAddress);
        case AddressKind::Xspf:
            return parseXspfServers(body.toByteArray(), finalAddress);
        case AddressKind::Asx:
            return parseAsxServers(body, finalAddress);
        case AddressKind::Pls:
            break;
    }
    // PLS gets no base address, unlike the other parsers. Standing after the switch, this call
    // also gives every path a return value.
    return parsePlsServers(body.toByteArray());
}
