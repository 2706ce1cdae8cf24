#pragma once

#include <QString>

#include <chrono>

// address without its user name, password and query, fit to be shown or
// logged: "http://user:secret@host:8000/live?token=1" gives
// "http://host:8000/live".
QString addressWithoutSecrets(const QString& address);

// text with every address in it ("scheme://...") stripped the same way.
QString withoutSecrets(const QString& text);

// A failure as the network library or the media framework reported it, with
// what the words for it are made from.
struct TechnicalFailure {
    enum class Origin { Network, Media };
    // The media framework's error, by its domain and code.
    enum class MediaKind {
        Other,
        MissingPlugin,  // a decoder or a demuxer is not installed
        UnknownFormat,  // nothing recognised the stream's type
        NotFound,
        NotAuthorized,
        OpenFailed,
        ReadFailed,
        DecodeFailed,
        DataStream,  // the generic "internal data stream error" of a source
    };
    Origin origin = Origin::Network;
    QString address;     // what was asked for
    QString text;        // the library's own message
    int curlCode = 0;    // Network: the CURLcode
    int osError = 0;     // Network: errno of the failed connection; 0 when none
    QString statusLine;  // Network: the last HTTP status line, as "HTTP/1.1 404 Not Found"
    MediaKind mediaKind = MediaKind::Other;
    QString detail;  // Media: the debug text that came with the message
    QString format;  // Media: the media type no plugin was found for
};

// One short sentence in a listener's terms: "Connection refused
// (host:8000)", "Host not found (host)", "HTTP 404 Not Found", "The
// certificate of host is not trusted: self-signed" and the like; the
// library's message itself when it has no better words. The address in it has
// no user name, password or query.
QString failureInWords(const TechnicalFailure& failure);

// "The server sent no data for 10 s".
QString noDataText(std::chrono::milliseconds limit);
