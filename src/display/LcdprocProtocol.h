#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

// The pieces of the LCDproc server's text protocol that the display output
// needs, free of sockets: the port name that selects it, the quoting of the
// picture's bytes, and a bounded reader of the server's replies.

// "lcdproc://HOST[:PORT]": HOST is a numeric IPv4 address, an IPv6 address in
// brackets or a host name, which is resolved only when the link opens; PORT
// defaults to 13666.
struct LcdprocAddress {
    QString host;  // as written, without the brackets
    std::uint16_t port = 0;

    friend bool operator==(const LcdprocAddress&, const LcdprocAddress&) = default;
};

inline constexpr std::uint16_t kLcdprocDefaultPort = 13666;

// Whether a stored port name means the LCDproc server rather than a serial port.
bool isLcdprocPortName(const QString& portName);
// Nothing when the name is not a well-formed LCDproc name.
std::optional<LcdprocAddress> parseLcdprocPortName(const QString& portName);

// Display cells as one quoted protocol argument: quotes and backslashes are
// escaped and bytes below 0x20 become spaces, so no text can end the string
// or the command line early.
QByteArray lcdprocQuoted(QByteArrayView cells);

// Bytes from the server as they may be written to a log: printable ASCII as
// it is, everything else as \xNN, at most maxBytes of the input.
QString lcdprocLogText(QByteArrayView bytes, qsizetype maxBytes = 80);

struct LcdprocReply {
    enum class Kind {
        Connect,    // the answer to hello, with the panel's size
        Success,    // a command was carried out
        Listen,     // our screen is shown
        Ignore,     // our screen is hidden
        Key,        // a key was pressed
        MenuEvent,  // a menu item was used
        Huh,        // a command was refused
        Unreadable  // anything else, or a line beyond the bound
    };
    Kind kind = Kind::Unreadable;
    int width = 0;  // Connect only
    int height = 0;

    friend bool operator==(const LcdprocReply&, const LcdprocReply&) = default;
};

// One reply line, without its line feed.
LcdprocReply parseLcdprocReply(QByteArrayView line);

// Splits the server's byte stream into replies. A line longer than kMaxLine
// bytes, or one with a NUL byte, reads as Unreadable, and the reader then
// takes nothing more until reset; so with next() called after every append,
// it never holds more than one append and kMaxLine bytes. Plain value, one
// thread.
class LcdprocReplyReader {
public:
    static constexpr qsizetype kMaxLine = 512;

    void append(QByteArrayView bytes);
    // The next complete reply, if any.
    std::optional<LcdprocReply> next();
    // The last line read, for a log; escape before showing it.
    const QByteArray& lastLine() const { return m_lastLine; }
    void reset();

private:
    QByteArray m_buffer;
    QByteArray m_lastLine;
    bool m_broken = false;
};
