/*
 * Converts registry export text to a RegDocument and back. parseRegFile decodes the bytes, lets
 * logicalLines join continued lines and drop comments, then walks the result: a bracketed line
 * selects a key, and other non-empty lines add a value to it through readQuoted and readValueData.
 * It refuses the whole document at the first line it cannot read. formatRegFile goes the other
 * way, with one formatValue per value, which picks the quoted or dword form only when that stands
 * for the same bytes.
 */
#include "config/RegFileFormat.h"

#include "common/TextLines.h"

#include <QStringDecoder>
#include <QStringList>

namespace {

// A hex line is broken after the first comma at or past this width: a continuation line has 2
// spaces and 3 characters per byte, so it reaches 77 with 25 bytes and then takes the backslash.
constexpr int kHexLineWidth = 76;

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString escaped(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"')) {
            out += QLatin1Char('\\');
        }
        out += c;
    }
    return out;
}

QString quoted(const QString& text) {
    return QLatin1Char('"') + escaped(text) + QLatin1Char('"');
}

// The text a REG_SZ's bytes stand for, when writing it back as text gives the
// same bytes: whole UTF-16 units, one null at the end and none before, no line
// break and no unpaired surrogate.
std::optional<QString> exactText(const QByteArray& data) {
    // Even an empty string needs its 2-byte null; no bytes at all is a different value and goes
    // out as hex.
    if (data.size() < 2 || data.size() % 2 != 0) {
        return std::nullopt;
    }
    // 41 00 00 00 has 4 / 2 - 1 = 1 text unit; the loop's extra turn, i == units, checks the
    // closing null.
    const qsizetype units = data.size() / 2 - 1;
    QString text(units, Qt::Uninitialized);
    for (qsizetype i = 0; i <= units; ++i) {
        const auto lo = static_cast<unsigned char>(data[2 * i]);
        const auto hi = static_cast<unsigned char>(data[2 * i + 1]);
        const char16_t unit = static_cast<char16_t>(lo | (hi << 8));
        if (i == units) {
            if (unit != 0) {
                return std::nullopt;
            }
            break;
        }
        if (unit == 0 || unit == u'\n' || unit == u'\r') {
            return std::nullopt;
        }
        text[i] = QChar(unit);
    }
    // A high and a low surrogate together are one character, so both are passed over; a lone one
    // has no UTF-8 form and would be replaced in toUtf8.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (text[i].isSurrogate()) {
            return std::nullopt;
        }
    }
    return text;
}

QString formatValue(const QString& name, const RegistryHive::Value& value) {
    QString line = name.isEmpty() ? QStringLiteral("@") : quoted(name);
    line += QLatin1Char('=');
    // A string that exactText refuses falls through to hex(1) below, and a REG_DWORD of any size
    // but 4 ends up as hex(4).
    if (value.type == REG_SZ) {
        if (const std::optional<QString> text = exactText(value.data)) {
            return line + quoted(*text);
        }
    }
    if (value.type == REG_DWORD && value.data.size() == 4) {
        std::uint32_t number = 0;
        // Stored low byte first: 2a 00 00 00 becomes 0000002a.
        for (int i = 3; i >= 0; --i) {
            number = (number << 8) | static_cast<unsigned char>(value.data[i]);
        }
        return line + QStringLiteral("dword:%1").arg(number, 8, 16, QLatin1Char('0'));
    }
    line += value.type == REG_BINARY ? QStringLiteral("hex:")
                                     : QStringLiteral("hex(%1):").arg(value.type, 0, 16);
    QString out;
    for (qsizetype i = 0; i < value.data.size(); ++i) {
        line += QStringLiteral("%1").arg(static_cast<unsigned char>(value.data[i]), 2, 16,
                                         QLatin1Char('0'));
        // The last byte gets no comma and no break, so the value's final line never ends in a
        // backslash.
        if (i + 1 < value.data.size()) {
            line += QLatin1Char(',');
            if (line.size() >= kHexLineWidth) {
                out += line + QStringLiteral("\\\n");
                line = QStringLiteral("  ");
            }
        }
    }
    return out + line;
}

