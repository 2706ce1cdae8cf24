#pragma once

#include <QByteArrayView>
#include <QString>
#include <QUrl>

// Playlist text as characters: UTF-8 when declared so or when the bytes are
// valid UTF-8, else one character a byte (Latin-1). A leading byte-order mark
// is dropped.
QString decodePlaylistText(QByteArrayView bytes, bool utf8Declared);

// An entry of a playlist as a server address: an absolute address stays as
// written, a relative one is resolved against base (the address the playlist
// finally came from). Leading and trailing white space is dropped; empty when
// nothing is left.
QString resolvePlaylistEntry(const QUrl& base, const QString& entry);

// An entry of a playlist with the title the playlist gives it (empty when none).
struct PlaylistEntry {
    QString title;
    QString address;

    bool operator==(const PlaylistEntry&) const = default;
};
