/*
 * Drives a tty through a non-blocking descriptor. open locks and configures a local descriptor and
 * hands it to m_fd only when everything has succeeded, so a valid m_fd means a port ready for use.
 * writeByte waits for room with poll, whereas writeAvailable takes what fits at once. close uses
 * pendingOutput to give the queue time to empty before it releases the port.
 */
#include "display/TermiosSerialDevice.h"

#include "display/TermiosBaudRate.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <cerrno>

#include <array>
#include <thread>
#include <utility>

namespace {

constexpr std::chrono::milliseconds kCloseDrainWait{1000};
constexpr std::chrono::milliseconds kDrainPoll{10};

// Matches exact rates only: 9600 gives B9600, while 31250 returns false and leaves code untouched,
// which sends configure to the arbitrary-rate call.
bool standardSpeed(int rate, speed_t& code) {
    static constexpr std::array<std::pair<int, speed_t>, 30> table{{
        {50, B50},           {75, B75},           {110, B110},         {134, B134},
        {150, B150},         {200, B200},         {300, B300},         {600, B600},
        {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
        {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
        {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
        {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
        {3500000, B3500000}, {4000000, B4000000},
    }};
    for (const auto& [value, speed] : table) {
        if (value == rate) {
            code = speed;
            return true;
        }
    }
    return false;
}

bool characterSize(int dataBits, tcflag_t& size) {
    switch (dataBits) {
        case 5:
            size = CS5;
            return true;
        case 6:
            size = CS6;
            return true;
        case 7:
            size = CS7;
            return true;
        case 8:
            size = CS8;
            return true;
        default:
            return false;
    }
}

// Changes the four line settings and nothing else the port would keep.
bool configure(int fd, const LineSettings& settings) {
    // Starting from the port's current settings is what lets Keep and the flags not touched here
    // survive. Unsupported values return before tcsetattr, so they leave the port unchanged.
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0 || settings.baudRate <= 0) {
        return false;
    }
    speed_t speed = 0;
    const bool standard = standardSpeed(settings.baudRate, speed);
    if (standard && (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0)) {
        return false;
    }
    tcflag_t size = 0;
    if (!characterSize(settings.dataBits, size)) {
        return false;
    }
    // The size is a field of several bits, so the old value is cleared first; combining CS7 with a
    // leftover CS8 would still read as CS8.
    tio.c_cflag = (tio.c_cflag & ~CSIZE) | size;

    switch (settings.parity) {
        case LineSettings::Parity::None:
            // CMSPAR turns odd and even parity into mark and space, so each explicit choice clears
            // it.
            tio.c_cflag &= ~(PARENB | PARODD | CMSPAR);
            break;
        case LineSettings::Parity::Odd:
            tio.c_cflag = (tio.c_cflag & ~CMSPAR) | PARENB | PARODD;
            break;
        case LineSettings::Parity::Even:
            tio.c_cflag = (tio.c_cflag & ~(PARODD | CMSPAR)) | PARENB;
            break;
        case LineSettings::Parity::Keep:
            break;
    }
    switch (settings.stopBits) {
        case LineSettings::StopBits::One:
            tio.c_cflag &= ~CSTOPB;
            break;
        // Linux cannot send 1.5 stop bits; a receiver set to 1.5 takes 2.
        case LineSettings::StopBits::OneAndHalf:
        case LineSettings::StopBits::Two:
            tio.c_cflag |= CSTOPB;
            break;
        case LineSettings::StopBits::Keep:
            break;
    }
    // The display protocol is plain bytes: newline translation would turn LF
    // into CR LF, and echo would send whatever the display says back to it.
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL);

    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        return false;
    }
    // A rate outside the table is set last, because tio still carries the port's former speed and
    // tcsetattr would write that back over it.
    return standard || setArbitraryBaudRate(fd, settings.baudRate);
}

}  // namespace

TermiosSerialDevice::~TermiosSerialDevice() {
    close();
}

bool TermiosSerialDevice::open(const QString& portName, const LineSettings& settings) {
    close();
    const QByteArray path = QFile::encodeName(portName);
    if (path.isEmpty()) {
        return false;
    }
    // O_NONBLOCK keeps the open from waiting for a carrier and makes a full queue show up as
    // EAGAIN, which both write methods rely on. O_CLOEXEC keeps programs started later from
    // inheriting the port.
    UniqueFd fd(::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        return false;
    }
    struct stat info {};
    // The check is made on the open descriptor, so it concerns the very file that will be used. A
    // character device that is no terminal, such as /dev/null, is turned away by isatty.
    if (::fstat(fd.get(), &info) != 0 || !S_ISCHR(info.st_mode) || !::isatty(fd.get())) {
        return false;
    }
    // LOCK_NB makes a port locked by another program fail at once instead of blocking the caller.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd.get(), TIOCEXCL) != 0) {
        return false;
    }
    if (!configure(fd.get(), settings)) {
        // Otherwise the refused port would stay barred to everyone else.
        ::ioctl(fd.get(), TIOCNXCL);
        return false;
    }
    m_fd = std::move(fd);
    return true;
}

