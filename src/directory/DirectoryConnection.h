#pragma once

#include "playback/MemoryFetcher.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

class ServerResolver;

// The directory's servers, found by name: the SRV record's targets, else the
// names of the addresses of the round-robin name; always over https, in a
// shuffled order so that players spread over the mirrors.
// shuffle reorders the list in place.
QStringList discoverDirectoryServers(ServerResolver& resolver,
                                     const std::function<void(QStringList&)>& shuffle);

// Base addresses from a comma-separated list, as ORVANTA_DIRECTORY gives
// them: trimmed, without a trailing slash, empty items dropped.
QStringList parseDirectoryServers(const QString& list);

// Requests to the directory, each tried on the servers in turn until one
// answers with success. The servers are the given ones, else discovered at
// the first request (and again after a discovery that found none); a
// request starts with the server that last answered. get() blocks and may
// run on several threads at once.
class DirectoryConnection {
public:
    static constexpr const char* kNoServer = "No directory server answered";

    // budget: no further server is tried once a request has taken this long.
    DirectoryConnection(MemoryFetcher& fetcher, ServerResolver& resolver, QStringList servers,
                        QString userAgent,
                        std::chrono::milliseconds budget = std::chrono::seconds(60));

    // reply.failure, when no server answered with success: the last HTTP
    // status one gave, else kNoServer.
    MemoryReply get(const QString& pathAndQuery, const std::atomic<bool>* cancelled = nullptr);

private:
    QStringList servers(int& first);
    void answered(const QString& server);

    MemoryFetcher& m_fetcher;
    ServerResolver& m_resolver;
    const bool m_discover;
    const QString m_userAgent;
    const std::chrono::milliseconds m_budget;
    std::mutex m_mutex;
    QStringList m_servers;
    int m_first = 0;
};
