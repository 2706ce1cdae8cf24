#pragma once

#include "playback/AddressKind.h"

#include <QByteArrayView>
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
