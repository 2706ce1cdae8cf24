#include "playback/AddressKind.h"

#include <gst/base/gsttypefindhelper.h>
#include <gst/gst.h>

#include <QList>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace {

using namespace std::string_view_literals;

constexpr std::array kHlsTypes{"application/vnd.apple.mpegurl"sv,
                               "application/vnd.apple.mpegurl.audio"sv};
constexpr std::array kM3uTypes{"audio/x-mpegurl"sv, "audio/mpegurl"sv, "application/x-mpegurl"sv};
constexpr std::array kXspfTypes{"application/xspf+xml"sv};
constexpr std::array kAsxTypes{"video/x-ms-asf"sv, "video/x-ms-asx"sv, "audio/x-ms-asx"sv,
                               "audio/x-ms-wax"sv, "video/x-ms-wvx"sv};
constexpr std::array kPlsTypes{"audio/x-scpls"sv, "audio/scpls"sv, "application/pls+xml"sv};
// Ogg goes by application/ names, which the "audio/" prefix test in isAudioType would miss.
constexpr std::array kOtherAudioTypes{"application/ogg"sv, "application/x-ogg"sv};

template <std::size_t N>
bool isOneOf(const QByteArray& type, const std::array<std::string_view, N>& types) {
    // The view shares the array's bytes, so nothing is copied; the match is exact and
    // case-sensitive.
    const std::string_view value(type.constData(), static_cast<std::size_t>(type.size()));
    return std::find(types.begin(), types.end(), value) != types.end();
}

bool isPlaylistType(const QByteArray& type) {
    return isOneOf(type, kHlsTypes) || isOneOf(type, kM3uTypes) || isOneOf(type, kXspfTypes) ||
           isOneOf(type, kAsxTypes) || isOneOf(type, kPlsTypes);
}

// Playlist types under audio/ must be taken out: "audio/mpeg" passes, "audio/x-mpegurl" does not.
bool isAudioType(const QByteArray& type) {
    return (type.startsWith("audio/") && !isPlaylistType(type)) || isOneOf(type, kOtherAudioTypes);
}

// Plain char may be signed, and 0xFF would then read as -1 and never equal 0xFF; hence the
// unsigned value.
unsigned byteAt(QByteArrayView bytes, qsizetype i) {
    return static_cast<unsigned char>(bytes.at(i));
}

// Eleven set sync bits, then no reserved version, layer, bitrate or sample rate. FF FB 90 gives
// version 3, layer 1, bitrate 9 and sample rate 0, so it passes. Layer 0 is what ADTS carries, so
// FF F1 fails here and is left to isAdtsFrame.
bool isMpegFrame(QByteArrayView b) {
    if (b.size() < 3 || byteAt(b, 0) != 0xFF || (byteAt(b, 1) & 0xE0) != 0xE0) {
        return false;
    }
    const unsigned version = (byteAt(b, 1) >> 3) & 3;
    const unsigned layer = (byteAt(b, 1) >> 1) & 3;
    const unsigned bitrate = byteAt(b, 2) >> 4;
    const unsigned sampleRate = (byteAt(b, 2) >> 2) & 3;
    return version != 1 && layer != 0 && bitrate != 15 && sampleRate != 3;
}

// The mask 0xF6 ignores the version and checksum bits, so F0, F1, F8 and F9 all pass as second
// byte, and it demands layer 0. Rate indexes from 13 up name no table rate; FF F1 50 has index 4
// and passes.
bool isAdtsFrame(QByteArrayView b) {
    return b.size() >= 3 && byteAt(b, 0) == 0xFF && (byteAt(b, 1) & 0xF6) == 0xF0 &&
           ((byteAt(b, 2) >> 2) & 0xF) < 13;
}

bool beginsAsAudio(QByteArrayView b) {
    return b.startsWith("ID3") || b.startsWith("OggS") || isMpegFrame(b) || isAdtsFrame(b);
}

constexpr qsizetype kTypeFindBytes = 8192;

// Text never needs the type finders: playlists and pages are told by their words.
bool looksBinary(QByteArrayView bytes) {
    // Tab to carriage return count as text, and so do bytes from 0x80 up, which UTF-8 and Latin-1
    // texts contain. An empty view is not binary.
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x09 || (b > 0x0D && b < 0x20);
    });
}

