/*
 * Runs directory searches and click reports on a small thread pool so that the caller does not
 * block. A search makes its path, fetches and parses on a worker, then posts its result back to
 * the object's thread, which emits searchFinished. Each search has its own shared cancel flag,
 * held by both the object and its worker, while click requests share m_closing.
 */
#include "directory/DirectoryClient.h"

#include "directory/DirectoryConnection.h"

#include <QPointer>

DirectoryClient::DirectoryClient(DirectoryConnection& connection, QObject* parent)
    : QObject(parent), m_connection(connection) {
    // A cancelled search may still wait on its name lookup; one beside it
    // keeps the next search from queueing behind it.
    m_pool.setMaxThreadCount(3);
}

DirectoryClient::~DirectoryClient() {
    // Clicks still queued see this and send nothing. The wait must end before the members go,
    // since the tasks use this.
    m_closing = true;
    cancel();
    m_pool.waitForDone();
}

void DirectoryClient::cancel() {
    if (m_cancelled) {
        m_cancelled->store(true);
        m_cancelled.reset();
    }
    m_searching = false;
}

void DirectoryClient::search(const DirectoryQuery& query) {
    cancel();
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_cancelled = cancelled;
    m_searching = true;
    m_pool.start([this, query, cancelled] {
        const MemoryReply reply = m_connection.get(directorySearchPath(query), cancelled.get());
        if (cancelled->load()) {
            return;
        }
        DirectorySearch result;
        result.query = query;
        if (reply.ok) {
            DirectoryPage page = parseDirectoryStations(reply.body);
            result.stations = std::move(page.stations);
            result.served = page.served;
            result.error = page.error;
        } else {
            result.error = reply.failure;
        }
        QMetaObject::invokeMethod(
            this,
            [this, cancelled, result = std::move(result)] {
                // Checked again because cancel() may run after the result was queued. Both run on
                // the object's thread, so a stale result cannot clear the newer search's state.
                if (cancelled->load()) {
                    return;
                }
                m_cancelled.reset();
                m_searching = false;
                Q_EMIT searchFinished(result);
            },
            Qt::QueuedConnection);
    });
}

void DirectoryClient::countClick(const QString& uuid) {
    if (uuid.isEmpty()) {
        return;
    }
    m_pool.start([this, uuid] {
        if (!m_closing) {
            m_connection.get(directoryClickPath(uuid), &m_closing);
        }
    });
}
