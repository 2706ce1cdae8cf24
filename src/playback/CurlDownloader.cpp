/*
 * Downloads one address into a file with libcurl and sorts the end into complete, stream,
 * cancelled or failed. fetch() prepares the source, the file and one easy handle, whose callbacks
 * share a single Transfer: takeHeader() gathers the head of the latest answer and writeBody()
 * saves the body, and both put what they have before the caller's stream decision. A callback that
 * wants to stop sets a flag in the Transfer and refuses its data. After the transfer those flags
 * must be read before libcurl's result, which would say only that a callback gave up.
 */
#include "playback/CurlDownloader.h"

#include "common/UniqueFd.h"
#include "playback/ErrorText.h"
#include "playback/UserAgent.h"

#include <QFile>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <algorithm>
#include <memory>
#include <utility>

namespace {

// Enough first bytes to tell audio from text, also when a stream is joined
// mid-frame: the type finders want a few frames.
constexpr qsizetype kSniffBytes = 8192;

// Lives on the stack of fetch() and holds references to its arguments and to m_cancelled, so it
// must not outlive that call. libcurl hands its address back to each callback as a plain pointer.
struct Transfer {
    Transfer(const CurlLibrary::Api& library, CURL* curl, QFile& out, std::int64_t bound,
             const StreamDecision& decision, const std::atomic<bool>& cancel)
        : api(library),
          handle(curl),
          file(out),
          maxBytes(bound),
          decide(decision),
          cancelled(cancel) {}

    const CurlLibrary::Api& api;
    CURL* handle;
    QFile& file;
    std::int64_t maxBytes;
    // May be empty, so it is tested before each call; without it nothing counts as a stream.
    const StreamDecision& decide;
    const std::atomic<bool>& cancelled;
    // Counted here so that the size bound also holds when the server announces no length.
    std::int64_t written = 0;
    ResponseHead head;
    QByteArray statusLine;  // of the latest answer
    // A copy of the body's start for the decision. It grows while shorter than kSniffBytes and may
    // pass it: with 8191 bytes kept, a block of 16384 adds 8192 more, which makes 16383.
    QByteArray firstBytes;
    bool stream = false;
    bool tooLarge = false;
    bool writeFailed = false;

    // Keeps the decision away from answers in between: a 302 with an audio content type is not
    // judged, the 200 or 206 after it is.
    bool finalAnswer() const {
        long code = 0;
        api.easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &code);
        // 0: no HTTP status, as from ftp or file
        return code == 0 || (code >= 200 && code < 300);
    }
};

// The data from libcurl has no terminating zero, so the size must go along. Trimming takes off the
// line end, which turns the blank line after the headers into an empty array.
QByteArray trimmedLine(const char* data, size_t size) {
    return QByteArray(data, static_cast<qsizetype>(size)).trimmed();
}

// Returning less than was offered makes libcurl abort the transfer.
size_t takeHeader(char* data, size_t size, size_t count, void* userData) {
    auto& transfer = *static_cast<Transfer*>(userData);
    const QByteArray line = trimmedLine(data, size * count);
    // A status line begins a new answer, so the head starts afresh. Otherwise the content type of
    // a redirect would be taken for that of its target.
    if (line.startsWith("HTTP/") || line.startsWith("ICY ")) {
        transfer.statusLine = line;
        transfer.head = {};
    } else if (line.isEmpty()) {
        // The empty line ends the headers. A stream recognised by them alone stops here, before
        // any of its body is read; the empty second argument tells the decision that no bytes are
        // there yet.
        if (transfer.decide && transfer.finalAnswer() && transfer.decide(transfer.head, {})) {
            transfer.stream = true;
            return 0;
        }
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        // Header names match in any letter case: "Content-Type: audio/mpeg" is compared as
        // "content-type" and stores "audio/mpeg". Lines without a colon, or with nothing before
        // it, are passed over.
        const QByteArray name = line.first(colon).trimmed().toLower();
        if (name == "content-type") {
            transfer.head.contentType = line.sliced(colon + 1).trimmed();
        } else if (name.startsWith("icy-")) {
            transfer.head.icyHeaders = true;
        }
    }
    return size * count;
}