// Reads a quoted string starting at text[pos] == '"'; pos ends after the
// closing quote. \\ and \" are the escapes; any other backslash is literal.
std::optional<QString> readQuoted(const QString& text, qsizetype& pos) {
    QString out;
    for (++pos; pos < text.size(); ++pos) {
        const QChar c = text[pos];
        if (c == QLatin1Char('"')) {
            ++pos;
            return out;
        }
        if (c == QLatin1Char('\\') && pos + 1 < text.size() &&
            (text[pos + 1] == QLatin1Char('\\') || text[pos + 1] == QLatin1Char('"'))) {
            // Steps onto the escaped character, so it is added without its backslash, and an
            // escaped quote does not close the string.
            ++pos;
        }
        out += text[pos];
    }
    return std::nullopt;
}

std::optional<std::uint32_t> readHexNumber(QStringView digits) {
    // Eight hex digits are at most ffffffff, so the number fits in 32 bits.
    if (digits.isEmpty() || digits.size() > 8) {
        return std::nullopt;
    }
    bool ok = false;
    const qulonglong number = digits.toULongLong(&ok, 16);
    // toULongLong takes a leading sign, so that is refused here.
    if (!ok || digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-'))) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(number);
}

std::optional<QByteArray> readHexBytes(QStringView list) {
    QByteArray data;
    // An empty list is a value with no bytes, while an empty item, as in 01,,02, is an error.
    if (list.trimmed().isEmpty()) {
        return data;
    }
    for (QStringView item : list.split(QLatin1Char(','))) {
        item = item.trimmed();
        if (item.isEmpty() || item.size() > 2) {
            return std::nullopt;
        }
        const std::optional<std::uint32_t> byte = readHexNumber(item);
        if (!byte) {
            return std::nullopt;
        }
        data += static_cast<char>(*byte);
    }
    return data;
}

std::optional<RegistryHive::Value> readValueData(QStringView text) {
    if (text.startsWith(QLatin1Char('"'))) {
        const QString all = text.toString();
        qsizetype pos = 0;
        const std::optional<QString> string = readQuoted(all, pos);
        if (!string || !QStringView(all).mid(pos).trimmed().isEmpty()) {
            return std::nullopt;
        }
        return RegistryHive::Value{REG_SZ, registryStringData(*string)};
    }
    if (text.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        const std::optional<std::uint32_t> number = readHexNumber(text.mid(6).trimmed());
        if (!number) {
            return std::nullopt;
        }
        QByteArray data;
        // The number 2a becomes the bytes 2a 00 00 00, the reverse of formatValue.
        for (int i = 0; i < 4; ++i) {
            data += static_cast<char>((*number >> (8 * i)) & 0xFF);
        }
        return RegistryHive::Value{REG_DWORD, data};
    }
    std::uint32_t type = REG_BINARY;
    qsizetype listStart = 0;
    if (text.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive)) {
        listStart = 4;
    } else if (text.startsWith(QLatin1String("hex("), Qt::CaseInsensitive)) {
        // For hex(2):41,00 close is 5, the type is the one character at 4, and the bytes start at
        // 7.
        const qsizetype close = text.indexOf(QLatin1String("):"));
        const std::optional<std::uint32_t> number =
            close < 0 ? std::nullopt : readHexNumber(text.mid(4, close - 4));
        if (!number) {
            return std::nullopt;
        }
        type = *number;
        listStart = close + 2;
    } else {
        return std::nullopt;
    }
    const std::optional<QByteArray> data = readHexBytes(text.mid(listStart));
    if (!data) {
        return std::nullopt;
    }
    return RegistryHive::Value{type, *data};
}

