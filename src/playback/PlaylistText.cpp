/*
 * Turns the raw bytes of a playlist into text and its entries into addresses. markedEncoding()
 * looks for a byte-order mark, and the decoding, the test for a mark and the change from UTF-16 to
 * UTF-8 all rest on its answer. The functions share constants but no state.
 */
#include "playback/PlaylistText.h"

#include <QStringDecoder>

#include <optional>

namespace {

constexpr QByteArrayView kUtf8Bom("\xEF\xBB\xBF");
constexpr QByteArrayView kUtf16LeBom("\xFF\xFE");
constexpr QByteArrayView kUtf16BeBom("\xFE\xFF");

// The encoding its byte-order mark names, if any.
std::optional<QStringConverter::Encoding> markedEncoding(QByteArrayView bytes) {
    if (bytes.startsWith(kUtf8Bom)) {
        return QStringConverter::Utf8;
    }
    if (bytes.startsWith(kUtf16LeBom)) {
        return QStringConverter::Utf16LE;
    }
    if (bytes.startsWith(kUtf16BeBom)) {
        return QStringConverter::Utf16BE;
    }
    return std::nullopt;
}

// Needs bytes that begin with the mark of encoding: 3 bytes are cut off for UTF-8 and 2 for UTF-16
// without another check.
QString decodeMarked(QByteArrayView bytes, QStringConverter::Encoding encoding) {
    QStringDecoder decode(encoding, QStringDecoder::Flag::Stateless);
    const qsizetype mark = encoding == QStringConverter::Utf8 ? kUtf8Bom.size() : 2;
    return decode(bytes.sliced(mark));
}

}  // namespace

QString decodePlaylistText(QByteArrayView bytes, bool utf8Declared) {
    if (const std::optional<QStringConverter::Encoding> marked = markedEncoding(bytes)) {
        return decodeMarked(bytes, *marked);
    }
    if (utf8Declared) {
        return QString::fromUtf8(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs when the result becomes a QString, so hasError() has to be asked after
    // this line. Being stateless, the decoder also counts a sequence cut off at the end as an
    // error: a lone byte E9 fails here and becomes U+00E9 through Latin-1.
    QString text = utf8(bytes);
    if (!utf8.hasError()) {
        return text;
    }
    return QString::fromLatin1(bytes);
}

bool hasByteOrderMark(QByteArrayView bytes) {
    return markedEncoding(bytes).has_value();
}

QByteArray utf16AsUtf8(QByteArrayView bytes) {
    const std::optional<QStringConverter::Encoding> marked = markedEncoding(bytes);
    if (!marked || *marked == QStringConverter::Utf8) {
        return bytes.toByteArray();
    }
    // The new mark tells a later reader that the text is UTF-8: FF FE 41 00 becomes EF BB BF 41.
    return kUtf8Bom.toByteArray() + decodeMarked(bytes, *marked).toUtf8();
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
    // An entry live.mp3 against a base path /radio/list.pls gives /radio/live.mp3 on the host of
    // the base, percent-encoded.
    return base.resolved(url).toString(QUrl::FullyEncoded);
}
