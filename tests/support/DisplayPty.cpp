/*
 * Opens a pseudo-terminal pair and collects what is written to its serial side. The constructor
 * prepares both ends and a wake pipe, then starts a thread that polls the master and appends what
 * it reads to a buffer under a mutex; callers get copies of that buffer. Destruction goes the
 * other way: wake the thread, join it, then close the descriptors.
 */
#include "support/DisplayPty.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

DisplayPty::DisplayPty() {
    if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0) {
        m_error = QStringLiteral("openpty: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    termios raw{};
    ::tcgetattr(m_slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(m_slave, TCSANOW, &raw);
    m_portName = QFile::decodeName(::ttyname(m_slave));
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("pipe: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // Started last, so the thread finds its descriptors open; after an early return it stays
    // unjoinable, which the destructor checks.
    m_reader = std::thread([this] { read(); });
}

DisplayPty::~DisplayPty() {
    if (m_reader.joinable()) {
        const char stop = 0;
        [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &stop, 1);
        m_reader.join();
    }
    // Closed only after the join, since the reader polls two of these; -1 marks one that was not
    // opened.
    for (int fd : {m_wake[0], m_wake[1], m_slave, m_master}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void DisplayPty::read() {
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Checked before the data, so bytes still waiting in the terminal at shutdown are dropped.
        if (fds[1].revents != 0) {
            return;
        }
        if (fds[0].revents == 0) {
            continue;
        }
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            const std::lock_guard lock(m_mutex);
            m_bytes.append(buffer, n);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            // EIO comes while nobody holds the serial side; it is held here, so only a real
            // failure.
            return;
        }
    }
}

QByteArray DisplayPty::bytes() const {
    const std::lock_guard lock(m_mutex);
    return m_bytes;
}

qsizetype DisplayPty::size() const {
    const std::lock_guard lock(m_mutex);
    return m_bytes.size();
}

void DisplayPty::releaseExclusive() {
    ::ioctl(m_slave, TIOCNXCL);
}