// Physical lines joined where a line ends in a backslash, comments dropped.
QStringList logicalLines(const QString& text) {
    QStringList lines;
    QString pending;
    // Carries over from the previous physical line: while it is set, a line starting with ; is
    // data, not a comment. Blank lines stay in the result as empty entries.
    bool continuing = false;
    for (const QStringView line : splitTextLines(text)) {
        // Trimming removes the indent of continuation lines, so the joined pieces form one
        // comma-separated list.
        QString part = line.trimmed().toString();
        if (!continuing && part.startsWith(QLatin1Char(';'))) {
            continue;
        }
        // A line that starts with [ is never joined to the next.
        continuing = part.endsWith(QLatin1Char('\\')) && !part.startsWith(QLatin1Char('['));
        if (continuing) {
            part.chop(1);
        }
        pending += part;
        if (!continuing) {
            lines.append(pending);
            pending.clear();
        }
    }
    if (!pending.isEmpty()) {
        lines.append(pending);
    }
    return lines;
}

}  // namespace

// The pointer goes into keys, so adding a key can make it invalid.
RegDocument::Key* RegDocument::findKey(const QString& name) {
    for (Key& key : keys) {
        if (sameName(key.name, name)) {
            return &key;
        }
    }
    return nullptr;
}

RegistryHive::Value* RegDocument::findValue(Key& key, const QString& name) {
    for (auto& [valueName, value] : key.values) {
        if (sameName(valueName, name)) {
            return &value;
        }
    }
    return nullptr;
}

std::optional<RegDocument> parseRegFile(const QByteArray& bytes) {
    // Decoding runs as the result becomes a QString, so hasError is asked after that. Bytes that
    // are not UTF-8 refuse the document, as substitute characters could otherwise be saved back.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    const QStringList lines = logicalLines(text);
    // A comment may come before the header; a blank line may not, since blank lines are kept.
    if (lines.isEmpty() || lines.first() != kRegFileHeader) {
        return std::nullopt;
    }
    RegDocument document;
    RegDocument::Key* current = nullptr;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.isEmpty()) {
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            // A leading - marks a key to delete in this format; such a line refuses the document.
            const QString name = line.mid(1, line.size() - 2);
            if (!line.endsWith(QLatin1Char(']')) || name.isEmpty() ||
                name.startsWith(QLatin1Char('-'))) {
                return std::nullopt;
            }
            // A repeated section adds to the first one. current is set again at each key line, so
            // growth of keys does not leave it pointing at moved storage.
            current = document.findKey(name);
            if (!current) {
                current = &document.keys.emplace_back(RegDocument::Key{name, {}});
            }
            continue;
        }
        if (!current) {
            return std::nullopt;
        }
        QString name;
        qsizetype pos = 0;
        if (line.startsWith(QLatin1Char('@'))) {
            pos = 1;
        } else if (line.startsWith(QLatin1Char('"'))) {
            const std::optional<QString> quotedName = readQuoted(line, pos);
            if (!quotedName) {
                return std::nullopt;
            }
            name = *quotedName;
        } else {
            return std::nullopt;
        }
        const QStringView rest = QStringView(line).mid(pos).trimmed();
        if (!rest.startsWith(QLatin1Char('='))) {
            return std::nullopt;
        }
        const std::optional<RegistryHive::Value> value = readValueData(rest.mid(1).trimmed());
        if (!value) {
            return std::nullopt;
        }
        // A repeated name overwrites the earlier value but keeps its place and spelling.
        if (RegistryHive::Value* existing = RegDocument::findValue(*current, name)) {
            *existing = *value;
        } else {
            current->values.emplace_back(name, *value);
        }
    }
    return document;
}

// Key names are written as they are, so they must hold no line break; RegFileHive::createKey
// refuses such paths before it adds a key.
QByteArray formatRegFile(const RegDocument& document) {
    QString text = kRegFileHeader + QStringLiteral("\n\n");
    for (const RegDocument::Key& key : document.keys) {
        text += QLatin1Char('[') + key.name + QStringLiteral("]\n");
        for (const auto& [name, value] : key.values) {
            text += formatValue(name, value) + QLatin1Char('\n');
        }
        text += QLatin1Char('\n');
    }
    return text.toUtf8();
}
