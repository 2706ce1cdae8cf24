/*
 * Text and control bytes for the character display go out through a serial device, with a queue
 * for the times when the port stalls. The send methods build a short byte line and pass it to
 * writeBytes(), which first lets pump() move older bytes on, then writes directly or, while
 * anything is held, appends to the queue. A timeout starts the holding and an emptied queue ends
 * it, which keeps the bytes in order. Open() must succeed before anything is written, and Close()
 * makes a last attempt at what is held.
 */
#include "display/CSerial.h"

#include "common/CrtInt.h"
#include "display/DisplayCharset.h"
#include "display/SerialDevice.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

namespace {

constexpr std::chrono::milliseconds kByteWait{1000};
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kSpace = 0x20;

// Only the first letter counts and its case matters: "even" and "e" give Even, while "Even" or an
// empty text gives Keep.
LineSettings::Parity parityFrom(const QString& text) {
    if (text.startsWith(QLatin1Char('n'))) {
        return LineSettings::Parity::None;
    }
    if (text.startsWith(QLatin1Char('o'))) {
        return LineSettings::Parity::Odd;
    }
    if (text.startsWith(QLatin1Char('e'))) {
        return LineSettings::Parity::Even;
    }
    return LineSettings::Parity::Keep;
}

// The whole text must match, so "1.0" gives Keep.
LineSettings::StopBits stopBitsFrom(const QString& text) {
    if (text == QLatin1String("1")) {
        return LineSettings::StopBits::One;
    }
    if (text == QLatin1String("1.5")) {
        return LineSettings::StopBits::OneAndHalf;
    }
    if (text == QLatin1String("2")) {
        return LineSettings::StopBits::Two;
    }
    return LineSettings::StopBits::Keep;
}

}  // namespace

CSerial::CSerial(SerialDevice& device) : m_device(device) {}

CSerial::~CSerial() {
    // Closing may still write held bytes, so the device must outlive this object.
    Close();
}

bool CSerial::Open(const QString& portNameString, const QString& baudRateString,
                   const QString& dataBitsString, const QString& stopBitsString,
                   const QString& parityString) {
    if (m_bOpened) {
        return true;
    }
    LineSettings settings;
    settings.baudRate = wtoi(baudRateString);
    settings.dataBits = static_cast<std::uint8_t>(wtoi(dataBitsString));
    settings.parity = parityFrom(parityString);
    settings.stopBits = stopBitsFrom(stopBitsString);
    if (!m_device.open(portNameString, settings)) {
        return false;
    }
    m_bOpened = true;
    m_stalled = false;
    return true;
}

bool CSerial::Close() {
    if (m_bOpened) {
        // The held bytes end with the closing line feeds; one wait at most.
        for (const char byte : std::as_const(m_held)) {
            // Any result but Written ends the attempt, and the bytes left over are discarded
            // below, so that a later Open() starts with an empty queue.
            if (m_device.writeByte(static_cast<std::uint8_t>(byte), kByteWait) !=
                SerialDevice::WriteResult::Written) {
                break;
            }
        }
        m_device.close();
        m_bOpened = false;
        m_stalled = false;
        m_held.clear();
        m_heldLineAt = -1;
    }
    return true;
}

// A single byte is never replaceable. Held behind a scroller line, it therefore fixes that line in
// place.
bool CSerial::WriteCommByte(unsigned char b) {
    writeBytes(&b, 1, false, false);
    return true;
}

