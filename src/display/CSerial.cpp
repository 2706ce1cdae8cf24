#include "display/CSerial.h"

#include "common/CrtInt.h"
#include "display/SerialDevice.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace {

constexpr std::chrono::milliseconds kByteWait{1000};
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kSpace = 0x20;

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
        m_device.close();
        m_bOpened = false;
        m_stalled = false;
    }
    return true;
}

bool CSerial::WriteCommByte(unsigned char b) {
    if (!m_bOpened) {
        return true;
    }
    if (m_stalled) {
        if (m_device.pendingOutput() > 0) {
            return true;
        }
        m_stalled = false;
    }
    if (m_device.writeByte(b, kByteWait) == SerialDevice::WriteResult::TimedOut) {
        m_stalled = true;
    }
    return true;
}

std::ptrdiff_t CSerial::appendCharacters(QStringView text, std::uint8_t* out, std::ptrdiff_t at) {
    const qsizetype count = std::min<qsizetype>(text.size(), kMaxCharacters);
    for (qsizetype i = 0; i < count; ++i) {
        out[at++] = static_cast<std::uint8_t>(text[i].unicode() & 0xFF);
    }
    return at;
}

// The scroller writes a line in every tick: one write for the line costs far
// less than one per byte. Bytes the port does not take at once go the slow
// way, with its waits and its stall rule.
void CSerial::writeBytes(const std::uint8_t* bytes, std::ptrdiff_t count) {
    std::ptrdiff_t taken = 0;
    if (!m_stalled) {
        taken = std::clamp<std::ptrdiff_t>(m_device.writeAvailable(bytes, count), 0, count);
    }
    for (std::ptrdiff_t i = taken; i < count; ++i) {
        WriteCommByte(bytes[i]);
    }
}

bool CSerial::sendText(QStringView _text) {
    if (!m_bOpened) {
        return false;
    }
    std::uint8_t line[kMaxCharacters];
    writeBytes(line, appendCharacters(_text, line, 0));
    return true;
}

bool CSerial::sendLine(QStringView _text) {
    if (!m_bOpened) {
        return false;
    }
    std::uint8_t line[1 + kMaxCharacters];
    line[0] = kCr;
    writeBytes(line, appendCharacters(_text, line, 1));
    return true;
}

bool CSerial::sendTextCentered(const QString& _text) {
    if (!m_bOpened) {
        return false;
    }
    std::uint8_t line[1 + kLineColumns / 2 + kMaxCharacters];
    std::ptrdiff_t length = 0;
    line[length++] = kCr;
    if (_text.size() < kMaxCharacters) {
        const qsizetype spaces = (kLineColumns - _text.size()) / 2;
        for (qsizetype i = 0; i < spaces; ++i) {
            line[length++] = kSpace;
        }
    }
    writeBytes(line, appendCharacters(_text, line, length));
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

void CSerial::sendClosingLineFeeds() {
    for (int i = 0; i < 4; ++i) {
        WriteCommByte(kLf);
    }
}
