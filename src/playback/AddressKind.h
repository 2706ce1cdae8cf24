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

// True when the answer is audio, so the download can stop: icy- headers, an
// audio content type that is not a playlist type unless the body begins as
// a playlist's text (some servers send playlists as audio/mpeg), or, when the
// type says nothing useful (text/html, application/octet-stream), a body
// that begins as audio (an ID3 tag, an MPEG or ADTS frame sync, OggS) or
// that GStreamer's type finders take for audio within its first 8 KB. Works
// on the first bytes only; with an audio type and fewer than 12 bytes that
// are not audio, it waits for more.
bool isStreamResponse(QByteArrayView contentType, bool icyHeaders, QByteArrayView firstBytes);

// A web page rather than a stream or a playlist: an HTML document, or an HTML
// type over a body that is no playlist.
bool isWebPage(QByteArrayView contentType, QByteArrayView body);

// The whole decision, in this order: stream, HLS, M3U, XSPF, ASX, else PLS.
AddressKind classifyAddress(QByteArrayView contentType, bool icyHeaders, QByteArrayView body);