// Takes each block whole or not at all. The bound is checked before writing, so the file never
// gets more than maxBytes: with a bound of 1048576 and 1040000 written, a block of 16384 would
// make 1056384 and is refused, while a body of exactly 1048576 passes.
size_t writeBody(char* data, size_t size, size_t count, void* userData) {
    auto& transfer = *static_cast<Transfer*>(userData);
    const auto bytes = static_cast<std::int64_t>(size * count);
    if (transfer.written + bytes > transfer.maxBytes) {
        transfer.tooLarge = true;
        return 0;
    }
    // QFile buffers, so a full disk may not show here but only at the flush in fetch().
    if (transfer.file.write(data, bytes) != bytes) {
        transfer.writeFailed = true;
        return 0;
    }
    transfer.written += bytes;
    // The decision is asked again with each block until enough of the start is gathered, as it may
    // need more than the first block holds. After that the body is only saved, and the type is
    // settled as not a stream.
    if (transfer.decide && transfer.firstBytes.size() < kSniffBytes) {
        transfer.firstBytes.append(data, std::min<qsizetype>(bytes, kSniffBytes));
        if (transfer.decide(transfer.head, transfer.firstBytes)) {
            transfer.stream = true;
            return 0;
        }
    }
    return size * count;
}

// libcurl asks at least once a second, also while it connects or waits for
// data; non-zero ends the transfer.
int checkCancelled(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // cancel() sets the flag from another thread, hence the atomic load.
    return static_cast<const Transfer*>(userData)->cancelled.load() ? 1 : 0;
}

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using CurlList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// Sets the sentence and, where libcurl had words of its own, the detail.
void describeFailure(DownloadResult& outcome, const Transfer& transfer, CURLcode result,
                     const char* errorText, const QString& url, std::int64_t maxBytes) {
    // Either writeBody() met the bound or libcurl did, for instance from the announced length;
    // both give the same sentence. This and the write failure come first because their result code
    // alone would read as a network failure.
    if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        outcome.failure = QStringLiteral("The answer is larger than %1 bytes.").arg(maxBytes);
        return;
    }
    if (transfer.writeFailed) {
        outcome.failure =
            QStringLiteral("The answer could not be saved: %1").arg(transfer.file.errorString());
        return;
    }
    // Asks the handle for details of the transfer, so it must still be open here. Only this path
    // fills the detail.
    const TechnicalFailure failure =
        curlFailure(transfer.api, transfer.handle, result, errorText, url, transfer.statusLine);
    outcome.failure = failureInWords(failure);
    outcome.detail = withoutSecrets(failure.text);
}

// Opening a pipe or a device blocks until its other end shows up, and no
// bound of the download holds there. A local address is opened here without
// waiting and must be a regular file; the download then reads it through the
// open descriptor, so it cannot be swapped for a pipe in between. Empty
// address: let the download fail in its own words (no such file).
struct LocalSource {
    // Must stay open until the transfer ends, since the address given to libcurl may name this
    // descriptor.
    UniqueFd fd;
    // Set only when the address opened but is no regular file; a failed open leaves it empty.
    QString refusal;
};

LocalSource openLocalSource(const QUrl& url) {
    LocalSource source;
    const QByteArray path = QFile::encodeName(url.toLocalFile());
    // O_NONBLOCK lets the open of a pipe without a writer return at once, O_NOCTTY keeps a
    // terminal from becoming the controlling one, and O_CLOEXEC keeps the descriptor from programs
    // started meanwhile.
    source.fd.reset(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    // Checks the open descriptor, not the path, so the answer is about the very file that will be
    // read. A directory can be opened for reading too and is refused here.
    if (source.fd.valid() && (::fstat(source.fd.get(), &status) != 0 || !S_ISREG(status.st_mode))) {
        source.fd.reset();
        source.refusal = QStringLiteral("%1 is not a regular file.").arg(url.toLocalFile());
    }
    return source;
}

}  // namespace

// Loads nothing yet: m_curl opens the library at the first call of its api().
CurlDownloader::CurlDownloader(std::chrono::milliseconds connectTimeout,
                               std::chrono::milliseconds totalTimeout, std::int64_t maxBytes,
                               std::chrono::seconds stallTimeout, std::string library)
    : m_connectTimeout(connectTimeout),
      m_totalTimeout(totalTimeout),
      m_maxBytes(maxBytes),
      m_stallTimeout(stallTimeout),
      m_curl(std::move(library)) {}

CurlDownloader::~CurlDownloader() = default;

