#pragma once

#include "playback/PlaylistText.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The stream servers named by a PLS playlist, in the order of their lines.
// Each byte is one character (Latin-1); CR LF or LF ends a line. A line is
// split at its first "=" without trimming, and every line whose key begins
// with "File" gives its value as a server; a line without "=" is a key of its
// own and, when it begins with "File", a server as a whole.
QStringList parsePlsServers(const QByteArray& text);

// The FileN entries of a PLS playlist in the order of their lines, each with
// the value of the TitleN of the same number. Unlike the servers above, keys
// and values are trimmed, numbered keys only count, and the text is UTF-8
// when the bytes are valid UTF-8, else Latin-1.
QList<PlaylistEntry> parsePlsEntries(const QByteArray& text);

// The servers of the playlist file at path; nullopt when it cannot be read.
std::optional<QStringList> readPlsFile(const QString& path);
