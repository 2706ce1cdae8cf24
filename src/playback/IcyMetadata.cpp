/*
 * Splits titles out of a stream's bytes and turns a title's bytes into text. feed() is a state
 * machine that accepts chunks cut at any point: it counts m_audioLeft down, reads a length byte,
 * gathers the block in m_metadata and starts over. Those members carry a half-read block to the
 * next call, so one reader must get one stream's bytes in order. Finished blocks pass through
 * icyStreamTitle(); icyTagText() works apart from the reader, on bytes already extracted.
 */
#include "playback/IcyMetadata.h"

#include "playback/TitleEncoding.h"

#include <algorithm>

namespace {

constexpr qsizetype kBlockUnit = 16;
// Counts the 12 characters of the key plus the quote, so one less is the length of the key alone.
constexpr qsizetype kTitleOffset = 13;  // "StreamTitle='"

}  // namespace

QList<QByteArray> IcyMetadataReader::feed(QByteArrayView bytes) {
    QList<QByteArray> titles;
    if (m_interval <= 0) {
        return titles;
    }
    while (!bytes.isEmpty()) {
        if (m_audioLeft > 0) {
            const qsizetype audio = std::min(m_audioLeft, bytes.size());
            m_audioLeft -= audio;
            bytes = bytes.sliced(audio);
            continue;
        }
        if (m_metadataLeft < 0) {
            // The cast keeps a length byte of 0x80 or more from turning negative where char is
            // signed. A byte of 2 announces 32 bytes of text.
            m_metadataLeft = static_cast<unsigned char>(bytes.front()) * kBlockUnit;
            m_metadata.clear();
            bytes = bytes.sliced(1);
        }
        // A length byte of 0 takes nothing here and ends the block in the same pass, with no
        // title. If the chunk ends after a nonzero length byte, the block stays open for the next
        // call.
        const qsizetype take = std::min(m_metadataLeft, bytes.size());
        m_metadata += bytes.first(take);
        m_metadataLeft -= take;
        bytes = bytes.sliced(take);
        if (m_metadataLeft == 0) {
            if (QByteArray title = icyStreamTitle(m_metadata); !title.isEmpty()) {
                titles.append(std::move(title));
            }
            m_metadataLeft = -1;
            m_audioLeft = m_interval;
        }
    }
    return titles;
}

QByteArray icyStreamTitle(QByteArrayView metadata) {
    const qsizetype nul = metadata.indexOf('\0');
    const QByteArray text = metadata.first(nul < 0 ? metadata.size() : nul).toByteArray();
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf("';", start);
        if (end < 0) {
            end = text.size();
        }
        const QByteArrayView part = QByteArrayView(text).sliced(start, end - start);
        if (part.size() >= kTitleOffset - 1 &&
            part.first(kTitleOffset - 1).compare("StreamTitle=", Qt::CaseInsensitive) == 0) {
            // The character after the key is skipped whatever it is. A bare key of 12 characters
            // gives an empty but non-null array, which tells it apart from a block without the
            // key.
            return part.size() >= kTitleOffset ? part.sliced(kTitleOffset).toByteArray()
                                               : QByteArray("");
        }
        start = end + 2;
    }
    return {};
}

std::optional<QString> icyTagText(const QByteArray& raw) {
    // Windows-1252's characters for 0x80-0x9F; 0 where it defines none.
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    QString text;
    if (isValidUtf8(raw)) {
        text = QString::fromUtf8(raw);
    } else {
        text.reserve(raw.size());
        for (const char byte : raw) {
            const auto code = static_cast<unsigned char>(byte);
            // Outside this range Windows-1252 bytes equal their Unicode code points. Inside it the
            // table decides: 0x93 reads entry 19, 0x201C.
            if (code >= 0x80 && code < 0xA0) {
                if (kHigh[code - 0x80] == 0) {
                    return std::nullopt;
                }
                text.append(QChar(kHigh[code - 0x80]));
            } else {
                text.append(QChar(char16_t(code)));
            }
        }
    }
    qsizetype end = text.size();
    while (end > 0 &&
           (text.at(end - 1) == u' ' || (text.at(end - 1) >= u'\t' && text.at(end - 1) <= u'\r'))) {
        --end;
    }
    if (end == 0) {
        return std::nullopt;
    }
    text.truncate(end);
    return text;
}
