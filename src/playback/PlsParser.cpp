/*
 * Reads PLS playlists in two ways. parsePlsServerEntries() is the lenient one, taking any key that
 * begins with the word File, and parsePlsServers() and readPlsFile() are built on it.
 * parsePlsEntries() is the strict one, with numbered keys and no empty addresses. Both gather
 * files and titles in one pass over the lines and join them by number afterwards, since a title
 * may stand before or after its file.
 */
#include "playback/PlsParser.h"

#include "common/TextLines.h"
#include "playback/PlaylistText.h"

#include <QFile>
#include <QMap>

#include <utility>

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

QStringView withoutTrailingBlanks(QStringView text) {
    while (!text.isEmpty() && isBlank(text.back())) {
        text.chop(1);
    }
    return text;
}

QStringView withoutLeadingBlanks(QStringView text) {
    while (!text.isEmpty() && isBlank(text.front())) {
        text = text.sliced(1);
    }
    return text;
}

// Empty and absolute values return early because resolvePlaylistEntry() would trim them, and they
// must stay as written.
QString serverOf(QStringView value, const QUrl& base) {
    const QString written = value.toString();
    if (written.isEmpty() || !base.isValid() || base.isRelative() ||
        !QUrl(written, QUrl::TolerantMode).isRelative()) {
        return written;
    }
    return resolvePlaylistEntry(base, written);
}

// The number after a key's word, or -1 when the rest is not a number.
int keyNumber(QStringView key, qsizetype wordLength) {
    bool isNumber = false;
    const int number = key.sliced(wordLength).toInt(&isNumber);
    return isNumber && number >= 0 ? number : -1;
}

}  // namespace

QList<PlaylistEntry> parsePlsServerEntries(const QByteArray& text, const QUrl& base) {
    // Without a byte-order mark every byte stays one character, as the
    // format has always been read.
    const bool marked = hasByteOrderMark(text);
    const QString decoded = marked ? decodePlaylistText(text, false) : QString::fromLatin1(text);
    QList<PlaylistEntry> entries;
    // Runs parallel to entries: one number for each, -1 for a key without a usable one.
    QList<int> numbers;
    QMap<int, QString> titles;
    for (const QStringView line : splitTextLines(QStringView(decoded))) {
        const qsizetype equals = line.indexOf(u'=');
        // Blanks are dropped at the end of the key only, so a key that starts with one matches
        // neither word.
        const QStringView key = equals < 0 ? line : withoutTrailingBlanks(line.first(equals));
        if (key.startsWith(u"File", Qt::CaseInsensitive)) {
            const QStringView value =
                equals < 0 ? line : withoutLeadingBlanks(line.sliced(equals + 1));
            entries.append({QString(), serverOf(value, base)});
            // A server without a number is still kept; -1 is never a key in titles, so its title
            // stays empty.
            numbers.append(equals < 0 ? -1 : keyNumber(key, 4));
        } else if (equals >= 0 && key.startsWith(u"Title", Qt::CaseInsensitive)) {
            if (const int number = keyNumber(key, 5); number >= 0) {
                // In unmarked text each character stands for one byte, so toLatin1() gives bytes
                // again that can be tried as UTF-8: C3 A9, read as two characters, becomes one é.
                // Marked text is already decoded and must not go through this. A repeated number
                // keeps its last title.
                const QStringView title = line.sliced(equals + 1).trimmed();
                // Titles are no addresses: UTF-8 when they are valid UTF-8.
                titles.insert(number, marked ? title.toString()
                                             : decodePlaylistText(title.toLatin1(), false));
            }
        }
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        entries[i].title = titles.value(numbers.at(i));
    }
    return entries;
}

QStringList parsePlsServers(const QByteArray& text, const QUrl& base) {
    QStringList servers;
    for (const PlaylistEntry& entry : parsePlsServerEntries(text, base)) {
        servers.append(entry.address);
    }
    return servers;
}

QList<PlaylistEntry> parsePlsEntries(const QByteArray& text) {
    QList<std::pair<QString, QString>> files;  // number, address
    QMap<QString, QString> titles;
    const QString decoded = decodePlaylistText(text, false);
    for (const QStringView line : splitTextLines(QStringView(decoded))) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            continue;
        }
        const QStringView key = line.first(equals).trimmed();
        const QString value = line.sliced(equals + 1).trimmed().toString();
        for (const QStringView prefix : {QStringView(u"File"), QStringView(u"Title")}) {
            if (!key.startsWith(prefix, Qt::CaseInsensitive)) {
                continue;
            }
            bool isNumber = false;
            // Going through the number makes File01 and Title1 meet under the same key, "1".
            const int number = key.sliced(prefix.size()).toInt(&isNumber);
            if (!isNumber || number < 0) {
                continue;
            }
            if (prefix == u"File") {
                files.append({QString::number(number), value});
            } else {
                titles.insert(QString::number(number), value);
            }
        }
    }
    QList<PlaylistEntry> entries;
    // Files stay in line order, so File2 written before File1 comes first. A file with an empty
    // value is dropped here.
    for (const auto& [number, address] : files) {
        if (!address.isEmpty()) {
            entries.append({titles.value(number), address});
        }
    }
    return entries;
}

std::optional<QStringList> readPlsFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray text = file.readAll();
    // readAll() has no way to report a failure, so the error is asked for afterwards; otherwise a
    // file read in part would pass for a whole one. An empty file is no error and gives an empty
    // list.
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    // No base is given, so relative entries stay as written.
    return parsePlsServers(text);
}
