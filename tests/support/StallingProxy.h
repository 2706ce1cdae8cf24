#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

// A TCP relay on 127.0.0.1 in front of another loopback port, on a thread of
// its own. stall() freezes every connection open at that moment: from then on
// it passes nothing either way and stays open, like a server that accepted
// and went silent. Connections made later pass again. Everything it holds
// closes when it is destroyed.
class StallingProxy {
public:
    using Clock = std::chrono::steady_clock;

    explicit StallingProxy(int upstreamPort);
    ~StallingProxy();
    StallingProxy(const StallingProxy&) = delete;
    StallingProxy& operator=(const StallingProxy&) = delete;

    int port() const { return m_port; }
    // address with its port replaced by the proxy's.
    QString through(const QString& address) const;
    void stall();
    // When each connection was accepted, in order.
    std::vector<Clock::time_point> accepted() const;

private:
    struct Link {
        int client;
        int upstream;
        bool stalled;
    };
    void run();

    int m_upstreamPort;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_stallNow{false};
    mutable std::mutex m_mutex;
    std::vector<Clock::time_point> m_accepted;
    std::vector<Link> m_links;  // the relay thread's own
    std::thread m_thread;
};
