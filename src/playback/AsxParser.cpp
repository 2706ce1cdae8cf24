/*
 * Reads the entries of an ASX playlist body in document order, resolving each against the base
 * address. A body that opens with [Reference] is read as key=value lines; everything else is
 * scanned for tags with regular expressions, so the markup need not be well-formed XML. Both paths
 * yield the same entry type, whose flag tells an entryref from a direct address, and the server
 * list is that result without the flagged entries.
 */
#include "playback/AsxParser.h"

#include "common/TextLines.h"
#include "playback/PlaylistText.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Replaces references in a single pass, so decoded text is not decoded again: "&amp;lt;" gives
// "&lt;", not "<".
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
            // "#x41" drops two characters and reads 41 in base 16, "#65" drops one and reads base
            // 10; both give 'A'.
            const bool hex = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X');
            code = name.sliced(hex ? 2 : 1).toUInt(nullptr, hex ? 16 : 10);
        }
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            out += match.capturedView();  // not a character: kept as written
        } else {
            out += QString::fromUcs4(&code, 1);
        }
        done = match.capturedEnd();
    }
    out += QStringView(value).sliced(done);
    return out;
}

QList<AsxEntry> referenceEntries(QByteArrayView body, const QUrl& base) {
    QList<AsxEntry> entries;
    const QString text = decodePlaylistText(body, false);
    for (const QStringView line : splitTextLines(QStringView(text))) {
        const qsizetype equals = line.indexOf(u'=');
        // Matching by prefix takes Ref1, Ref2 and so on; the [Reference] line has no equals sign
        // and is skipped.
        if (equals < 0 || !line.first(equals).trimmed().startsWith(u"Ref", Qt::CaseInsensitive)) {
            continue;
        }
        const QString server = resolvePlaylistEntry(base, line.sliced(equals + 1).toString());
        if (!server.isEmpty()) {
            entries.append({server, false});
        }
    }
    return entries;
}

}  // namespace

bool isAsxReferenceText(QByteArrayView body) {
    // The length is capped because first() must not be asked for more bytes than the body has.
    const QString start =
        decodePlaylistText(body.first(std::min<qsizetype>(body.size(), 64)), false).trimmed();
    return start.startsWith(u"[Reference]", Qt::CaseInsensitive);
}

QList<AsxEntry> parseAsxEntries(QByteArrayView body, const QUrl& base) {
    if (isAsxReferenceText(body)) {
        return referenceEntries(body, base);
    }
    // A comment that is never closed runs to the end of the text, hiding the tags after it.
    static const QRegularExpression comment(QStringLiteral("<!--.*?(-->|$)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    // The lookahead demands the whole tag name, so "<reference" does not count as "<ref".
    static const QRegularExpression refTag(QStringLiteral("<\\s*(ref|entryref)(?=[\\s/>])([^>]*)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression href(
        QStringLiteral("(?:^|\\s)href\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"),
        QRegularExpression::CaseInsensitiveOption);

    QString text = decodePlaylistText(body, false);
    text.remove(comment);
    QList<AsxEntry> entries;
    QRegularExpressionMatchIterator tags = refTag.globalMatch(text);
    while (tags.hasNext()) {
        const QRegularExpressionMatch tag = tags.next();
        const QRegularExpressionMatch value = href.match(tag.captured(2));
        if (!value.hasMatch()) {
            continue;
        }
        // Only one of the three quoting alternatives can match and the other captures are empty,
        // so joining them gives the value.
        const QString written = value.captured(1) + value.captured(2) + value.captured(3);
        const QString address = resolvePlaylistEntry(base, decodeReferences(written));
        if (!address.isEmpty()) {
            entries.append(
                {address, tag.captured(1).compare(u"entryref", Qt::CaseInsensitive) == 0});
        }
    }
    return entries;
}

QStringList parseAsxServers(QByteArrayView body, const QUrl& base) {
    QStringList servers;
    for (const AsxEntry& entry : parseAsxEntries(body, base)) {
        if (!entry.reference) {
            servers.append(entry.address);
        }
    }
    return servers;
}
