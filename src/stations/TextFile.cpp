#include "stations/TextFile.h"

#include "common/TextLines.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF");

bool fitsLatin1(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
}

}  // namespace

QByteArray encodeTextLines(const QStringList& lines) {
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += QLatin1Char('\n');
    }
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

std::optional<QByteArray> readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}
