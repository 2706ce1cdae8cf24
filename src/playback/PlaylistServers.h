#pragma once

#include "playback/AddressKind.h"
#include "playback/PlaylistText.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// The servers an address gives once its answer is classified: the address
// itself for a stream or an HLS playlist, else the entries of the playlist in
// body, read by the reader of its kind. Relative entries are resolved against
// finalAddress, where the playlist came from after redirects. A UTF-16 body
// is read as its characters. ASX entry references are not followed here
// (see resolveAddress).
QStringList playlistServers(AddressKind kind, const QString& address, QByteArrayView body,
                            QByteArrayView contentType, const QUrl& finalAddress);

// The same servers, each with the title the playlist gives it (PLS TitleN,
// the M3U #EXTINF line, the XSPF track title; none for ASX).
QList<PlaylistEntry> playlistEntries(AddressKind kind, const QString& address, QByteArrayView body,
                                     QByteArrayView contentType, const QUrl& finalAddress);
