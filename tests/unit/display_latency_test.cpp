/*
 * Measures how long a stop takes to show on a slow serial display. A pseudo-terminal stands in for
 * the line: StatusPoller writes through CSerial to the slave end, while a SlowReader thread drains
 * the master end at a limited pace and notes when each byte arrived. The test lets a long title
 * scroll, stops the player and keeps polling until the stop block is found among the bytes
 * received after that moment.
 */
#include "display/CSerial.h"
#include "display/TermiosSerialDevice.h"
#include "fakes/FakeMediaPlayer.h"
#include "fakes/FakeStatusOutput.h"
#include "fakes/FakeTimeSource.h"
#include "playback/StatusPoller.h"
#include "playback/Tuner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Tuning final : TuningState {
    const QString& currentServer() const override { return server; }
    const QString& stationName() const override { return name; }
    bool reconnecting() const override { return false; }
    bool waitingForNetwork() const override { return false; }
    QString server = QStringLiteral("http://127.0.0.1:1/s");
    QString name = QStringLiteral("Loopback FM");
};

// The far side of a pseudo-terminal, read no faster than a 9600 baud display
// takes its bytes: 960 a second, in slices of ten every 10 ms.
class SlowReader {
public:
    // m_thread is declared last, so the mutex, the buffer and the times exist before run() starts
    // using them.
    explicit SlowReader(int fd) : m_fd(fd), m_thread([this] { run(); }) {}
    ~SlowReader() {
        // Set before the join, or run() would not end.
        m_stop = true;
        m_thread.join();
    }

    // When the bytes after the first `from` ones first held needle, complete.
    std::optional<Clock::time_point> arrival(std::size_t from, const QByteArray& needle) {
        const std::lock_guard lock(m_mutex);
        const qsizetype at = m_bytes.indexOf(needle, static_cast<qsizetype>(from));
        if (at < 0) {
            return std::nullopt;
        }
        // m_times holds one entry per byte, so the last byte of the match gives the time: a
        // 15-byte needle found at 100 is dated by entry 114.
        return m_times.at(static_cast<std::size_t>(at + needle.size() - 1));
    }
    std::size_t size() {
        const std::lock_guard lock(m_mutex);
        return static_cast<std::size_t>(m_bytes.size());
    }

private:
    void run() {
        // Sleeping until points on a fixed schedule, not for 10 ms each time, keeps the time spent
        // reading from slowing the pace.
        auto next = Clock::now();
        while (!m_stop) {
            char slice[10];
            // The test makes this descriptor non-blocking: with nothing to read the call returns
            // -1 at once and the loop gets to look at m_stop.
            const ssize_t got = ::read(m_fd, slice, sizeof slice);
            if (got > 0) {
                // Bytes and times grow under one lock, so arrival() finds them equally long.
                const std::lock_guard lock(m_mutex);
                m_bytes.append(slice, got);
                m_times.insert(m_times.end(), static_cast<std::size_t>(got), Clock::now());
            }
            next += 10ms;
            std::this_thread::sleep_until(next);
        }
    }

    int m_fd;
    std::atomic<bool> m_stop = false;
    std::mutex m_mutex;
    QByteArray m_bytes;
    std::vector<Clock::time_point> m_times;
    std::thread m_thread;
};

// A long title scrolls on a display that drains at 960 bytes a second; STOP
// must reach the display as a whole stop block soon after, not once the
// scroller's backlog has drained.
TEST(DisplayLatencyTest, StopReachesASlowDisplayBehindAScrollingTitle) {
    int master = -1;
    int slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    // Raw mode stops the terminal layer from altering the bytes, such as adding a carriage return
    // to a line feed, which would spoil the search for the stop block.
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    TermiosSerialDevice device;
    CSerial serial(device);
    ASSERT_TRUE(serial.Open(QString::fromLatin1(name), QStringLiteral("9600"), QStringLiteral("8"),
                            QStringLiteral("1"), QStringLiteral("n")));
    FakeMediaPlayer player;
    FakeTimeSource clock;
    FakeStatusOutput output;
    Tuning tuning;
    PollerOptions options;
    StatusPoller poller(player, tuning, options, serial, clock, output);
    SlowReader reader(master);

    player.state = wmppsPlaying;
    player.online = true;
    player.artist = QStringLiteral("An Artist");
    player.title = QStringLiteral("A title far longer than the twenty columns of the display");
    auto tick = Clock::now();
    for (int i = 0; i < 400; ++i) {  // 4 s of scrolling
        poller.poll();
        tick += 10ms;
        std::this_thread::sleep_until(tick);
    }

    // Bytes already read are left out of the search, while a backlog still on its way is part of
    // it.
    const std::size_t mark = reader.size();
    player.state = wmppsStopped;
    player.online = false;
    const Clock::time_point stop = Clock::now();
    poller.poll();
    // CR LF CR, ten spaces, CR LF: 3 + 10 + 2 = 15 bytes.
    const QByteArray stopBlock = "\r\n\r" + QByteArray(10, ' ') + "\r\n";
    std::optional<Clock::time_point> shown;
    // Gives up after 1000 turns of 10 ms, about 10 s, well past the bound checked below.
    for (int i = 0; i < 1000 && !shown; ++i) {
        tick += 10ms;
        std::this_thread::sleep_until(tick);
        poller.poll();
        shown = reader.arrival(mark, stopBlock);
    }
    serial.Close();
    ::close(slave);
    ASSERT_TRUE(shown.has_value()) << "the stop block never arrived";
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*shown - stop).count();
    std::printf("STOP to the end of the stop block at 960 bytes/s: %lld ms\n",
                static_cast<long long>(ms));
    // The goal is 300 ms; the bound leaves room for a loaded machine.
    EXPECT_LT(ms, 2000);
    ::close(master);
}

}  // namespace
