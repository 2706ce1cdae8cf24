#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>

// A small request whose answer is kept in memory, as for a web service.
struct MemoryRequest {
    QString url;
    QList<QByteArray> headers;  // whole header lines, as "User-Agent: Orvanta/1.0"
    std::int64_t maxBytes = 4 * 1024 * 1024;
    // Set from another thread to abandon the request; it then ends soon with cancelled.
    const std::atomic<bool>* cancelled = nullptr;
};

struct MemoryReply {
    bool ok = false;  // a 2xx answer whose whole body is in body
    int status = 0;   // the HTTP status, 0 when none came
    bool cancelled = false;
    QByteArray body;
    QString failure;  // why not ok, in words: the HTTP status or the network error
};

// Fetches a URL into memory, synchronously. Unlike a Downloader's file
// fetch, a call may run on any thread at the same time as other downloads.
class MemoryFetcher {
public:
    virtual ~MemoryFetcher() = default;
    virtual MemoryReply get(const MemoryRequest& request) = 0;
};
