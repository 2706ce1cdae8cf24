#include "playback/ErrorText.h"

#include <QRegularExpression>
#include <QUrl>

#include <curl/curl.h>

#include <cerrno>

QString addressWithoutSecrets(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty()) {
        return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery).toString();
    }
    // An address that breaks the rules (a "/" or "?" in a password) is cut by
    // hand: everything up to its last "@" may be a secret.
    QString text = address;
    const qsizetype authority = text.indexOf(QLatin1String("://"));
    const qsizetype start = authority < 0 ? 0 : authority + 3;
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    if (authority >= 0 && at >= start) {
        text.remove(start, at + 1 - start);
    }
    const qsizetype query = text.indexOf(QLatin1Char('?'), start);
    if (query >= 0) {
        text.truncate(query);
    }
    return text;
}

QString withoutSecrets(const QString& text) {
    // Punctuation that ends a sentence does not end the address.
    static const QRegularExpression address(
        QStringLiteral(R"([A-Za-z][A-Za-z0-9+.-]*://[^\s"'<>]*[^\s"'<>,.;:)])"));
    QString result;
    qsizetype done = 0;
    for (const QRegularExpressionMatch& match : address.globalMatch(text)) {
        result += QStringView(text).mid(done, match.capturedStart() - done);
        result += addressWithoutSecrets(match.captured());
        done = match.capturedEnd();
    }
    result += QStringView(text).mid(done);
    return result;
}

namespace {

using Kind = TechnicalFailure::MediaKind;

QString hostOf(const QUrl& url) {
    return url.host().contains(QLatin1Char(':')) ? QLatin1Char('[') + url.host() + QLatin1Char(']')
                                                 : url.host();
}

QString hostAndPort(const QUrl& url) {
    const int fallback = url.scheme() == QLatin1String("https") ? 443
                         : url.scheme() == QLatin1String("ftp") ? 21
                                                                : 80;
    return hostOf(url) + QLatin1Char(':') + QString::number(url.port(fallback));
}

// "HTTP 404 Not Found" from "HTTP/1.1 404 Not Found" or "ICY 404 Not Found".
QString httpWords(const QString& statusLine) {
    const qsizetype space = statusLine.indexOf(QLatin1Char(' '));
    return QStringLiteral("HTTP ") +
           (space < 0 ? statusLine : statusLine.sliced(space + 1)).trimmed();
}

// The HTTP source tells a status as "Not Found (404), URL: ...".
QString mediaHttpWords(const TechnicalFailure& failure) {
    static const QRegularExpression status(
        QStringLiteral(R"((?:^|\n)([^\n]*?) \((\d{3})\), URL:)"));
    const QRegularExpressionMatch match = status.match(failure.detail);
    if (!match.hasMatch()) {
        return {};
    }
    const QString phrase = match.captured(1).trimmed();
    return QStringLiteral("HTTP ") + match.captured(2) +
           (phrase.isEmpty() ? QString() : QLatin1Char(' ') + phrase);
}

QString certificateWords(const QUrl& url, const QString& text) {
    struct Cause {
        const char* said;
        const char* words;
    };
    static const Cause kCauses[] = {
        {"self-signed", "self-signed"},
        {"self signed", "self-signed"},
        {"expired", "expired"},
        {"not yet valid", "not valid yet"},
        {"local issuer", "issued by an unknown authority"},
        {"issuer certificate", "issued by an unknown authority"},
        {"subject name", "made out to another host"},
        {"does not match", "made out to another host"},
        {"revoked", "revoked"},
    };
    QString cause;
    for (const Cause& known : kCauses) {
        if (text.contains(QLatin1String(known.said), Qt::CaseInsensitive)) {
            cause = QLatin1String(known.words);
            break;
        }
    }
    if (cause.isEmpty()) {
        const qsizetype colon = text.lastIndexOf(QLatin1String(": "));
        cause = colon < 0 ? text : text.sliced(colon + 2);
    }
    return QStringLiteral("The certificate of %1 is not trusted: %2").arg(hostOf(url), cause);
}

QString connectWords(const QUrl& url, int osError, const QString& text) {
    if (osError == ECONNREFUSED || text.contains(QLatin1String("refused"), Qt::CaseInsensitive)) {
        return QStringLiteral("Connection refused (%1)").arg(hostAndPort(url));
    }
    if (osError == ENETUNREACH || osError == EHOSTUNREACH) {
        return QStringLiteral("%1 cannot be reached from here").arg(hostAndPort(url));
    }
    if (osError == ETIMEDOUT) {
        return QStringLiteral("No answer from %1").arg(hostAndPort(url));
    }
    return QStringLiteral("Could not connect to %1").arg(hostAndPort(url));
}

QString networkWords(const TechnicalFailure& failure, const QUrl& url) {
    const QString& text = failure.text;
    switch (failure.curlCode) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return QStringLiteral("Host not found (%1)").arg(hostOf(url));
        case CURLE_COULDNT_CONNECT:
            return connectWords(url, failure.osError, text);
        case CURLE_HTTP_RETURNED_ERROR:
            if (!failure.statusLine.isEmpty()) {
                return httpWords(failure.statusLine);
            }
            break;
        case CURLE_OPERATION_TIMEDOUT: {
            static const QRegularExpression slow(QStringLiteral(R"(too slow.* (\d+) seconds)"));
            if (const QRegularExpressionMatch match = slow.match(text); match.hasMatch()) {
                return noDataText(std::chrono::seconds(match.captured(1).toInt()));
            }
            if (text.startsWith(QLatin1String("Connection timed out")) ||
                text.startsWith(QLatin1String("Failed to connect"))) {
                return QStringLiteral("No answer from %1").arg(hostAndPort(url));
            }
            return QStringLiteral("%1 took too long to answer").arg(hostOf(url));
        }
        case CURLE_PEER_FAILED_VERIFICATION:
            return certificateWords(url, text);
        case CURLE_SSL_CONNECT_ERROR:
            return QStringLiteral("The secure connection to %1 failed").arg(hostAndPort(url));
        case CURLE_GOT_NOTHING:
            return QStringLiteral("%1 closed the connection without an answer")
                .arg(hostAndPort(url));
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            return QStringLiteral("The connection to %1 broke").arg(hostAndPort(url));
        case CURLE_TOO_MANY_REDIRECTS:
            return QStringLiteral("Too many redirects (%1)").arg(hostOf(url));
        case CURLE_UNSUPPORTED_PROTOCOL:
            return QStringLiteral("Addresses beginning %1: cannot be fetched").arg(url.scheme());
        case CURLE_URL_MALFORMAT:
            return QStringLiteral("The address is not valid");
        case CURLE_FILE_COULDNT_READ_FILE:
            return QStringLiteral("The file cannot be read (%1)").arg(url.toLocalFile());
        default:
            break;
    }
    return withoutSecrets(text);
}