void TermiosSerialDevice::close() {
    if (!m_fd.valid()) {
        return;
    }
    // The kernel's own close waits up to 30 s for a held line to take its queue.
    const auto deadline = std::chrono::steady_clock::now() + kCloseDrainWait;
    // The queue is checked every 10 ms for up to 1000 ms. A failed query gives -1, which is not
    // above zero, so a port that has gone away ends the wait immediately.
    while (pendingOutput() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kDrainPoll);
    }
    if (pendingOutput() > 0) {
        ::tcflush(m_fd.get(), TCOFLUSH);
    }
    ::ioctl(m_fd.get(), TIOCNXCL);
    m_fd.reset();
}

SerialDevice::WriteResult TermiosSerialDevice::writeByte(std::uint8_t byte,
                                                         std::chrono::milliseconds wait) {
    if (!m_fd.valid()) {
        return WriteResult::Failed;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const ssize_t written = ::write(m_fd.get(), &byte, 1);
        if (written == 1) {
            return WriteResult::Written;
        }
        // An interrupted write or a full queue is not a failure and falls through to the wait
        // below.
        if (written < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return WriteResult::Failed;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The deadline is tested after the write, so even a wait of zero gets one attempt. When
        // poll times out, the loop tries the write once more before it reports TimedOut.
        if (left.count() <= 0) {
            return WriteResult::TimedOut;
        }
        pollfd waiter{m_fd.get(), POLLOUT, 0};
        const int ready = ::poll(&waiter, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            return WriteResult::Failed;
        }
        // A hang-up or error without room to write makes poll return at once, so going on would
        // spin until the deadline.
        if (ready > 0 && (waiter.revents & POLLOUT) == 0) {
            return WriteResult::Failed;
        }
    }
}

std::ptrdiff_t TermiosSerialDevice::writeAvailable(const std::uint8_t* bytes,
                                                   std::ptrdiff_t count) {
    if (!m_fd.valid()) {
        return -1;
    }
    for (;;) {
        // The kernel may take fewer bytes than asked: if 10 of 32 fit, 10 is returned and the
        // other 22 stay with the caller.
        const ssize_t written = ::write(m_fd.get(), bytes, static_cast<std::size_t>(count));
        if (written >= 0) {
            return written;
        }
        if (errno != EINTR) {
            // A full queue gives 0, which keeps it apart from the -1 of a port that refused.
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
        }
    }
}

int TermiosSerialDevice::pendingOutput() {
    int queued = 0;
    if (!m_fd.valid() || ::ioctl(m_fd.get(), TIOCOUTQ, &queued) != 0) {
        return -1;
    }
    return queued;
}
