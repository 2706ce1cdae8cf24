/*
 * Pure functions that turn playlist bytes into text and entries into addresses; neither reports a
 * failure, and an entry that cannot be resolved comes back as written.
 */
#include "playback/PlaylistText.h"

#include <QStringDecoder>

QString decodePlaylistText(QByteArrayView bytes, bool utf8Declared) {
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes = bytes.sliced(3);
    }
    if (utf8Declared) {
        return QString::fromUtf8(bytes);
    }
    // Stateless, so a character cut off at the end counts as an error and is not kept for a next
    // call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) {
        return text;
    }
    return QString::fromLatin1(bytes);
}

QString resolvePlaylistEntry(const QUrl& base, const QString& entry) {
    const QString text = entry.trimmed();
    if (text.isEmpty()) {
        return {};
    }
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isRelative() || !base.isValid() || base.isRelative()) {
        return text;
    }
    return base.resolved(url).toString(QUrl::FullyEncoded);
}