// GStreamer's type finders know audio by its frames anywhere in the first
// bytes: a server's mount joined mid-frame has no sync at byte 0.
bool typeFindsAudio(QByteArrayView bytes) {
    // Runs once, at the first call; if GStreamer cannot start, type finding stays off for the rest
    // of the process.
    static const bool ready = gst_init_check(nullptr, nullptr, nullptr) != FALSE;
    if (!ready || bytes.isEmpty()) {
        return false;
    }
    const qsizetype size = std::min(bytes.size(), kTypeFindBytes);
    GstTypeFindProbability probability = GST_TYPE_FIND_NONE;
    g_autoptr(GstCaps) caps =
        gst_type_find_helper_for_data(nullptr, reinterpret_cast<const guint8*>(bytes.data()),
                                      static_cast<gsize>(size), &probability);
    // Weaker guesses than "likely" are dropped, since a wrong yes would end a playlist's download.
    if (caps == nullptr || gst_caps_is_empty(caps) || probability < GST_TYPE_FIND_LIKELY) {
        return false;
    }
    // The name belongs to the caps, which are released on return; application/x-id3 below is what
    // a tagged file is reported as.
    const QByteArray name(gst_structure_get_name(gst_caps_get_structure(caps, 0)));
    return (name.startsWith("audio/") && !isPlaylistType(name)) || name == "application/ogg" ||
           name == "application/x-id3";
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Returns a view into the caller's bytes, so it lives no longer than they do.
QByteArrayView skipBomAndSpace(QByteArrayView text) {
    if (text.startsWith("\xEF\xBB\xBF")) {
        text = text.sliced(3);
    }
    while (!text.isEmpty() && isSpace(text.front())) {
        text = text.sliced(1);
    }
    return text;
}

bool startsWithNoCase(QByteArrayView text, QByteArrayView prefix) {
    // The size test must come first: first() may not be asked for more than the view holds.
    return text.size() >= prefix.size() &&
           text.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// The leading lines of a text, each without its line end, after a
// byte-order mark and blank lines: comment lines ("#...") and the first
// other line. Enough to tell M3U and HLS from other text.
QList<QByteArrayView> leadingLines(QByteArrayView text) {
    text = skipBomAndSpace(text);
    QList<QByteArrayView> lines;
    while (!text.isEmpty()) {
        qsizetype end = 0;
        while (end < text.size() && text.at(end) != '\n' && text.at(end) != '\r') {
            ++end;
        }
        const QByteArrayView line = text.first(end).trimmed();
        if (!line.isEmpty()) {
            lines.append(line);
            if (!line.startsWith('#')) {
                break;
            }
        }
        text = text.sliced(end == text.size() ? end : end + 1);
    }
    return lines;
}

// A line such as "http://host/x" or "file:///x": a scheme, then "://".
bool isAbsoluteAddressLine(QByteArrayView text) {
    qsizetype i = 0;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text.at(i))) != 0 ||
                               text.at(i) == '+' || text.at(i) == '-' || text.at(i) == '.')) {
        ++i;
    }
    return i > 0 && std::isalpha(static_cast<unsigned char>(text.front())) != 0 &&
           text.sliced(i).startsWith("://");
}

// M3U text: it begins with #EXTM3U, #EXTINF or an HLS tag, or with comment
// lines before #EXTM3U, or its first line that is no comment is an address.
bool isM3uText(QByteArrayView text) {
    const QList<QByteArrayView> lines = leadingLines(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArrayView line = lines.at(i);
        if (startsWithNoCase(line, "#EXTM3U") ||
            (i == 0 && (startsWithNoCase(line, "#EXTINF") || line.startsWith("#EXT-X-")))) {
            return true;
        }
        if (!line.startsWith('#')) {
            return isAbsoluteAddressLine(line);
        }
    }
    return false;
}

// HLS carries #EXT-X- tags; without them a list in the HLS type or under an
// .m3u8 address is a plain M3U list.
bool isHlsText(QByteArrayView text) {
    if (!isM3uText(text)) {
        return false;
    }
    text = skipBomAndSpace(text);
    return text.startsWith("#EXT-X-") || text.indexOf("\n#EXT-X-") >= 0 ||
           text.indexOf("\r#EXT-X-") >= 0;
}

