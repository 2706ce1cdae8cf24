#pragma once

#include <QByteArray>
#include <QByteArrayView>

// What a downloaded address turns out to be. The answer comes from what the
// server sent (its content type, whether it sent icy- headers, the first
// bytes of the body), never from the address's file name.
enum class AddressKind {
    Stream,  // the address is itself the only server
    Hls,     // an HTTP live stream: the address is the server, the player reads the playlist
    M3u,
    Xspf,
    Asx,
    Pls,  // anything else
};

// The content type without parameters, trimmed, in lower case.
QByteArray mediaType(QByteArrayView contentType);

// True when the answer is audio, so the download can stop: an audio content
// type that is not a playlist type, icy- headers, or, when the type says
// nothing useful, a body that begins as audio (an ID3 tag, an MPEG or ADTS
// frame sync, OggS). Works on the first bytes only; fewer than four bytes may
// not be enough to tell audio.
bool isStreamResponse(QByteArrayView contentType, bool icyHeaders, QByteArrayView firstBytes);

// The whole decision, in this order: stream, HLS, M3U, XSPF, ASX, else PLS.
AddressKind classifyAddress(QByteArrayView contentType, bool icyHeaders, QByteArrayView body);
