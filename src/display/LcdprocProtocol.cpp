/*
 * Converts between the program's values and the text of the protocol: a port name into host and
 * port, display cells into a quoted argument, and received bytes into replies. LcdprocReplyReader
 * gathers bytes in append(), and next() is called until it returns nothing, cutting off one line
 * at a time for parseLcdprocReply(). After an overlong line or a NUL byte the reader stays broken
 * until reset(). The other functions keep no state and do no network access.
 */
#include "display/LcdprocProtocol.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <QList>

#include <algorithm>

namespace {

const QString kScheme = QStringLiteral("lcdproc://");

bool isNumericHost(const QString& host, bool ipv6) {
    const QByteArray text = host.toLatin1();
    if (ipv6) {
        in6_addr address{};
        return ::inet_pton(AF_INET6, text.constData(), &address) == 1;
    }
    in_addr address{};
    return ::inet_pton(AF_INET, text.constData(), &address) == 1;
}

// A DNS name: dot-separated labels of letters, digits and inner hyphens.
bool isHostName(const QString& host) {
    if (host.isEmpty() || host.size() > 253) {
        return false;
    }
    // Empty labels are refused, so "a..b" and a trailing dot both fail.
    for (const QStringView label : QStringView(host).split(QLatin1Char('.'))) {
        if (label.isEmpty() || label.size() > 63 || label.front() == QLatin1Char('-') ||
            label.back() == QLatin1Char('-')) {
            return false;
        }
        for (const QChar c : label) {
            const char16_t u = c.unicode();
            const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                                 (u >= u'0' && u <= u'9') || u == u'-';
            if (!allowed) {
                return false;
            }
        }
    }
    return true;
}

// Matches whole words: "key" fits "key Up" but not "keyboard". The size test comes first and keeps
// the index in range.
bool startsWithWord(QByteArrayView line, QByteArrayView word) {
    return line.startsWith(word) && (line.size() == word.size() || line[word.size()] == ' ');
}

// The number after `key` among the space-separated words of line, or -1.
int valueAfter(const QList<QByteArray>& words, QByteArrayView key) {
    // A key that is the last word has no value and gives -1. The first match decides, even when
    // its value is no number.
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        if (words[i] == key) {
            bool ok = false;
            const int value = words[i + 1].toInt(&ok);
            return ok ? value : -1;
        }
    }
    return -1;
}

}  // namespace

bool isLcdprocPortName(const QString& portName) {
    return portName.startsWith(kScheme);
}

std::optional<LcdprocAddress> parseLcdprocPortName(const QString& portName) {
    if (!isLcdprocPortName(portName)) {
        return std::nullopt;
    }
    const QString rest = portName.mid(kScheme.size());
    QString host;
    QString portText;
    bool ipv6 = false;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0) {
            return std::nullopt;
        }
        // For "[x]:80", close is 2, host is "x", after is ":80" and the port text is "80".
        host = rest.mid(1, close - 1);
        const QString after = rest.mid(close + 1);
        // After the bracket comes nothing or a colon with at least one character.
        if (!after.isEmpty() && (after.size() < 2 || !after.startsWith(QLatin1Char(':')))) {
            return std::nullopt;
        }
        portText = after.mid(1);
        ipv6 = true;
    } else {
        // Split at the first colon, so an IPv6 address without brackets leaves colons in the port
        // text and fails the digit test.
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        host = colon < 0 ? rest : rest.left(colon);
        portText = colon < 0 ? QString() : rest.mid(colon + 1);
        if (colon >= 0 && portText.isEmpty()) {
            return std::nullopt;
        }
    }
    // Brackets admit only a numeric IPv6 address, never a name.
    if (!isNumericHost(host, ipv6) && (ipv6 || !isHostName(host))) {
        return std::nullopt;
    }
    std::uint16_t port = kLcdprocDefaultPort;
    if (!portText.isEmpty()) {
        // toUInt() alone would also take a sign or surrounding spaces, such as "+80".
        for (const QChar c : portText) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                return std::nullopt;
            }
        }
        bool ok = false;
        const uint value = portText.toUInt(&ok);
        // ok is false when the number overflows; 65535 is the last port accepted.
        if (!ok || value == 0 || value > 65535) {
            return std::nullopt;
        }
        port = static_cast<std::uint16_t>(value);
    }
    return LcdprocAddress{host, port};
}

