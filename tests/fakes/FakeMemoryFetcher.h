#pragma once

#include "playback/MemoryFetcher.h"

#include <QMap>
#include <QStringList>

#include <mutex>

// Answers in-memory requests from a table of URLs (the query counts); any
// other URL fails as an unreachable server. Records every URL asked, from
// any thread.
class FakeMemoryFetcher : public MemoryFetcher {
public:
    MemoryReply get(const MemoryRequest& request) override {
        const std::lock_guard lock(m_mutex);
        m_urls.append(request.url);
        MemoryReply reply;
        if (!m_bodies.contains(request.url)) {
            reply.failure = QStringLiteral("Could not connect to server");
            return reply;
        }
        reply.ok = true;
        reply.status = 200;
        reply.body = m_bodies.value(request.url);
        return reply;
    }

    void answer(const QString& url, const QByteArray& body) {
        const std::lock_guard lock(m_mutex);
        m_bodies.insert(url, body);
    }
    QStringList urls() const {
        const std::lock_guard lock(m_mutex);
        return m_urls;
    }

private:
    mutable std::mutex m_mutex;
    QMap<QString, QByteArray> m_bodies;
    QStringList m_urls;
};
