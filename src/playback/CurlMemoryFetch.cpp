// The in-memory request of CurlDownloader, for web services.
#include "playback/CurlDownloader.h"

#include <memory>

namespace {

// Shared by the callbacks of one get() call. It refers to the caller's request, which has to stay
// alive until the call returns.
struct MemoryTransfer {
    const MemoryRequest& request;
    QByteArray statusLine;  // of the latest answer
    // Reaches the reply only on success; after a failure the part received is dropped.
    QByteArray body;
    bool tooLarge = false;
};

// Returning less than was offered makes libcurl abort the transfer.
size_t takeStatusLine(char* data, size_t size, size_t count, void* userData) {
    auto& transfer = *static_cast<MemoryTransfer*>(userData);
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        // After redirects the last answer wins, so a failure is told in the words of the final
        // server.
        transfer.statusLine = line;
    }
    return size * count;
}

// Checks the bound before appending, so body never grows past it: with maxBytes 1000 and 900 bytes
// kept, a block of 100 is taken and one of 101 refused. The flag tells this stop from other write
// errors.
size_t keepBody(char* data, size_t size, size_t count, void* userData) {
    auto& transfer = *static_cast<MemoryTransfer*>(userData);
    const auto bytes = static_cast<qsizetype>(size * count);
    if (transfer.body.size() + bytes > transfer.request.maxBytes) {
        transfer.tooLarge = true;
        return 0;
    }
    transfer.body.append(data, bytes);
    return size * count;
}

// The request's flag is optional; with a null pointer the transfer runs until it ends or meets a
// bound. A non-zero return makes the result CURLE_ABORTED_BY_CALLBACK, which get() looks for.
int checkCancelled(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& transfer = *static_cast<MemoryTransfer*>(userData);
    return transfer.request.cancelled != nullptr && transfer.request.cancelled->load() ? 1 : 0;
}

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using CurlList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

}  // namespace

// Keeps the answer in memory and touches no state of fetch() but the shared library and the time
// bounds. It looks at the request's own flag, not at m_cancelled.
MemoryReply CurlDownloader::get(const MemoryRequest& request) {
    MemoryReply reply;
    const CurlLibrary::Api* const api = m_curl.api();
    if (api == nullptr) {
        reply.failure =
            QStringLiteral("The network library could not be started: %1").arg(m_curl.failure());
        return reply;
    }
    CurlHandle curl(api->easyInit(), api->easyCleanup);
    if (!curl) {
        reply.failure = QStringLiteral("The network library could not be started.");
        return reply;
    }
    CurlList headers(nullptr, api->slistFreeAll);
    for (const QByteArray& line : request.headers) {
        // Returns the head of the lengthened list, or null while the old list stays intact and in
        // the ownership of headers.
        curl_slist* const longer = api->slistAppend(headers.get(), line.constData());
        if (longer == nullptr) {
            reply.failure = QStringLiteral("The request could not be set up.");
            return reply;
        }
        // From the second line on, longer is the same head that headers already owns. Resetting
        // without the release would free the list and then keep a pointer to it.
        static_cast<void>(headers.release());
        headers.reset(longer);
    }
    CURL* handle = curl.get();
    MemoryTransfer transfer{request, {}, {}, false};
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray address = request.url.toUtf8();
    // Unlike fetch(), this leaves CURLOPT_FAILONERROR unset: a 404 ends with CURLE_OK and is
    // judged by its status below. Only http and https are allowed, also after a redirect. libcurl
    // does not copy the header list, so headers must outlive the transfer.
    const bool configured =
        api->easySetopt(handle, CURLOPT_URL, address.constData()) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_MAXREDIRS, 10L) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                        static_cast<long>(m_connectTimeout.count())) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(m_totalTimeout.count())) ==
            CURLE_OK &&
        api->easySetopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                        static_cast<curl_off_t>(request.maxBytes)) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_ACCEPT_ENCODING, "") == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_ERRORBUFFER, errorText) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_HEADERFUNCTION, &takeStatusLine) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_HEADERDATA, &transfer) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_WRITEFUNCTION, &keepBody) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_WRITEDATA, &transfer) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_XFERINFOFUNCTION, &checkCancelled) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    if (!configured) {
        reply.failure = QStringLiteral("The request could not be set up.");
        return reply;
    }
    const CURLcode result = api->easyPerform(handle);
    // Stays 0 when no answer came. The reply carries the status on failures too, so a caller can
    // tell a refused request from a dead connection.
    long status = 0;
    api->easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    reply.status = static_cast<int>(status);
    // The order matters: a cancelled or oversized transfer also has a result other than CURLE_OK
    // and would otherwise get libcurl's general message.
    if (result == CURLE_ABORTED_BY_CALLBACK) {
        reply.cancelled = true;
        reply.failure = QStringLiteral("Cancelled.");
    } else if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        reply.failure = QStringLiteral("The answer is larger than %1 bytes.").arg(request.maxBytes);
    } else if (result != CURLE_OK) {
        // Empty when libcurl had nothing to add to the code; the code's standard text then stands
        // in.
        const QString text = QString::fromUtf8(errorText);
        reply.failure = text.isEmpty() ? QString::fromUtf8(api->easyStrerror(result)) : text;
    } else if (status < 200 || status >= 300) {
        // Takes what follows the first blank: "HTTP/1.1 404 Not Found" has it at index 8, which
        // gives "HTTP status 404 Not Found". Without a blank, or without any status line, the bare
        // number is used.
        const qsizetype space = transfer.statusLine.indexOf(' ');
        const QByteArray words =
            space < 0 ? QByteArray::number(status) : transfer.statusLine.sliced(space + 1);
        reply.failure = QStringLiteral("HTTP status %1").arg(QString::fromLatin1(words));
    } else {
        // Only a finished transfer with a status from 200 to 299 gets here; an empty body is a
        // success as well.
        reply.ok = true;
        reply.body = std::move(transfer.body);
    }
    return reply;
}
