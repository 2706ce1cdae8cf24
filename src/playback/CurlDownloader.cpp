#include "playback/CurlDownloader.h"

#include <QFile>

#include <curl/curl.h>

#include <memory>

namespace {

struct Sink {
    QFile& file;
    std::int64_t maxBytes;
    std::int64_t written = 0;
};

// Returning less than was offered makes libcurl abort the transfer.
size_t writeBody(char* data, size_t size, size_t count, void* userData) {
    auto& sink = *static_cast<Sink*>(userData);
    const auto bytes = static_cast<std::int64_t>(size * count);
    if (sink.written + bytes > sink.maxBytes) {
        return 0;
    }
    if (sink.file.write(data, bytes) != bytes) {
        return 0;
    }
    sink.written += bytes;
    return size * count;
}

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

}  // namespace

CurlDownloader::CurlDownloader(std::chrono::milliseconds connectTimeout,
                               std::chrono::milliseconds totalTimeout, std::int64_t maxBytes)
    : m_connectTimeout(connectTimeout), m_totalTimeout(totalTimeout), m_maxBytes(maxBytes) {}

CurlDownloader::~CurlDownloader() {
    if (m_globalReady) {
        curl_global_cleanup();
    }
}

bool CurlDownloader::download(const QString& url, const QString& path) {
    if (!m_globalTried) {
        m_globalTried = true;
        m_globalReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    }
    if (!m_globalReady) {
        return false;
    }
    CurlHandle curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    Sink sink{file, m_maxBytes};
    const QByteArray address = url.toUtf8();
    CURL* handle = curl.get();
    const bool configured =
        curl_easy_setopt(handle, CURLOPT_URL, address.constData()) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https,ftp,file") == CURLE_OK &&
        // A remote server must not turn a request into a read of a local file.
        curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp") == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(m_connectTimeout.count())) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(m_totalTimeout.count())) ==
            CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_maxBytes)) ==
            CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "") == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_USERAGENT, "Orvanta/1.0") == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &writeBody) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
    if (!configured) {
        return false;
    }
    const CURLcode result = curl_easy_perform(handle);
    const bool flushed = file.flush();
    file.close();
    return result == CURLE_OK && flushed && file.error() == QFileDevice::NoError;
}
