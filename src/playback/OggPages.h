#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

// Cuts a byte stream into whole Ogg pages as the bytes arrive. Bytes that
// are not part of a page with a good checksum are dropped, so the cutter
// finds its way back after a damaged page or a stream joined midway.
class OggPages {
public:
    struct Page {
        QByteArray bytes;
        bool beginsStream = false;  // the first page of a logical stream
    };

    std::vector<Page> push(QByteArrayView bytes);

private:
    QByteArray m_pending;
};

// The file extension for a logical stream whose first page is firstPage, by
// the codec it names: "ogg" for Vorbis, "opus", "oga" for FLAC, "spx" for
// Speex; null for a codec not known here (or a page that is not a first one).
const char* oggExtension(QByteArrayView firstPage);

// The length a piece of one logical Ogg stream tells by its pages: from its
// start (or its first timed page, when it begins midway) to its last timed
// page, in the sample rate its first page names. Vorbis, Opus, FLAC and Speex
// name one; other codecs give 0.
class OggTime {
public:
    void push(QByteArrayView bytes);
    double seconds() const;

private:
    OggPages m_pages;
    qint64 m_rate = 0;
    qint64 m_first = -1;
    qint64 m_last = -1;
};
