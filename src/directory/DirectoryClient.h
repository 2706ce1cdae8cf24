#pragma once

#include "directory/DirectoryStation.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <memory>

class DirectoryConnection;

struct DirectorySearch {
    DirectoryQuery query;
    std::vector<DirectoryStation> stations;
    int served = 0;  // the page's entries as the directory sent them
    QString error;   // empty on success
};

// Searches the directory and counts clicks off the user-interface thread.
// The object lives on the user-interface thread and reports there; only the
// latest search reports, as a new one cancels the one in flight. Clicks are
// sent and forgotten. The destructor cancels what runs and waits for it.
class DirectoryClient : public QObject {
    Q_OBJECT
public:
    explicit DirectoryClient(DirectoryConnection& connection, QObject* parent = nullptr);
    ~DirectoryClient() override;

    void search(const DirectoryQuery& query);
    void cancel();
    bool searching() const { return m_searching; }
    void countClick(const QString& uuid);

Q_SIGNALS:
    void searchFinished(const DirectorySearch& result);

private:
    DirectoryConnection& m_connection;
    QThreadPool m_pool;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    std::atomic<bool> m_closing{false};
    bool m_searching = false;
};