QByteArray lcdprocQuoted(QByteArrayView cells) {
    QByteArray quoted;
    quoted.reserve(cells.size() + 2);
    quoted.append('"');
    for (const char cell : cells) {
        const auto byte = static_cast<unsigned char>(cell);
        // A bare quote would end the argument early, and a bare backslash would escape the
        // character after it.
        if (cell == '"' || cell == '\\') {
            quoted.append('\\').append(cell);
        } else if (byte < 0x20) {
            // A newline here would end the command and upset the device's count of expected
            // replies; a space also keeps the columns aligned.
            quoted.append(' ');
        } else {
            quoted.append(cell);
        }
    }
    quoted.append('"');
    return quoted;
}

QString lcdprocLogText(QByteArrayView bytes, qsizetype maxBytes) {
    QString text;
    const qsizetype count = std::min(bytes.size(), maxBytes);
    for (qsizetype i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // The backslash is escaped as well, so "\x0a" in the log always stands for the byte 0x0A.
        // maxBytes limits the bytes read, not the length of the text.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            text.append(QLatin1Char(static_cast<char>(byte)));
        } else {
            text.append(QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0')));
        }
    }
    if (bytes.size() > maxBytes) {
        text.append(QStringLiteral("..."));
    }
    return text;
}

LcdprocReply parseLcdprocReply(QByteArrayView line) {
    using Kind = LcdprocReply::Kind;
    // Accepts lines ending in CR LF as well as LF.
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    if (startsWithWord(line, "connect")) {
        const QList<QByteArray> words = line.toByteArray().split(' ');
        const int width = valueAfter(words, "wid");
        const int height = valueAfter(words, "hgt");
        // A missing or unreadable size arrives as -1 and is refused here, along with zero and
        // sizes above 1000.
        if (width <= 0 || height <= 0 || width > 1000 || height > 1000) {
            return {};
        }
        return {Kind::Connect, width, height};
    }
    if (line == "success") {
        return {Kind::Success};
    }
    if (line.startsWith("huh?")) {
        return {Kind::Huh};
    }
    if (startsWithWord(line, "listen")) {
        return {Kind::Listen};
    }
    if (startsWithWord(line, "ignore")) {
        return {Kind::Ignore};
    }
    if (startsWithWord(line, "key")) {
        return {Kind::Key};
    }
    if (startsWithWord(line, "menuevent")) {
        return {Kind::MenuEvent};
    }
    return {};
}

void LcdprocReplyReader::append(QByteArrayView bytes) {
    // Once broken, further input is discarded, so the buffer cannot grow.
    if (!m_broken) {
        m_buffer.append(bytes);
    }
}

std::optional<LcdprocReply> LcdprocReplyReader::next() {
    if (m_broken) {
        return std::nullopt;
    }
    const qsizetype end = m_buffer.indexOf('\n');
    // Without a newline the whole buffer counts as the line, so an overlong one is caught before
    // its end arrives.
    const qsizetype length = end < 0 ? m_buffer.size() : end;
    // One byte past the limit at most is viewed, which bounds the search for NUL. The view points
    // into m_buffer and must not be used after that changes.
    const QByteArrayView line = QByteArrayView(m_buffer).first(std::min(length, kMaxLine + 1));
    if (length > kMaxLine || line.contains('\0')) {
        m_broken = true;
        // Keeps the start of the refused line for the log.
        m_lastLine = m_buffer.left(kMaxLine);
        m_buffer.clear();
        return LcdprocReply{};
    }
    if (end < 0) {
        // An unfinished line stays in the buffer until append() brings the rest.
        return std::nullopt;
    }
    m_lastLine = m_buffer.left(end);
    m_buffer.remove(0, end + 1);
    return parseLcdprocReply(m_lastLine);
}

void LcdprocReplyReader::reset() {
    // Half a line from an old connection must not join the first line of a new one.
    m_buffer.clear();
    m_lastLine.clear();
    m_broken = false;
}
