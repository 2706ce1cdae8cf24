#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

// Playlist text as characters: UTF-16 (little or big endian) or UTF-8 when it
// begins with that byte-order mark, else UTF-8 when declared so or when the
// bytes are valid UTF-8, else one character a byte (Latin-1). The byte-order
// mark is dropped.
QString decodePlaylistText(QByteArrayView bytes, bool utf8Declared);

// True when the bytes begin with a byte-order mark of UTF-8 or UTF-16.
bool hasByteOrderMark(QByteArrayView bytes);

// A UTF-16 text (told by its byte-order mark) as UTF-8 after a UTF-8
// byte-order mark, so that readers that look at bytes see its words; any
// other bytes as they are.
QByteArray utf16AsUtf8(QByteArrayView bytes);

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