QString mediaWords(const TechnicalFailure& failure, const QUrl& url) {
    if (const QString http = mediaHttpWords(failure); !http.isEmpty()) {
        return http;
    }
    const bool file = url.isLocalFile();
    switch (failure.mediaKind) {
        case Kind::MissingPlugin:
            return failure.format.isEmpty()
                       ? QStringLiteral(
                             "The stream's format cannot be played: a GStreamer plugin is missing")
                       : QStringLiteral(
                             "The stream's format (%1) cannot be played: a GStreamer "
                             "plugin is missing")
                             .arg(failure.format);
        case Kind::UnknownFormat:
            return QStringLiteral("The stream's format is not one that can be recognised");
        case Kind::NotFound:
            return file ? QStringLiteral("The file cannot be found (%1)").arg(url.toLocalFile())
                        : QStringLiteral("Not found (%1)")
                              .arg(addressWithoutSecrets(failure.address));
        case Kind::NotAuthorized:
            return file ? QStringLiteral("The file may not be read (%1)").arg(url.toLocalFile())
                        : QStringLiteral("Access denied (%1)").arg(hostOf(url));
        case Kind::OpenFailed:
        case Kind::DataStream:
            if (file) {
                return QStringLiteral("The file cannot be opened (%1)").arg(url.toLocalFile());
            }
            if (!url.host().isEmpty()) {
                return QStringLiteral("Could not connect to %1").arg(hostAndPort(url));
            }
            break;
        case Kind::ReadFailed:
            if (!url.host().isEmpty()) {
                return QStringLiteral("The connection to %1 broke").arg(hostAndPort(url));
            }
            break;
        case Kind::DecodeFailed:
            return QStringLiteral("The stream could not be decoded");
        case Kind::Other:
            break;
    }
    return withoutSecrets(failure.text);
}

}  // namespace

QString failureInWords(const TechnicalFailure& failure) {
    const QUrl url(failure.address);
    return failure.origin == TechnicalFailure::Origin::Network ? networkWords(failure, url)
                                                               : mediaWords(failure, url);
}

QString noDataText(std::chrono::milliseconds limit) {
    return QStringLiteral("The server sent no data for %1 s")
        .arg(std::chrono::duration_cast<std::chrono::seconds>(limit).count());
}
