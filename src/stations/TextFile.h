#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The byte form of the program's two text files.
//
// Every line ends in CR LF. A file whose text fits in Latin-1 holds one byte
// per character, the byte of the same value; a file that must hold any
// character above U+00FF is UTF-8 behind a byte-order mark. Reading follows
// the same rule: a file starting with the mark is UTF-8, any other is Latin-1,
// so Latin-1 files come back byte for byte when written again.

// Each line followed by a line end; an LF inside a line is written as CR LF
// too, as a text-mode stream does.
QByteArray encodeTextLines(const QStringList& lines);

// The lines of a file: each ends at an LF, and a CR just before that LF is
// dropped with it. A last line without a line end still counts; a file ending
// in a line end has no empty line after it.
QStringList decodeTextLines(const QByteArray& bytes);

// The whole file, or nothing when it cannot be opened for reading.
std::optional<QByteArray> readWholeFile(const QString& path);
