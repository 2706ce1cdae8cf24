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

QString serverOf(QStringView value, const QUrl& base) {
    const QString written = value.toString();
    if (written.isEmpty() || !base.isValid() || base.isRelative() ||
        !QUrl(written, QUrl::TolerantMode).isRelative()) {
        return written;
    }
    return resolvePlaylistEntry(base, written);
}

void takeLine(QStringView line, const QUrl& base, QStringList& servers) {
    const qsizetype equals = line.indexOf(u'=');
    const QStringView key = equals < 0 ? line : withoutTrailingBlanks(line.first(equals));
    if (!key.startsWith(u"File", Qt::CaseInsensitive)) {
        return;
    }
    servers.append(
        serverOf(equals < 0 ? line : withoutLeadingBlanks(line.sliced(equals + 1)), base));
}

}  // namespace

QStringList parsePlsServers(const QByteArray& text, const QUrl& base) {
    // Without a byte-order mark every byte stays one character, as the
    // format has always been read.
    const QString decoded =
        hasByteOrderMark(text) ? decodePlaylistText(text, false) : QString::fromLatin1(text);
    QStringList servers;
    for (const QStringView line : splitTextLines(QStringView(decoded))) {
        takeLine(line, base, servers);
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
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return parsePlsServers(text);
}
