#pragma once

#include "playback/PlaylistText.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The stream servers named by a PLS playlist, in the order of their lines.
// Each byte is one character (Latin-1) unless the text begins with a
// byte-order mark (UTF-8 or UTF-16); CR LF or LF ends a line. A line is split
// at its first "=", dropping the blanks (spaces, tabs) around it, and every
// line whose key begins with "File" in any letter case gives its value as a
// server; a line without "=" is a key of its own and, when it begins with
// "File", a server as a whole. A relative value is resolved against base
// (the address the playlist came from) when base is absolute; other values,
// empty ones too, stay as written.
QStringList parsePlsServers(const QByteArray& text, const QUrl& base = QUrl());

// The same servers, each with the value of the TitleN (any letter case,
// trimmed, UTF-8 when its bytes are valid UTF-8) of its FileN's number;
// empty when there is none.
QList<PlaylistEntry> parsePlsServerEntries(const QByteArray& text, const QUrl& base = QUrl());

// The FileN entries of a PLS playlist in the order of their lines, each with
// the value of the TitleN of the same number. Unlike the servers above, keys
// and values are trimmed, numbered keys only count, and the text is UTF-8
// when the bytes are valid UTF-8, else Latin-1.
QList<PlaylistEntry> parsePlsEntries(const QByteArray& text);

// The servers of the playlist file at path; nullopt when it cannot be read.
std::optional<QStringList> readPlsFile(const QString& path);
