/*
 * Cleans the parts of a name one by one, joins them to a stem, and puts the marks and the
 * extension in a tail. Only the stem is cut to length, so the tail survives in a long name. No
 * file is touched here: whether a name is in use is asked of the caller's function.
 */
#include "playback/RecordingName.h"

namespace {

constexpr qsizetype kMaxNameBytes = 255;

QString cleanPart(const QString& text) {
    QString clean = text;
    for (QChar& c : clean) {
        const char16_t u = c.unicode();
        if (u == u'/' || u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0)) {
            c = u'_';
        }
    }
    // Trimming comes after the replacement, so a tab at the edge has already become "_" and stays,
    // while a plain space goes.
    clean = clean.trimmed();
    if (clean == QLatin1String(".") || clean == QLatin1String("..")) {
        return QStringLiteral("_");
    }
    return clean;
}

// The longest head of text, whole characters only, that takes at most
// maxBytes of UTF-8.
QString cutToBytes(const QString& text, qsizetype maxBytes) {
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size() &&
                          text.at(end + 1).isLowSurrogate();
        const char16_t u = text.at(end).unicode();
        // A surrogate pair is one character of four bytes and two units, so both are taken or
        // neither.
        const qsizetype size = pair ? 4 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        if (bytes + size > maxBytes) {
            break;
        }
        bytes += size;
        end += pair ? 2 : 1;
    }
    return text.left(end);
}

QString fitted(const QString& stem, const QString& tail) {
    // With the tail ".mp3" the stem has 255 - 5 - 4 = 246 bytes, five being kept for the suffix
    // used while writing.
    const qsizetype room = kMaxNameBytes - kPartSuffix.toUtf8().size() - tail.toUtf8().size();
    // The cut can fall just behind a space or leave nothing, so the rules for blanks and dots are
    // applied once more.
    QString cut = cutToBytes(stem, room).trimmed();
    if (cut.isEmpty() || cut == QLatin1String(".") || cut == QLatin1String("..")) {
        cut = QStringLiteral("_");
    }
    return cut + tail;
}

}  // namespace

QString recordingFolderName(const QString& station) {
    const QString clean = cleanPart(station);
    return clean.isEmpty() ? QStringLiteral("Unnamed station") : fitted(clean, QString());
}

QString recordingFileName(const RecordingPiece& piece, int copy) {
    const QString artist = cleanPart(piece.artist);
    const QString title = cleanPart(piece.title);
    QString stem;
    if (title.isEmpty() && artist.isEmpty()) {
        // Pieces of one station begun in the same minute get the same stem here; the copy number
        // tells them apart.
        const QString station = cleanPart(piece.station);
        stem = (station.isEmpty() ? QStringLiteral("Unnamed station") : station) + u' ' +
               piece.start.toString(QStringLiteral("yyyy-MM-dd HH-mm"));
    } else if (artist.isEmpty()) {
        stem = title;
    } else if (title.isEmpty()) {
        stem = artist;
    } else {
        stem = artist + QStringLiteral(" - ") + title;
    }
    QString tail;
    if (piece.incomplete) {
        tail += QStringLiteral(" (incomplete)");
    }
    if (copy > 1) {
        tail += QStringLiteral(" (%1)").arg(copy);
    }
    const QString extension = cleanPart(piece.extension);
    if (!extension.isEmpty()) {
        tail += u'.' + extension;
    }
    return fitted(stem, tail);
}

QString uniqueRecordingFileName(const RecordingPiece& piece,
                                const std::function<bool(const QString&)>& taken) {
    // The number stands in the uncut tail, so names differ from copy to copy even when the stem is
    // cut. The loop ends only when taken() returns false.
    for (int copy = 1;; ++copy) {
        QString name = recordingFileName(piece, copy);
        if (!taken(name)) {
            return name;
        }
    }
}
