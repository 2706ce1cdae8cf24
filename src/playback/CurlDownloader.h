#pragma once

#include "playback/Downloader.h"

#include <chrono>
#include <cstdint>

// Downloads over http, https, ftp and file with libcurl, following at most 10
// redirects (never into file). An HTTP status of 400 or more fails, and so does
// a download past any of its bounds: the time to connect, the time for the
// whole download and the size of the body. The bounds keep a stream's own
// address, which never ends, from holding the window forever.
// libcurl, and the TLS libraries under it, cost megabytes from the moment
// they are loaded, so they are loaded at the first download and stay.
// Lives on the user-interface thread; download() blocks it.
class CurlDownloader final : public Downloader {
public:
    static constexpr std::chrono::milliseconds kConnectTimeout{10'000};
    static constexpr std::chrono::milliseconds kTotalTimeout{20'000};
    static constexpr std::int64_t kMaxBytes = 1024 * 1024;

    explicit CurlDownloader(std::chrono::milliseconds connectTimeout = kConnectTimeout,
                            std::chrono::milliseconds totalTimeout = kTotalTimeout,
                            std::int64_t maxBytes = kMaxBytes);
    ~CurlDownloader() override;
    CurlDownloader(const CurlDownloader&) = delete;
    CurlDownloader& operator=(const CurlDownloader&) = delete;

    bool download(const QString& url, const QString& path) override;

private:
    std::chrono::milliseconds m_connectTimeout;
    std::chrono::milliseconds m_totalTimeout;
    std::int64_t m_maxBytes;
    bool m_globalTried = false;
    bool m_globalReady = false;
};
