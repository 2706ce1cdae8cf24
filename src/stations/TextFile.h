#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The byte form of the program's two text files.
//
// The settings file and every new file: every line ends in CR LF. A file whose text fits in Latin-1
// holds one byte per character, the byte of the same value; a file that must hold any character
// above U+00FF is UTF-8 behind a byte-order mark. Reading follows the same rule: a file starting
// with the mark is UTF-8, any other is Latin-1, so Latin-1 files come back byte for byte when
// written again. A stations file is also read in the encodings an editor elsewhere may have used,
// and written back in the one it was read in (readTextFile, writeTextFile).

// Each line followed by a line end; an LF inside a line is written as CR LF
// too, as a text-mode stream does.
QByteArray encodeTextLines(const QStringList& lines);

// The lines of a file: each ends at an LF, and a CR just before that LF is
// dropped with it. A last line without a line end still counts; a file ending
// in a line end has no empty line after it.
QStringList decodeTextLines(const QByteArray& bytes);

// How a file the user may have written elsewhere is stored: its byte form
// comes back unchanged when it is written again.
enum class TextEncoding {
    Latin1,        // one byte per character; also every file of plain ASCII
    Utf8,          // valid UTF-8 without a mark, holding more than ASCII
    Utf8WithMark,  // UTF-8 behind EF BB BF
    Utf16LE,       // UTF-16 behind FF FE
    Utf16BE,       // UTF-16 behind FE FF
};

struct TextFileContent {
    QStringList lines;
    TextEncoding encoding = TextEncoding::Latin1;
    // False when writing the lines again cannot give the file's text back:
    // bytes that are not valid in its encoding were replaced, or a lone last
    // byte of a UTF-16 file was dropped.
    bool faithful = true;
};

// A file with a mark is what its mark says; without one, valid UTF-8 is
// UTF-8 and anything else Latin-1. CR, LF and CR LF each end a line.
TextFileContent readTextFile(const QByteArray& bytes);

// The lines in encoding, each ending in CR LF. Text that encoding cannot
// hold, or that would read back as another encoding, is written as today's
// files are: Latin-1 when it fits, else UTF-8 behind the mark.
QByteArray writeTextFile(const QStringList& lines, TextEncoding encoding);

// The whole file, or nothing when it cannot be opened for reading.
std::optional<QByteArray> readWholeFile(const QString& path);
