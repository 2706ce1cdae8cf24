/*
 * Turns lines into file bytes and back by two routes. encodeTextLines and decodeTextLines know
 * only Latin-1 and marked UTF-8; readTextFile and writeTextFile also handle unmarked UTF-8 and
 * both UTF-16 orders. Reading detects the encoding, takes off the mark, decodes, and encodes again
 * to see whether anything was lost. Writing in an encoding other than Latin-1 reads its own result
 * back and falls back to encodeTextLines when the lines would differ.
 */
#include "stations/TextFile.h"

#include "common/TextLines.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF");
const QByteArray kUtf16LEMark("\xFF\xFE");
const QByteArray kUtf16BEMark("\xFE\xFF");

bool fitsLatin1(const QString& text) {
    // This tests UTF-16 units; both halves of a surrogate pair lie above 0xFF, so such characters
    // fail as well.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
}

}  // namespace

QByteArray encodeTextLines(const QStringList& lines) {
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += QLatin1Char('\n');
    }
    // Replacing after the join also reaches an LF inside a line: "a\nb" is written as two lines.
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (fitsLatin1(text)) {
        QByteArray bytes = text.toLatin1();
        // Latin-1 text that happens to begin with the mark's three characters
        // would be read back as UTF-8; storing it as UTF-8 keeps it.
        if (!bytes.startsWith(kUtf8Mark)) {
            return bytes;
        }
    }
    return kUtf8Mark + text.toUtf8();
}

QStringList decodeTextLines(const QByteArray& bytes) {
    // Only the file's own mark goes: the decoder is told to keep a second one,
    // which is a name's first character.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = bytes.startsWith(kUtf8Mark)
                             ? QString(utf8(QByteArrayView(bytes).sliced(kUtf8Mark.size())))
                             : QString::fromLatin1(bytes);
    QStringList lines;
    for (const QStringView line : splitTextLines(text)) {
        lines.append(line.toString());
    }
    return lines;
}

namespace {

bool isAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

QByteArrayView markOf(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8WithMark:
            return kUtf8Mark;
        case TextEncoding::Utf16LE:
            return kUtf16LEMark;
        case TextEncoding::Utf16BE:
            return kUtf16BEMark;
        case TextEncoding::Latin1:
        case TextEncoding::Utf8:
            break;
    }
    return {};
}

TextEncoding encodingOf(const QByteArray& bytes) {
    // Marks are tested before the content: FF and FE never occur in valid UTF-8, so a UTF-16 file
    // would otherwise end up as Latin-1.
    if (bytes.startsWith(kUtf8Mark)) {
        return TextEncoding::Utf8WithMark;
    }
    if (bytes.startsWith(kUtf16LEMark)) {
        return TextEncoding::Utf16LE;
    }
    if (bytes.startsWith(kUtf16BEMark)) {
        return TextEncoding::Utf16BE;
    }
    if (isAscii(bytes)) {
        return TextEncoding::Latin1;
    }
    // Stateless makes a sequence cut off at the end an error instead of a wait for more bytes, so
    // a file ending in a lone E9 is Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder runs only when the QString is built, so that has to happen before hasError() is
    // asked; the || fixes the order.
    return QString(utf8(bytes)).isNull() || utf8.hasError() ? TextEncoding::Latin1
                                                            : TextEncoding::Utf8;
}

QString decodeText(QByteArrayView body, TextEncoding encoding) {
    // Only the file's own mark was taken off: a second one is a character.
    constexpr auto keep = QStringDecoder::Flag::ConvertInitialBom;
    switch (encoding) {
        case TextEncoding::Latin1:
            return QString::fromLatin1(body);
        case TextEncoding::Utf8:
        case TextEncoding::Utf8WithMark:
            return QStringDecoder(QStringDecoder::Utf8, keep)(body);
        case TextEncoding::Utf16LE:
            return QStringDecoder(QStringDecoder::Utf16LE, keep)(body);
        case TextEncoding::Utf16BE:
            return QStringDecoder(QStringDecoder::Utf16BE, keep)(body);
    }
    return {};
}

// Adds no mark; writeTextFile puts markOf() in front. The Latin-1 case is reached only with text
// that was decoded from Latin-1, so each character fits.
QByteArray encodeText(const QString& text, TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Latin1:
            return text.toLatin1();
        case TextEncoding::Utf8:
        case TextEncoding::Utf8WithMark:
            return text.toUtf8();
        case TextEncoding::Utf16LE:
            return QStringEncoder(QStringEncoder::Utf16LE)(text);
        case TextEncoding::Utf16BE:
            return QStringEncoder(QStringEncoder::Utf16BE)(text);
    }
    return {};
}

// CR, LF and CR LF each end a line; a last line without an end still counts.
QStringList splitAnyLineEnds(QStringView text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            continue;
        }
        lines.append(text.sliced(start, i - start).toString());
        // The LF of a CR LF pair is skipped so that it does not end a second, empty line: CR LF CR
        // LF gives two empty lines, not four.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            ++i;
        }
        start = i + 1;
    }
    if (start < text.size()) {
        lines.append(text.sliced(start).toString());
    }
    return lines;
}

}  // namespace

TextFileContent readTextFile(const QByteArray& bytes) {
    TextFileContent content;
    content.encoding = encodingOf(bytes);
    // Encodings without a mark give an empty view, so nothing is cut; the others were chosen
    // because the bytes start with that mark, so the slice is in range.
    const QByteArrayView body = QByteArrayView(bytes).sliced(markOf(content.encoding).size());
    const QString text = decodeText(body, content.encoding);
    // Bytes replaced or dropped in decoding show up here: a UTF-16 body of five bytes can only
    // encode back to an even number. Line ends play no part, so a file with bare LFs counts as
    // faithful although writing gives it CR LF.
    content.faithful = encodeText(text, content.encoding) == body;
    content.lines = splitAnyLineEnds(text);
    return content;
}

QByteArray writeTextFile(const QStringList& lines, TextEncoding encoding) {
    if (encoding != TextEncoding::Latin1) {
        QString text;
        for (const QString& line : lines) {
            text += line;
            text += QLatin1String("\r\n");
        }
        QByteArray bytes = markOf(encoding).toByteArray() + encodeText(text, encoding);
        const TextFileContent back = readTextFile(bytes);
        // The comparison is with the split text, not with lines, because a CR or LF inside a line
        // splits it on reading. Unmarked UTF-8 whose first character is U+FEFF fails: its bytes
        // look like the mark and the character would vanish.
        if (back.faithful && back.lines == splitAnyLineEnds(text)) {
            return bytes;
        }
    }
    QByteArray bytes = encodeTextLines(lines);
    // This also catches Latin-1 text starting with the bytes FF FE or FE FF, which would be taken
    // for a UTF-16 mark.
    if (!bytes.startsWith(kUtf8Mark) && encodingOf(bytes) != TextEncoding::Latin1) {
        // Latin-1 bytes that happen to be valid UTF-8 would read back as
        // other letters.
        QString text = QString::fromLatin1(bytes);
        bytes = kUtf8Mark + text.toUtf8();
    }
    return bytes;
}

// An empty file gives an empty array, which the caller can tell from a file that did not open.
std::optional<QByteArray> readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}
