#include "playback/IcyMetadata.h"

#include "playback/TitleEncoding.h"

#include <algorithm>

namespace {

constexpr qsizetype kBlockUnit = 16;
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
            m_metadataLeft = static_cast<unsigned char>(bytes.front()) * kBlockUnit;
            m_metadata.clear();
            bytes = bytes.sliced(1);
        }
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
            return part.size() >= kTitleOffset ? part.sliced(kTitleOffset).toByteArray()
                                               : QByteArray("");
        }
        start = end + 2;
    }
    return {};
}

QString icyTagText(const QByteArray& raw) {
    return isValidUtf8(raw) ? QString::fromUtf8(raw) : QString::fromLatin1(raw);
}
