#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// The names recordings are saved under, as pure functions.
//
// A name part loses what a file name cannot hold: '/', NUL and the control
// characters become '_', surrounding blanks go, and "." or ".." become "_".
// Every name is cut at a character boundary so that it fits 255 bytes of
// UTF-8 together with the ".part" it is written under.

struct RecordingPiece {
    QString station;
    QString artist;
    QString title;
    QDateTime start;    // when the piece began, for a stream without titles
    QString extension;  // "mp3", "aac", "ogg", ...
    bool incomplete = false;
};

inline const QString kPartSuffix = QStringLiteral(".part");

// The station's folder name: "Unnamed station" for an empty name.
QString recordingFolderName(const QString& station);

// "Artist - Title.ext", "Title.ext" without an artist, "<station> <YYYY-MM-DD
// HH-MM>.ext" without a title, with " (incomplete)" before the extension for
// a piece not heard whole, and " (n)" after that for n > 1.
QString recordingFileName(const RecordingPiece& piece, int copy = 1);

// The first of recordingFileName(piece, 1), (piece, 2), ... for which taken()
// is false.
QString uniqueRecordingFileName(const RecordingPiece& piece,
                                const std::function<bool(const QString&)>& taken);
