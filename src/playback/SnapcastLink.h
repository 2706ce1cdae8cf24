#pragma once

#include "common/UniqueFd.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>

// One TCP connection to a Snapcast server's stream source, carrying raw PCM.
// The connection is made without blocking: start() begins it and advance(),
// called once per tick on the user-interface thread, finishes it. write()
// runs on a streaming thread; a failed write drops the connection, which
// the next advance() reports. Writes never raise SIGPIPE.
class SnapcastLink {
public:
    enum class State { Idle, Connecting, Connected, Failed };

    static constexpr std::chrono::milliseconds kConnectLimit{2000};

    SnapcastLink() = default;
    ~SnapcastLink();
    SnapcastLink(const SnapcastLink&) = delete;
    SnapcastLink& operator=(const SnapcastLink&) = delete;

    void start(const QString& host, int port, std::chrono::milliseconds now);
    State advance(std::chrono::milliseconds now);
    void close();
    State state() const { return m_state; }
    // Why the latest attempt failed, in words; empty when none did.
    const QString& failure() const { return m_failure; }

    // Sends all of data, or drops the connection. Any thread.
    void write(const void* data, std::size_t size);

private:
    void fail(const QString& reason);

    UniqueFd m_pending;
    std::chrono::milliseconds m_startedAt{0};
    State m_state = State::Idle;
    QString m_failure;
    std::mutex m_mutex;
    UniqueFd m_connected;  // under m_mutex
    std::atomic<bool> m_broken{false};
};
