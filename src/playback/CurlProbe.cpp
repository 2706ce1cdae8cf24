// The connection probe of CurlDownloader.
#include "playback/CurlDownloader.h"
#include "playback/ErrorText.h"
#include "playback/UserAgent.h"

#include <memory>

namespace {

// State of one probe, on the stack of whyUnreachable(). The flag belongs to the caller and may
// change from another thread meanwhile.
struct ProbeTransfer {
    const std::atomic<bool>& cancelled;
    QByteArray statusLine;  // of the latest answer
};

// Keeps the status line of the latest answer, so that after a redirect the final server's refusal
// is the one put into words.
size_t takeStatus(char* data, size_t size, size_t count, void* userData) {
    auto& transfer = *static_cast<ProbeTransfer*>(userData);
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
    if (line.startsWith("HTTP/") || line.startsWith("ICY ")) {
        transfer.statusLine = line;
    }
    return size * count;
}

// The first byte of a body says enough: the server answers.
size_t stopAtBody(char*, size_t, size_t, void*) {
    // Taking nothing ends the transfer with CURLE_WRITE_ERROR, which whyUnreachable() counts as an
    // answer. Without this stop a live stream would run on until the time bound.
    return 0;
}

// Non-zero ends the transfer, also while it is still connecting.
int checkCancelled(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const ProbeTransfer*>(userData)->cancelled.load() ? 1 : 0;
}

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using CurlList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

}  // namespace

// Makes one real request and looks only at how it ends. An empty result also comes back when the
// library or the handle could not be set up, since that says nothing about the server.
QString CurlDownloader::whyUnreachable(const QString& url, const std::atomic<bool>& cancelled) {
    const CurlLibrary::Api* const api = m_curl.api();
    if (api == nullptr) {
        return {};
    }
    CurlHandle curl(api->easyInit(), api->easyCleanup);
    if (!curl) {
        return {};
    }
    const CurlList icyStatus(api->slistAppend(nullptr, "ICY 200 OK"), api->slistFreeAll);
    CURL* handle = curl.get();
    ProbeTransfer transfer{cancelled, {}};
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toUtf8();
    // The connect bound serves for the total as well: with the default of 10,000 ms, redirects and
    // the wait for the first byte share the same ten seconds. CURLOPT_FAILONERROR turns a 404 into
    // a failure to report; otherwise its page would reach stopAtBody() and pass as an answer.
    // stopAtBody() reads no user data, so none is set for it.
    const bool configured =
        api->easySetopt(handle, CURLOPT_URL, address.constData()) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_MAXREDIRS, 10L) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_FAILONERROR, 1L) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                        static_cast<long>(m_connectTimeout.count())) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(m_connectTimeout.count())) ==
            CURLE_OK &&
        api->easySetopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_USERAGENT, kUserAgent) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_ERRORBUFFER, errorText) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_HTTP200ALIASES, icyStatus.get()) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_HEADERFUNCTION, &takeStatus) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_HEADERDATA, &transfer) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_WRITEFUNCTION, &stopAtBody) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_XFERINFOFUNCTION, &checkCancelled) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    if (!configured) {
        return {};
    }
    // CURLE_OK comes from an answer without a body, as no byte then reached stopAtBody().
    const CURLcode result = api->easyPerform(handle);
    // Reached and answered, or given up on by the caller: nothing to tell.
    if (result == CURLE_OK || result == CURLE_WRITE_ERROR || result == CURLE_ABORTED_BY_CALLBACK ||
        cancelled) {
        return {};
    }
    // Needs the handle still open, because curlFailure() reads the system's error number from it.
    return failureInWords(curlFailure(*api, handle, result, errorText, url, transfer.statusLine));
}
