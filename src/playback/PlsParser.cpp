/*
 * Reads PLS playlists in two ways that share only the splitting into lines. The strict way takes
 * bytes as they stand and gives bare servers, and the reader of files on disk uses it. The
 * tolerant way decodes and trims, gathers addresses and titles in one pass and joins them by
 * number afterwards, so a title may stand before or after its address.
 */
#include "playback/PlsParser.h"

#include "common/TextLines.h"
#include "playback/PlaylistText.h"

#include <QFile>
#include <QMap>

#include <utility>

namespace {

void takeLine(QByteArrayView line, QStringList& servers) {
    static const QByteArrayView kServerKey("File");
    if (!line.startsWith(kServerKey)) {
        return;
    }
    const qsizetype equals = line.indexOf('=');
    const QByteArrayView value = equals < 0 ? line : line.sliced(equals + 1);
    servers.append(QString::fromLatin1(value));
}

}  // namespace

QStringList parsePlsServers(const QByteArray& text) {
    QStringList servers;
    for (const QByteArrayView line : splitTextLines(text)) {
        takeLine(line, servers);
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
            // The number is parsed and written out again as the key, so "File01" and "Title1" meet
            // under "1". Of two titles with one number the later wins, while two addresses with
            // one number both stay.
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
    // A read that fails midway can still return some bytes; a list cut short must not pass for the
    // whole.
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return parsePlsServers(text);
}