// The header object of an ASF file, the binary stream an .asx address may
// turn out to be.
constexpr QByteArrayView kAsfHeaderGuid(
    "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);

bool isM3u8Address(QStringView address) {
    const QUrl url(address.toString());
    return url.path().endsWith(u".m3u8", Qt::CaseInsensitive);
}

// The name of the first element of an XML text, after its declaration,
// comments and document type; empty when the text does not begin so.
QByteArrayView rootElementName(QByteArrayView text) {
    text = skipBomAndSpace(text);
    for (;;) {
        QByteArrayView end;
        if (text.startsWith("<?")) {
            end = "?>";
        } else if (text.startsWith("<!--")) {
            end = "-->";
        } else if (startsWithNoCase(text, "<!DOCTYPE")) {
            end = ">";
        } else {
            break;
        }
        const qsizetype at = text.indexOf(end);
        // A declaration or comment cut off by the end of the bytes leaves the root unknown.
        if (at < 0) {
            return {};
        }
        text = skipBomAndSpace(text.sliced(at + end.size()));
    }
    if (!text.startsWith('<')) {
        return {};
    }
    // Starts behind the "<" and stops at a space, ">" or "/": both "<asx version" and "<asx>" give
    // "asx".
    qsizetype i = 1;
    while (i < text.size() && !isSpace(text.at(i)) && text.at(i) != '>' && text.at(i) != '/') {
        ++i;
    }
    return text.sliced(1, i - 1);
}

// Text that begins as one of the playlists read here.
bool beginsAsPlaylist(QByteArrayView text) {
    text = skipBomAndSpace(text);
    const QByteArrayView root = rootElementName(text);
    return startsWithNoCase(text, "[playlist]") || startsWithNoCase(text, "[reference]") ||
           isM3uText(text) || root == "playlist" || root.compare("asx", Qt::CaseInsensitive) == 0;
}

// Enough bytes of a body to tell a playlist's text from audio.
constexpr qsizetype kPlaylistSniffBytes = 12;

}  // namespace

QByteArray mediaType(QByteArrayView contentType) {
    // "Audio/MPEG; x=1" becomes "audio/mpeg". A missing type becomes empty, which is in no table,
    // so the body decides.
    const qsizetype semicolon = contentType.indexOf(';');
    const QByteArrayView type = semicolon < 0 ? contentType : contentType.first(semicolon);
    return type.trimmed().toByteArray().toLower();
}

bool isStreamResponse(QByteArrayView contentType, bool icyHeaders, QByteArrayView firstBytes) {
    if (icyHeaders || firstBytes.startsWith(kAsfHeaderGuid)) {
        return true;
    }
    const QByteArray type = mediaType(contentType);
    if (isAudioType(type)) {
        // Some servers send their playlists as audio: the body decides, once
        // enough of it has come.
        if (beginsAsAudio(firstBytes)) {
            return true;
        }
        return firstBytes.size() >= kPlaylistSniffBytes && !beginsAsPlaylist(firstBytes);
    }
    return !isPlaylistType(type) &&
           (beginsAsAudio(firstBytes) || (looksBinary(firstBytes) && typeFindsAudio(firstBytes)));
}

bool isWebPage(QByteArrayView contentType, QByteArrayView body) {
    const QByteArray type = mediaType(contentType);
    const QByteArrayView text = skipBomAndSpace(body);
    // The document type alone is enough, so a page whose root element is left out or cut off still
    // counts.
    if (startsWithNoCase(text, "<!DOCTYPE html") ||
        rootElementName(text).compare("html", Qt::CaseInsensitive) == 0) {
        return true;
    }
    return (type == "text/html" || type == "application/xhtml+xml") && !beginsAsPlaylist(body);
}

AddressKind classifyAddress(QByteArrayView contentType, bool icyHeaders, QByteArrayView body,
                            QStringView address) {
    if (isStreamResponse(contentType, icyHeaders, body) ||
        (isAudioType(mediaType(contentType)) && !beginsAsPlaylist(body))) {
        return AddressKind::Stream;
    }
    const QByteArray type = mediaType(contentType);
    if (isHlsText(body)) {
        return AddressKind::Hls;
    }
    if (isOneOf(type, kM3uTypes) || isOneOf(type, kHlsTypes) || isM3uText(body)) {
        return AddressKind::M3u;
    }
    const QByteArrayView root = rootElementName(body);
    if (isOneOf(type, kXspfTypes) || root == "playlist") {
        return AddressKind::Xspf;
    }
    if (isOneOf(type, kAsxTypes) || root.compare("asx", Qt::CaseInsensitive) == 0 ||
        startsWithNoCase(skipBomAndSpace(body), "[reference]")) {
        return AddressKind::Asx;
    }
    // Web servers give .m3u8 files a type of their own or none that helps.
    if (isM3u8Address(address) && root.isEmpty() &&
        !startsWithNoCase(skipBomAndSpace(body), "[playlist]") && !isWebPage(contentType, body)) {
        return AddressKind::M3u;
    }
    return AddressKind::Pls;
}
