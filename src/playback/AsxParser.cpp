/*
 * Pulls server addresses out of ASX text with regular expressions. The body is decoded to text and
 * stripped of comments, then each ref tag's href is extracted, its character references are
 * decoded and the result is resolved against the base. Comments must go first, or servers
 * commented out would be listed.
 */
#include "playback/AsxParser.h"

#include "playback/PlaylistText.h"

#include <QRegularExpression>

namespace {

// Works in one pass, so decoded text is never decoded again: "&amp;lt;" gives "&lt;". A bare "&"
// as in "?a=1&b=2" does not match and stays.
QString decodeReferences(const QString& value) {
    static const QRegularExpression reference(
        QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|amp|lt|gt|quot|apos);"));
    QString out;
    qsizetype done = 0;
    QRegularExpressionMatchIterator it = reference.globalMatch(value);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(value).sliced(done, match.capturedStart() - done);
        const QString name = match.captured(1);
        char32_t code = 0;
        if (name == u"amp") {
            code = U'&';
        } else if (name == u"lt") {
            code = U'<';
        } else if (name == u"gt") {
            code = U'>';
        } else if (name == u"quot") {
            code = U'"';
        } else if (name == u"apos") {
            code = U'\'';
        } else {
            // "#x26" is read from its third character in base 16, "#38" from its second in base
            // 10; both give "&". The digit limits in the pattern keep the number within 32 bits.
            const bool hex = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X');
            code = name.sliced(hex ? 2 : 1).toUInt(nullptr, hex ? 16 : 10);
        }
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            out += match.capturedView();  // not a character: kept as written
        } else {
            // A code above U+FFFF becomes two UTF-16 units here, which a single QChar could not
            // hold.
            out += QString::fromUcs4(&code, 1);
        }
        done = match.capturedEnd();
    }
    out += QStringView(value).sliced(done);
    return out;
}

}  // namespace

QStringList parseAsxServers(QByteArrayView body, const QUrl& base) {
    // A comment that is never closed runs to the end of the text.
    static const QRegularExpression comment(QStringLiteral("<!--.*?(-->|$)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    // The lookahead keeps longer names such as "<reference" out.
    static const QRegularExpression refTag(QStringLiteral("<\\s*ref(?=[\\s/>])([^>]*)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression href(
        QStringLiteral("(?:^|\\s)href\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"),
        QRegularExpression::CaseInsensitiveOption);

    QString text = decodePlaylistText(body, false);
    text.remove(comment);
    QStringList servers;
    QRegularExpressionMatchIterator tags = refTag.globalMatch(text);
    while (tags.hasNext()) {
        const QString attributes = tags.next().captured(1);
        const QRegularExpressionMatch value = href.match(attributes);
        if (!value.hasMatch()) {
            continue;
        }
        // At most one of the three quoting forms has matched; the other captures are empty, so
        // joining them yields the value.
        const QString written = value.captured(1) + value.captured(2) + value.captured(3);
        const QString server = resolvePlaylistEntry(base, decodeReferences(written));
        // An entry that resolves to nothing is skipped without ending the scan.
        if (!server.isEmpty()) {
            servers.append(server);
        }
    }
    return servers;
}
