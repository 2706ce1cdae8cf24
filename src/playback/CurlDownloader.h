#pragma once

#include "playback/ConnectionProbe.h"
#include "playback/CurlLibrary.h"
#include "playback/Downloader.h"
#include "playback/MemoryFetcher.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

// Downloads over http, https, ftp and file with libcurl, following at most 10
// redirects (never into file). An HTTP status of 400 or more fails, and so does
// a download past any of its bounds: the time to connect, the time for the
// whole download, the size of the body, and a server that sends (almost)
// nothing: less than a byte a second over the stall time. The bounds keep a
// stream's own address, which never ends, from holding the caller forever;
// fetch() with a decision stops on a stream at once instead, and cancel()
// ends a download within about a second from any thread.
// libcurl is loaded from the named library at the first download; when that
// fails, every download fails and says why.
// fetch() blocks the calling thread; they may run on a worker
// thread, one call at a time.
class CurlDownloader final : public Downloader, public MemoryFetcher, public ConnectionProbe {
public:
    static constexpr std::chrono::milliseconds kConnectTimeout{10'000};
    static constexpr std::chrono::milliseconds kTotalTimeout{20'000};
    static constexpr std::int64_t kMaxBytes = 1024 * 1024;
    static constexpr std::chrono::seconds kStallTimeout{8};

    explicit CurlDownloader(std::chrono::milliseconds connectTimeout = kConnectTimeout,
                            std::chrono::milliseconds totalTimeout = kTotalTimeout,
                            std::int64_t maxBytes = kMaxBytes,
                            std::chrono::seconds stallTimeout = kStallTimeout,
                            std::string library = CurlLibrary::kFileName);
    ~CurlDownloader() override;
    CurlDownloader(const CurlDownloader&) = delete;
    CurlDownloader& operator=(const CurlDownloader&) = delete;

    DownloadResult fetch(const QString& url, const QString& path,
                         const StreamDecision& decide) override;
    // Its own handle each call, under the same connect and total bounds; the
    // body bound is the request's.
    MemoryReply get(const MemoryRequest& request) override;
    // Under the connect bound, for the whole of it.
    QString whyUnreachable(const QString& url, const std::atomic<bool>& cancelled) override;
    void cancel() override { m_cancelled = true; }
    void allowDownloads() override { m_cancelled = false; }

private:
    std::chrono::milliseconds m_connectTimeout;
    std::chrono::milliseconds m_totalTimeout;
    std::int64_t m_maxBytes;
    std::chrono::seconds m_stallTimeout;
    CurlLibrary m_curl;
    std::atomic<bool> m_cancelled = false;
};
