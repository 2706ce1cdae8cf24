/*
 * Finds Ogg pages in a byte stream, names the codec of a first page and measures playing time.
 * OggPages::push() buffers bytes until a page is whole and its checksum agrees. OggTime::push()
 * sends its bytes through its own cutter and tracks the granule positions of the pages that come
 * out, which seconds() divides by the rate. The codec signatures serve both the rate and the file
 * extension.
 */
#include "playback/OggPages.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr qsizetype kHeaderSize = 27;
constexpr qsizetype kChecksumAt = 22;
constexpr char kBeginsStream = 0x02;
constexpr QByteArrayView kCapture("OggS");

// Entry i is what eight single-bit CRC steps make of i in the register's top byte, so
// checksumMatches() can advance a whole byte per lookup. It is worked out at compile time.
constexpr std::array<std::uint32_t, 256> makeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            r = (r & 0x80000000U) != 0 ? (r << 1) ^ 0x04c11db7U : r << 1;
        }
        table[i] = r;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = makeTable();

std::uint32_t byteAt(QByteArrayView bytes, qsizetype i) {
    // Going through an unsigned byte stops values above 0x7f from sign-extending and spoiling the
    // shifts of the callers.
    return static_cast<std::uint8_t>(bytes[i]);
}

quint32 littleEndian32(QByteArrayView bytes, qsizetype at) {
    return byteAt(bytes, at) | byteAt(bytes, at + 1) << 8 | byteAt(bytes, at + 2) << 16 |
           byteAt(bytes, at + 3) << 24;
}

// The page's CRC-32 (polynomial 0x04c11db7, not reflected), computed with its
// own checksum field taken as zero.
bool checksumMatches(QByteArrayView page) {
    std::uint32_t crc = 0;
    for (qsizetype i = 0; i < page.size(); ++i) {
        const std::uint32_t byte = i >= kChecksumAt && i < kChecksumAt + 4 ? 0 : byteAt(page, i);
        crc = (crc << 8) ^ kTable[((crc >> 24) ^ byte) & 0xff];
    }
    return crc == littleEndian32(page, kChecksumAt);
}

qint64 granulePosition(QByteArrayView page) {
    quint64 value = 0;
    // The field is little-endian in bytes 6 to 13, so reading starts at its highest byte. Eight
    // bytes of 0xff become -1.
    for (qsizetype i = 13; i >= 6; --i) {
        value = value << 8 | byteAt(page, i);
    }
    return static_cast<qint64>(value);
}

// The first page of a logical stream holds its codec's identification header.
QByteArrayView firstPacket(QByteArrayView page) {
    if (page.size() < kHeaderSize) {
        return {};
    }
    // The header's last byte counts the entries of the segment table that follows, so the body
    // begins after both: with one segment, at byte 28.
    const qsizetype body = kHeaderSize + byteAt(page, kHeaderSize - 1);
    return body <= page.size() ? page.sliced(body) : QByteArrayView();
}

constexpr QByteArrayView kVorbis("\x01vorbis");
constexpr QByteArrayView kOpus("OpusHead");
// The literal is split because F is a hex digit and would otherwise be read as part of the \x7f
// escape.
constexpr QByteArrayView kFlac(
    "\x7f"
    "FLAC");
constexpr QByteArrayView kSpeex("Speex   ");

qint64 sampleRate(QByteArrayView page) {
    const QByteArrayView packet = firstPacket(page);
    // The size tests here and below cover the last byte read; this rate sits in bytes 12 to 15,
    // hence 16.
    if (packet.startsWith(kVorbis) && packet.size() >= 16) {
        return littleEndian32(packet, 12);
    }
    if (packet.startsWith(kOpus)) {
        return 48000;  // Opus counts its granules at 48 kHz whatever it was made from
    }
    if (packet.startsWith(kFlac) && packet.size() >= 30) {
        // The rate is 20 bits wide: two whole bytes and the upper half of a third. Bytes 0x0A,
        // 0xC4, 0x42 give 0x0AC44, which is 44100.
        return byteAt(packet, 27) << 12 | byteAt(packet, 28) << 4 | byteAt(packet, 29) >> 4;
    }
    if (packet.startsWith(kSpeex) && packet.size() >= 40) {
        return littleEndian32(packet, 36);
    }
    return 0;
}

}  // namespace

std::vector<OggPages::Page> OggPages::push(QByteArrayView bytes) {
    m_pending.append(bytes);
    std::vector<Page> pages;
    qsizetype at = 0;
    while (true) {
        const qsizetype start = QByteArrayView(m_pending).indexOf(kCapture, at);
        if (start < 0) {
            // Keep what could still be the beginning of a capture pattern.
            at = std::max(at, m_pending.size() - (kCapture.size() - 1));
            break;
        }
        at = start;
        const QByteArrayView rest = QByteArrayView(m_pending).sliced(start);
        // Leaving the loop here or at the next two size checks keeps everything from this capture
        // pattern on, so the page is tried again once more bytes arrive.
        if (rest.size() < kHeaderSize) {
            break;
        }
        const qsizetype segments = byteAt(rest, kHeaderSize - 1);
        if (rest.size() < kHeaderSize + segments) {
            break;
        }
        qsizetype size = kHeaderSize + segments;
        // Each table entry is the length of one segment. Two segments of 255 and 10 bytes make a
        // page of 27 + 2 + 265 = 294 bytes.
        for (qsizetype i = 0; i < segments; ++i) {
            size += byteAt(rest, kHeaderSize + i);
        }
        if (rest.size() < size) {
            break;
        }
        const QByteArrayView page = rest.first(size);
        // The search resumes just one byte further, since the size of a false or damaged page
        // means nothing and a good page may begin inside it.
        if (rest[4] != 0 || !checksumMatches(page)) {
            at = start + 1;
            continue;
        }
        pages.push_back({page.toByteArray(), (rest[5] & kBeginsStream) != 0});
        at = start + size;
    }
    // Done once, after the loop, because the views above point into m_pending. The pages returned
    // hold their own copies.
    m_pending.remove(0, at);
    return pages;
}

// The result points to a string literal, so the caller must not free it.
const char* oggExtension(QByteArrayView firstPage) {
    const QByteArrayView packet = firstPacket(firstPage);
    if (packet.startsWith(kVorbis)) {
        return "ogg";
    }
    if (packet.startsWith(kOpus)) {
        return "opus";
    }
    if (packet.startsWith(kFlac)) {
        return "oga";
    }
    if (packet.startsWith(kSpeex)) {
        return "spx";
    }
    return nullptr;
}

void OggTime::push(QByteArrayView bytes) {
    for (const OggPages::Page& page : m_pages.push(bytes)) {
        // Once m_first is set, a later beginning page changes neither the rate nor the start.
        if (page.beginsStream && m_first < 0) {
            m_rate = sampleRate(page.bytes);
            m_first = 0;
        }
        // -1: no packet ends on this page.
        const qint64 granule = granulePosition(page.bytes);
        if (granule >= 0) {
            if (m_first < 0) {
                m_first = granule;
            }
            m_last = std::max(m_last, granule);
        }
    }
}

double OggTime::seconds() const {
    // An unknown rate gives 0 instead of a division by zero. From 0 to 96000 at a rate of 48000 is
    // 2 seconds.
    return m_rate > 0 && m_last > m_first ? static_cast<double>(m_last - m_first) / m_rate : 0;
}
