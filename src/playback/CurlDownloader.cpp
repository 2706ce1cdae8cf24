#include "playback/CurlDownloader.h"

#include <QFile>

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdio>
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

// The libcurl functions used here, from the library loaded at first use.
struct CurlApi {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_global_cleanup) globalCleanup = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
};

template <typename Fn>
bool resolve(void* library, const char* name, Fn* fn) {
    *fn = reinterpret_cast<Fn>(dlsym(library, name));
    return *fn != nullptr;
}

// Null when libcurl cannot be loaded. The library is never unloaded.
const CurlApi* curlApi() {
    static const CurlApi* const api = []() -> const CurlApi* {
        static CurlApi loaded;
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            std::fprintf(stderr, "orvanta: %s\n", dlerror());
            return nullptr;
        }
        const bool complete = resolve(library, "curl_global_init", &loaded.globalInit) &&
                              resolve(library, "curl_global_cleanup", &loaded.globalCleanup) &&
                              resolve(library, "curl_easy_init", &loaded.easyInit) &&
                              resolve(library, "curl_easy_cleanup", &loaded.easyCleanup) &&
                              resolve(library, "curl_easy_setopt", &loaded.easySetopt) &&
                              resolve(library, "curl_easy_perform", &loaded.easyPerform);
        return complete ? &loaded : nullptr;
    }();
    return api;
}

struct EasyCleanup {
    void operator()(CURL* handle) const { curlApi()->easyCleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, EasyCleanup>;

}  // namespace

CurlDownloader::CurlDownloader(std::chrono::milliseconds connectTimeout,
                               std::chrono::milliseconds totalTimeout, std::int64_t maxBytes)
    : m_connectTimeout(connectTimeout), m_totalTimeout(totalTimeout), m_maxBytes(maxBytes) {}

CurlDownloader::~CurlDownloader() {
    if (m_globalReady) {
        curlApi()->globalCleanup();
    }
}

bool CurlDownloader::download(const QString& url, const QString& path) {
    if (!m_globalTried) {
        m_globalTried = true;
        const CurlApi* api = curlApi();
        m_globalReady = api != nullptr && api->globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    }
    if (!m_globalReady) {
        return false;
    }
    const CurlApi& api = *curlApi();
    CurlHandle curl(api.easyInit());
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
        api.easySetopt(handle, CURLOPT_URL, address.constData()) == CURLE_OK &&
        api.easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https,ftp,file") == CURLE_OK &&
        // A remote server must not turn a request into a read of a local file.
        api.easySetopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp") == CURLE_OK &&
        api.easySetopt(handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
        api.easySetopt(handle, CURLOPT_MAXREDIRS, 10L) == CURLE_OK &&
        api.easySetopt(handle, CURLOPT_FAILONERROR, 1L) == CURLE_OK &&
        api.easySetopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                       static_cast<long>(m_connectTimeout.count())) == CURLE_OK &&
        api.easySetopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(m_totalTimeout.count())) ==
            CURLE_OK &&
        api.easySetopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_maxBytes)) ==
            CURLE_OK &&
        api.easySetopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        api.easySetopt(handle, CURLOPT_ACCEPT_ENCODING, "") == CURLE_OK &&
        api.easySetopt(handle, CURLOPT_USERAGENT, "Orvanta/1.0") == CURLE_OK &&
        api.easySetopt(handle, CURLOPT_WRITEFUNCTION, &writeBody) == CURLE_OK &&
        api.easySetopt(handle, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
    if (!configured) {
        return false;
    }
    const CURLcode result = api.easyPerform(handle);
    const bool flushed = file.flush();
    file.close();
    return result == CURLE_OK && flushed && file.error() == QFileDevice::NoError;
}
