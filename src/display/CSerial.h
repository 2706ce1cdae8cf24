#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>

class SerialDevice;

// The write-only link to the 20-column character display. It opens the port
// from five setting strings and writes single bytes and text lines, each text
// mapped to the display's cells first (DisplayCharset.h), so that lengths,
// centring and the 19-character cut count cells. Every call returns within
// one byte wait; once a byte has timed out the link holds what follows without
// waiting, so a stalled display cannot freeze the caller, and hands the held
// bytes on first, in order, once the port has drained (pump(), or the next
// write). Nothing held is dropped except a scroller line (sendLine()) that a
// newer one replaces before it went out: line breaks, stop blocks and the
// closing line feeds always arrive. A display that takes nothing while
// kHeldBound bytes pile up has gone; what comes after that is dropped. Used
// from the user-interface thread.
class CSerial {
public:
    explicit CSerial(SerialDevice& device);
    ~CSerial();
    CSerial(const CSerial&) = delete;
    CSerial& operator=(const CSerial&) = delete;

    // True when the link is open afterwards; an open link keeps its settings.
    bool Open(const QString& portNameString, const QString& baudRateString,
              const QString& dataBitsString, const QString& stopBitsString,
              const QString& parityString);
    bool Close();
    // True in every case, also on a closed link, which writes nothing.
    bool WriteCommByte(unsigned char b);
    // At most 19 characters, no CR or LF; false on a closed link.
    bool sendText(QStringView _text);
    // A carriage return, then the text as sendText() writes it: the scroller's
    // line, which a newer one replaces while it is held.
    bool sendLine(QStringView _text);
    // CR, then the text centred in 20 columns without reaching the 20th.
    bool sendTextCentered(const QString& _text);
    bool isOpen() const { return m_bOpened; }
    // Hands held bytes to the port once it has drained; called every tick.
    void pump();
    // Bytes waiting for a stalled port.
    qsizetype heldBytes() const { return m_held.size(); }

    // The display's line protocol, shared by everything that draws on it.
    // CR LF: the next line.
    void sendNewLine();
    // A line break, the text centred on its own line, and another line break:
    // what the display shows when playing stops.
    void sendStopBlock(const QString& text);
    // Four line feeds, which scroll the last picture away before the link closes.
    void sendClosingLineFeeds();

    static constexpr int kLineColumns = 20;
    // The most characters one call writes; also the scrolling window's width.
    static constexpr int kMaxCharacters = 19;
    static constexpr qsizetype kHeldBound = 4096;

private:
    // The bytes the port takes at once in one write, the rest one by one.
    void writeBytes(const std::uint8_t* bytes, std::ptrdiff_t count, bool replaceable = false,
                    bool bulk = true);
    void hold(const std::uint8_t* bytes, std::ptrdiff_t count, bool replaceable);
    bool holding() const { return m_stalled || !m_held.isEmpty(); }
    // Appends the characters that fit to out, from at, and returns the new end.
    static std::ptrdiff_t appendCharacters(QByteArrayView cells, std::uint8_t* out,
                                           std::ptrdiff_t at);

    SerialDevice& m_device;
    bool m_bOpened = false;
    bool m_stalled = false;
    QByteArray m_held;
    qsizetype m_heldLineAt = -1;  // where a replaceable line ends m_held, else -1
};