void CSerial::pump() {
    if (!m_bOpened || !holding() || m_device.pendingOutput() > 0) {
        return;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(m_held.constData());
    // The clamp turns a negative result into "nothing taken" and keeps the count within the queue.
    std::ptrdiff_t sent =
        std::clamp<std::ptrdiff_t>(m_device.writeAvailable(bytes, m_held.size()), 0, m_held.size());
    // A zero wait keeps pump() from blocking; the first byte not written ends the round.
    while (sent < m_held.size() && m_device.writeByte(bytes[sent], std::chrono::milliseconds(0)) ==
                                       SerialDevice::WriteResult::Written) {
        ++sent;
    }
    // With a replaceable line at offset 2, sending 2 bytes moves it to offset 0, still
    // replaceable; sending 3 has begun the line, so its mark becomes -1.
    m_held.remove(0, sent);
    // A line that has begun to go out must be finished as it is.
    m_heldLineAt = m_heldLineAt >= sent ? m_heldLineAt - sent : -1;
    if (m_held.isEmpty()) {
        m_stalled = false;
    }
}

// A replaceable line is always the tail of the queue, so cutting at its start removes nothing
// else. With 2 bytes held, a 20-byte line makes 22 and a newer 20-byte line still makes 22; a line
// feed then makes 23 and clears the mark, and the next line starts at 23.
void CSerial::hold(const std::uint8_t* bytes, std::ptrdiff_t count, bool replaceable) {
    const qsizetype lineAt = replaceable && m_heldLineAt >= 0 ? m_heldLineAt : m_held.size();
    // Tested before the cut, so a piece that does not fit is dropped whole and the older line
    // stays.
    if (lineAt + count > kHeldBound) {
        return;
    }
    m_held.truncate(lineAt);
    m_held.append(reinterpret_cast<const char*>(bytes), count);
    m_heldLineAt = replaceable ? lineAt : -1;
}

// The caller's buffer needs room for kMaxCharacters bytes from at onwards.
std::ptrdiff_t CSerial::appendCharacters(QByteArrayView cells, std::uint8_t* out,
                                         std::ptrdiff_t at) {
    const qsizetype count = std::min<qsizetype>(cells.size(), kMaxCharacters);
    for (qsizetype i = 0; i < count; ++i) {
        out[at++] = static_cast<std::uint8_t>(cells[i]);
    }
    return at;
}

// One write for a line costs far less than one per byte. Bytes the port does
// not take at once go the slow way; the first that times out starts holding.
void CSerial::writeBytes(const std::uint8_t* bytes, std::ptrdiff_t count, bool replaceable,
                         bool bulk) {
    if (!m_bOpened) {
        return;
    }
    // Older bytes get their chance first; if some remain, the new ones must queue behind them.
    pump();
    if (holding()) {
        hold(bytes, count, replaceable);
        return;
    }
    std::ptrdiff_t taken = 0;
    if (bulk) {
        taken = std::clamp<std::ptrdiff_t>(m_device.writeAvailable(bytes, count), 0, count);
    }
    for (std::ptrdiff_t i = taken; i < count; ++i) {
        if (m_device.writeByte(bytes[i], kByteWait) == SerialDevice::WriteResult::TimedOut) {
            m_stalled = true;
            // The byte that timed out is held too. Once part of a line is out, the rest may not be
            // replaced: if 5 of 20 bytes were taken, the other 15 are held as fixed.
            hold(bytes + i, count - i, replaceable && i == 0);
            return;
        }
    }
}

bool CSerial::sendText(QStringView _text) {
    if (!m_bOpened) {
        return false;
    }
    std::uint8_t line[kMaxCharacters];
    writeBytes(line, appendCharacters(displayCells(_text), line, 0));
    return true;
}

bool CSerial::sendLine(QStringView _text) {
    if (!m_bOpened) {
        return false;
    }
    std::uint8_t line[1 + kMaxCharacters];
    line[0] = kCr;
    // The carriage return belongs to the replaceable piece, so a newer line brings its own return
    // to the first column.
    writeBytes(line, appendCharacters(displayCells(_text), line, 1), true);
    return true;
}

bool CSerial::sendTextCentered(const QString& _text) {
    if (!m_bOpened) {
        return false;
    }
    const QByteArray cells = displayCells(_text);
    // Room for the return, at most 10 spaces (for an empty text) and 19 characters.
    std::uint8_t line[1 + kLineColumns / 2 + kMaxCharacters];
    std::ptrdiff_t length = 0;
    line[length++] = kCr;
    if (cells.size() < kMaxCharacters) {
        // Rounding down keeps the text off the last column: 7 cells get 6 spaces and end in column
        // 13, 18 cells get 1 and end in column 19. Texts of 19 cells or more get none and are cut.
        const qsizetype spaces = (kLineColumns - cells.size()) / 2;
        for (qsizetype i = 0; i < spaces; ++i) {
            line[length++] = kSpace;
        }
    }
    writeBytes(line, appendCharacters(cells, line, length));
    return true;
}

void CSerial::sendNewLine() {
    WriteCommByte(kCr);
    WriteCommByte(kLf);
}

void CSerial::sendStopBlock(const QString& text) {
    sendNewLine();
    sendTextCentered(text);
    sendNewLine();
}

// To be called before Close(), as a closed link writes nothing. On a stalled port these bytes are
// queued, and Close() tries them last.
void CSerial::sendClosingLineFeeds() {
    for (int i = 0; i < 4; ++i) {
        WriteCommByte(kLf);
    }
}
