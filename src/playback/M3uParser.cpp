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
    if (value.startsWith('"')) {
        value = value.sliced(1);
    }
    return value.startsWith("utf-8") || value.startsWith("utf8");
}

}  // namespace

QStringList parseM3uServers(QByteArrayView body, QByteArrayView contentType, const QUrl& base) {
    const QString text = decodePlaylistText(body, declaresUtf8(contentType));
    QStringList servers;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text.at(end) != u'\n' && text.at(end) != u'\r') {
            ++end;
        }
        const QString line = text.sliced(start, end - start).trimmed();
        if (!line.isEmpty() && !line.startsWith(u'#')) {
            const QString server = resolvePlaylistEntry(base, line);
            if (!server.isEmpty()) {
                servers.append(server);
            }
        }
        start = end + 1;
    }
    return servers;
}
