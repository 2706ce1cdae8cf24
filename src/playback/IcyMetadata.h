#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// The ICY metadata of a stream, read from the bytes as the server sends them:
// after every `interval` bytes of audio, a length byte n and n × 16 bytes of
// text such as "StreamTitle='Artist - Title';", padded with NULs. The reader
// sees the titles' own bytes, before anything has guessed their encoding.
class IcyMetadataReader {
public:
    explicit IcyMetadataReader(int interval) : m_interval(interval), m_audioLeft(interval) {}

    // The StreamTitle of each metadata block that ends within bytes, in
    // order; blocks without a title, or with an empty one, give nothing.
    QList<QByteArray> feed(QByteArrayView bytes);

private:
    int m_interval;
    qsizetype m_audioLeft;
    qsizetype m_metadataLeft = -1;  // -1: the length byte comes next
    QByteArray m_metadata;
};

// The title of one metadata block, taken as GStreamer's demuxer takes it:
// the text up to the first NUL, split at "';", the part that begins with
// "StreamTitle=" (in any letter case) after its opening quote. Null when
// there is none.
QByteArray icyStreamTitle(QByteArrayView metadata);

// The tag text GStreamer's demuxer makes of a title's bytes in a UTF-8
// locale with no encoding set for it: valid UTF-8 as it is, anything else as
// Windows-1252, trailing blanks cut. None when it makes no tag of them at
// all: bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D, common in Windows-1250 and Shift-JIS titles), or nothing but blanks.
std::optional<QString> icyTagText(const QByteArray& raw);
