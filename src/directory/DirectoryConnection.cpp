/*
 * Builds the list of directory servers and sends a request to them one after another until one
 * succeeds. get() takes a copy of the list and a starting index from servers(), which fills the
 * list by discovery when it is empty, and reports a success through answered(), which moves the
 * start for later requests. The mutex guards the list and the index, and is not held while a
 * request runs.
 */
#include "directory/DirectoryConnection.h"

#include "directory/ServerResolver.h"

#include <random>

QStringList discoverDirectoryServers(ServerResolver& resolver,
                                     const std::function<void(QStringList&)>& shuffle) {
    QStringList names = resolver.serviceTargets(QStringLiteral("_api._tcp.radio-browser.info"));
    if (names.isEmpty()) {
        names = resolver.reverseNames(QStringLiteral("all.api.radio-browser.info"));
    }
    QStringList servers;
    for (const QString& name : names) {
        const QString server = QStringLiteral("https://") + name;
        if (!servers.contains(server)) {
            servers.append(server);
        }
    }
    if (shuffle) {
        shuffle(servers);
    }
    return servers;
}

QStringList parseDirectoryServers(const QString& list) {
    QStringList servers;
    for (const QString& item : list.split(u',')) {
        QString server = item.trimmed();
        // Request paths begin with a slash, so one left here would be doubled. An item of slashes
        // alone ends up empty and is dropped.
        while (server.endsWith(u'/')) {
            server.chop(1);
        }
        if (!server.isEmpty()) {
            servers.append(server);
        }
    }
    return servers;
}

// Members are initialised in the order the class declares them, so m_discover looks at servers
// before it is moved into m_servers. Declaring m_servers first would make it test a moved-from
// list.
DirectoryConnection::DirectoryConnection(MemoryFetcher& fetcher, ServerResolver& resolver,
                                         QStringList servers, QString userAgent,
                                         std::chrono::milliseconds budget)
    : m_fetcher(fetcher),
      m_resolver(resolver),
      m_discover(servers.isEmpty()),
      m_userAgent(std::move(userAgent)),
      m_budget(budget),
      m_servers(std::move(servers)) {}

QStringList DirectoryConnection::servers(int& first) {
    std::lock_guard lock(m_mutex);
    if (m_servers.isEmpty() && m_discover) {
        // Held during the lookup, so that requests at once share one discovery.
        m_servers = discoverDirectoryServers(m_resolver, [](QStringList& list) {
            std::shuffle(list.begin(), list.end(), std::mt19937(std::random_device()()));
        });
        m_first = 0;
    }
    first = m_first;
    return m_servers;
}

void DirectoryConnection::answered(const QString& server) {
    std::lock_guard lock(m_mutex);
    // indexOf gives -1 for a server not in the list, which becomes index 0.
    m_first = std::max<int>(0, static_cast<int>(m_servers.indexOf(server)));
}

MemoryReply DirectoryConnection::get(const QString& pathAndQuery,
                                     const std::atomic<bool>* cancelled) {
    const auto start = std::chrono::steady_clock::now();
    int first = 0;
    const QStringList servers = this->servers(first);
    MemoryReply failed;
    failed.failure = QString::fromLatin1(kNoServer);
    for (qsizetype i = 0; i < servers.size(); ++i) {
        // The first server is tried however long discovery took, since start is set before it. The
        // budget is only tested between servers and does not cut a running request short.
        if (i > 0 && std::chrono::steady_clock::now() - start >= m_budget) {
            break;
        }
        // Wraps round the list: with three servers and first = 2 the order is 2, 0, 1.
        const QString& server = servers.at((first + i) % servers.size());
        MemoryRequest request;
        request.url = server + pathAndQuery;
        request.headers = {"User-Agent: " + m_userAgent.toUtf8()};
        request.cancelled = cancelled;
        MemoryReply reply = m_fetcher.get(request);
        if (reply.ok) {
            answered(server);
            return reply;
        }
        if (reply.cancelled) {
            return reply;
        }
        // A failure without an HTTP error status leaves failed alone, so a 503 from one server is
        // still reported when the next cannot be reached.
        if (reply.status >= 400) {
            failed.status = reply.status;
            failed.failure = reply.failure;
        }
    }
    return failed;
}