// Blocks until the transfer ends. Every return before the file is opened leaves whatever was at
// path untouched.
DownloadResult CurlDownloader::fetch(const QString& url, const QString& path,
                                     const StreamDecision& decide) {
    DownloadResult outcome;
    outcome.finalUrl = url;
    // The flag stays set until allowDownloads(), so a cancel() that came before this call counts
    // as well.
    if (m_cancelled) {
        outcome.failure = QStringLiteral("The download was cancelled.");
        outcome.cancelled = true;
        return outcome;
    }
    const CurlLibrary::Api* const api = m_curl.api();
    if (api == nullptr) {
        outcome.failure =
            QStringLiteral("The network library could not be started: %1").arg(m_curl.failure());
        return outcome;
    }
    const QUrl parsed(url);
    LocalSource local;
    QByteArray address = url.toUtf8();
    if (parsed.isLocalFile()) {
        local = openLocalSource(parsed);
        if (!local.refusal.isEmpty()) {
            outcome.failure = local.refusal;
            return outcome;
        }
        const QString opened = QStringLiteral("/proc/self/fd/%1").arg(local.fd.get());
        if (local.fd.valid() && QFile::exists(opened)) {
            address = QUrl::fromLocalFile(opened).toEncoded();
        }
    }
    CurlHandle curl(api->easyInit(), api->easyCleanup);
    if (!curl) {
        outcome.failure = QStringLiteral("The network library could not be started.");
        return outcome;
    }
    // From here on the former content of path is gone, also when the download fails later.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        outcome.failure =
            QStringLiteral("The answer could not be saved: %1").arg(file.errorString());
        return outcome;
    }
    // Older stream servers answer with this status line instead of HTTP's.
    const CurlList icyStatus(api->slistAppend(nullptr, "ICY 200 OK"), api->slistFreeAll);
    CURL* handle = curl.get();
    Transfer transfer(*api, handle, file, m_maxBytes, decide, m_cancelled);
    // Starts empty, so that curlFailure() can tell whether libcurl wrote a message of its own.
    char errorText[CURL_ERROR_SIZE] = {};
    // The chain ends at the first option libcurl refuses. easySetopt takes variable arguments, so
    // numbers must be passed as long or curl_off_t exactly; a plain int would be read wrongly.
    // CURLOPT_FAILONERROR keeps the page of a 404 out of the file, CURLOPT_NOSIGNAL is needed
    // because this may run on a worker thread, and checkCancelled() is called only while
    // CURLOPT_NOPROGRESS is 0. libcurl does not copy the icyStatus list, so it must live until the
    // transfer is over.
    const bool configured =
        api->easySetopt(handle, CURLOPT_URL, address.constData()) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https,ftp,file") == CURLE_OK &&
        // A remote server must not turn a request into a read of a local file.
        api->easySetopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp") == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_MAXREDIRS, 10L) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_FAILONERROR, 1L) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                        static_cast<long>(m_connectTimeout.count())) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(m_totalTimeout.count())) ==
            CURLE_OK &&
        api->easySetopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_LOW_SPEED_TIME,
                        static_cast<long>(m_stallTimeout.count())) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_maxBytes)) ==
            CURLE_OK &&
        api->easySetopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_ACCEPT_ENCODING, "") == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_USERAGENT, kUserAgent) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_ERRORBUFFER, errorText) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_HTTP200ALIASES, icyStatus.get()) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_HEADERFUNCTION, &takeHeader) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_HEADERDATA, &transfer) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_WRITEFUNCTION, &writeBody) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_WRITEDATA, &transfer) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_XFERINFOFUNCTION, &checkCancelled) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK &&
        api->easySetopt(handle, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    if (!configured) {
        outcome.failure = QStringLiteral("The download could not be set up.");
        return outcome;
    }
    const CURLcode result = api->easyPerform(handle);
    // Pushes out what QFile still buffers while its success can be noted; the verdict below needs
    // it.
    const bool flushed = file.flush();
    file.close();
    // Points into memory of the handle, so it is copied into finalUrl before the handle goes. For
    // a local file that was opened, finalUrl stays the caller's address instead of a /proc one.
    const char* effective = nullptr;
    long redirects = 0;
    // Without a redirect the address stays as written: libcurl's own form of
    // it may differ (a slash added, escapes changed).
    if (!local.fd.valid() &&
        api->easyGetinfo(handle, CURLINFO_REDIRECT_COUNT, &redirects) == CURLE_OK &&
        redirects > 0 && api->easyGetinfo(handle, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
        effective) {
        outcome.finalUrl = QString::fromUtf8(effective);
    }
    outcome.head = transfer.head;
    // Cancelling goes first: it also ends the transfer with an error code, which would otherwise
    // be described as a failure of the server. A cancel() arriving just after the last byte still
    // counts.
    if (m_cancelled) {
        outcome.failure = QStringLiteral("The download was cancelled.");
        outcome.cancelled = true;
    } else if (transfer.stream) {
        // Judged by the flag, since the callback's refusal makes result an error. The file keeps
        // the part written so far.
        outcome.outcome = DownloadResult::Outcome::Stream;
    } else if (result == CURLE_OK && flushed && file.error() == QFileDevice::NoError) {
        outcome.outcome = DownloadResult::Outcome::Complete;
    } else if (result == CURLE_OK) {
        // The transfer went well but the file did not take all of it.
        outcome.failure =
            QStringLiteral("The answer could not be saved: %1").arg(file.errorString());
    } else {
        describeFailure(outcome, transfer, result, errorText, url, m_maxBytes);
    }
    return outcome;
}
