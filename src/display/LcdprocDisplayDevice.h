#pragma once

#include "common/MonotonicClock.h"
#include "common/UniqueFd.h"
#include "display/CharacterDisplay.h"
#include "display/LcdprocProtocol.h"
#include "display/LcdprocScreen.h"
#include "display/LcdprocSocket.h"
#include "display/SerialDevice.h"

#include <QByteArray>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The display output on an LCDproc server, behind the serial device seam. The
// bytes written drive a 20x4 display model, and the model's lines go to the
// server as string widgets of one screen: only changed lines, at most once per
// update interval. The socket is non-blocking and every call returns at once:
// what the socket cannot take now waits in a small buffer, and while it waits
// no newer picture is queued, so a slow server only sees fewer, later updates.
// A refused connection, a closed one, a "huh?", an unreadable reply or a reply
// that does not come in time drops the connection; the device then connects
// again every reconnect interval, registers again and sends the current
// picture. A host name is resolved before every connection attempt on a
// thread of its own, so a slow resolver never holds the caller; its addresses
// are tried in turn. The line settings are ignored. Lives on the
// user-interface thread, whose event loop runs its service timer.
class LcdprocDisplayDevice final : public SerialDevice {
public:
    struct Timing {
        std::chrono::milliseconds updateInterval{100};
        std::chrono::milliseconds reconnectInterval{3000};
        std::chrono::milliseconds replyTimeout{5000};
        std::chrono::milliseconds serviceInterval{50};
    };

    // Turns a host name into addresses; called on a thread of its own.
    using Resolver = std::function<std::vector<LcdprocSocketAddress>(const LcdprocAddress&)>;

    // clock outlives the device. A zero service interval runs no timer, and
    // service() is then called by the owner.
    LcdprocDisplayDevice(Timing timing, const MonotonicClock& clock,
                         Resolver resolver = lcdprocResolve);
    ~LcdprocDisplayDevice() override;
    LcdprocDisplayDevice(const LcdprocDisplayDevice&) = delete;
    LcdprocDisplayDevice& operator=(const LcdprocDisplayDevice&) = delete;

    // False only for a name that is no well-formed lcdproc:// address; an
    // absent server or a name that does not resolve is tried again in the
    // background.
    bool open(const QString& portName, const LineSettings& settings) override;
    // Sends the last picture and removes the screen, as far as the socket
    // takes them at once.
    void close() override;
    WriteResult writeByte(std::uint8_t byte, std::chrono::milliseconds wait) override;
    int pendingOutput() override;
    std::ptrdiff_t writeAvailable(const std::uint8_t* bytes, std::ptrdiff_t count) override;

    // One round of socket work: connect, read replies, send updates.
    void service();
    // True while the screen is registered on a server.
    bool isRegistered() const { return m_link == Link::Ready; }
    // True while a host name is being resolved.
    bool isResolving() const { return m_link == Link::Resolving; }
    const CharacterDisplay& display() const { return m_display; }

private:
    enum class Link { Closed, Waiting, Resolving, Connecting, Greeting, Ready };
    // Filled by the resolving thread, read here once done is set; the thread
    // keeps its own reference, so a device that closes meanwhile is not waited for.
    struct Resolution {
        std::mutex lock;
        bool done = false;
        std::vector<LcdprocSocketAddress> addresses;
    };
    using TimePoint = std::chrono::milliseconds;  // on m_clock

    void startAttempt(TimePoint now);
    void takeResolution(TimePoint now);
    void startConnect(TimePoint now);
    void connectFailed(TimePoint now);
    void finishConnect(TimePoint now);
    void readReplies(TimePoint now);
    bool takeReply(const LcdprocReply& reply, TimePoint now);
    void queue(const QByteArray& commands, TimePoint now);
    void flush();
    void drop(TimePoint now, const QString& reason = {});

    Timing m_timing;
    const MonotonicClock& m_clock;
    Resolver m_resolver;
    std::optional<LcdprocAddress> m_address;
    std::shared_ptr<Resolution> m_resolution;
    std::vector<LcdprocSocketAddress> m_candidates;
    std::size_t m_candidate = 0;
    Link m_link = Link::Closed;
    UniqueFd m_socket;
    CharacterDisplay m_display;
    LcdprocScreen m_screen;
    LcdprocReplyReader m_reader;
    QByteArray m_out;
    int m_awaiting = 0;
    TimePoint m_nextAttempt{};
    TimePoint m_waitingSince{};
    TimePoint m_lastUpdate{};
    QString m_lastLogged;
    QTimer m_timer;
};
