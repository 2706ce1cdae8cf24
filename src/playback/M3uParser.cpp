/*
 * Turns the bytes of an M3U playlist into addresses with titles. parseM3uEntries() decodes the
 * whole body once, then walks its lines, holding the title of an #EXTINF line until the next
 * address line uses it up. parseM3uServers() runs the same parse and keeps only the addresses.
 */
#include "playback/M3uParser.h"

#include "playback/AddressKind.h"
#include "playback/PlaylistText.h"

namespace {

bool declaresUtf8(QByteArrayView contentType) {
    const QByteArray type = mediaType(contentType);
    if (type == "application/vnd.apple.mpegurl" || type == "application/vnd.apple.mpegurl.audio") {
        return true;
    }
    const QByteArray lower = contentType.toByteArray().toLower();
    const qsizetype charset = lower.indexOf("charset=");
    if (charset < 0) {
        return false;
    }
    QByteArray value = lower.sliced(charset + 8).trimmed();
    // A quoted value loses its opening quote; the closing one does no harm, because only the
    // beginning is compared. Thus charset="UTF-8" counts as UTF-8.
    if (value.startsWith('"')) {
        value = value.sliced(1);
    }
    return value.startsWith("utf-8") || value.startsWith("utf8");
}

// Attributes before the comma may quote commas of their own. Lists in use
// leave quotes unclosed, so inside quotes only a quote before a blank, a
// comma or the end closes; a quote never closed ends at the first comma after it.
QString extinfTitle(const QString& line) {
    // Index of the quote now open, or -1 outside quotes. In #EXTINF:-1 name="a,b",Title the first
    // comma lies inside quotes, the second quote closes before a comma, and that comma starts the
    // title.
    qsizetype opened = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (opened < 0 && c == u',') {
            return line.sliced(i + 1).trimmed();
        }
        if (c != u'"') {
            continue;
        }
        if (opened < 0) {
            opened = i;
            continue;
        }
        const QChar next = i + 1 < line.size() ? line.at(i + 1) : QChar(u' ');
        if (next == u',' || next.isSpace()) {
            opened = -1;
        }
    }
    if (opened >= 0) {
        // Reached when a quote never closed and hid every later comma: #EXTINF:-1 name="a,Title
        // gives Title.
        const qsizetype comma = line.indexOf(u',', opened);
        if (comma >= 0) {
            return line.sliced(comma + 1).trimmed();
        }
    }
    return {};
}

}  // namespace

QList<PlaylistEntry> parseM3uEntries(QByteArrayView body, QByteArrayView contentType,
                                     const QUrl& base) {
    const QString text = decodePlaylistText(body, declaresUtf8(contentType));
    QList<PlaylistEntry> entries;
    QString title;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = start;
        // CR LF yields an extra empty line, which passes through both branches below and leaves
        // the waiting title alone.
        while (end < text.size() && text.at(end) != u'\n' && text.at(end) != u'\r') {
            ++end;
        }
        const QString line = text.sliced(start, end - start).trimmed();
        if (line.startsWith(u"#EXTINF:")) {
            title = extinfTitle(line);
        } else if (!line.isEmpty() && !line.startsWith(u'#')) {
            const QString server = resolvePlaylistEntry(base, line);
            if (!server.isEmpty()) {
                entries.append({title, server});
            }
            // Cleared even when the address was rejected, so that its title cannot move on to the
            // next entry.
            title.clear();
        }
        start = end + 1;
    }
    return entries;
}

QStringList parseM3uServers(QByteArrayView body, QByteArrayView contentType, const QUrl& base) {
    QStringList servers;
    for (const PlaylistEntry& entry : parseM3uEntries(body, contentType, base)) {
        servers.append(entry.address);
    }
    return servers;
}
