#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

// What a downloaded address turns out to be. The answer comes from what the
// server sent (its content type, whether it sent icy- headers, the first
// bytes of the body); the address's file name counts only where nothing else
// tells (an .m3u8 list without any header).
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

// True when the answer is audio, so the download can stop: icy- headers, the
// header of an ASF file whatever the type, an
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

// The whole decision, in this order: stream; HLS (M3U text with #EXT-X-
// tags); M3U (by type, the HLS types included, or by text: #EXTM3U, also
// after comment lines, #EXTINF, or an address as the first line that is no
// comment, whatever the type); XSPF; ASX (the reference form too); M3U for
// other text at an .m3u8 address (the address the answer came from); else PLS.
AddressKind classifyAddress(QByteArrayView contentType, bool icyHeaders, QByteArrayView body,
                            QStringView address = {});
