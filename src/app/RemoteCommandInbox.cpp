/*
 * Brings commands from two channels, the shared queue and a one-word file, to whoever asks for
 * them. Once watch() has succeeded, a sleeping thread and an inotify descriptor report that
 * something may have come, but they take nothing themselves: a command stays in place until take()
 * or takeStop() fetches it. The callback may therefore find nothing left to take.
 */
#include "app/RemoteCommandInbox.h"

#include "app/CommandFile.h"
#include "app/SharedSlots.h"
#include "common/TimeSource.h"

#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

RemoteCommandInbox::RemoteCommandInbox(CommandQueue* queue, TimeSource& clock,
                                       std::string commandFile)
    : m_queue(queue), m_clock(clock), m_commandFile(std::move(commandFile)) {}

RemoteCommandInbox::~RemoteCommandInbox() {
    if (m_queueWatcher.joinable()) {
        // The flag goes up before the wake. In the other order the thread could wake, still read
        // false and sleep again on the new post count, and join() would never return.
        m_stopping.store(true);
        m_queue->wakeWaiters();
        m_queueWatcher.join();
    }
}

bool RemoteCommandInbox::watch(std::function<void()> arrived) {
    // m_arrived is set only once the directory watch stands, so a failed attempt leaves the inbox
    // unchanged and may be repeated, while a second call after a success is refused.
    if (m_arrived) {
        return false;
    }
    UniqueFd inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    // The directory is watched because the file may not exist yet or may be replaced by a rename.
    // "/data/command" gives "/data/", a bare "command" gives ".".
    const std::string::size_type slash = m_commandFile.rfind('/');
    const std::string directory =
        slash == std::string::npos ? std::string(".") : m_commandFile.substr(0, slash + 1);
    if (!inotify.valid() ||
        ::inotify_add_watch(inotify.get(), directory.c_str(),
                            IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_ATTRIB) < 0) {
        return false;
    }
    m_arrived = std::move(arrived);
    m_inotify = std::move(inotify);
    m_fileNotifier = std::make_unique<QSocketNotifier>(m_inotify.get(), QSocketNotifier::Read);
    QObject::connect(m_fileNotifier.get(), &QSocketNotifier::activated, &m_receiver,
                     [this] { readFileEvents(); });
    if (m_queue != nullptr) {
        // Counted here, not on the thread: a post before it runs must wake it.
        m_queueWatcher = std::thread([this, seen = m_queue->posts()]() mutable {
            while (!m_stopping.load()) {
                seen = m_queue->waitForPost(seen);
                // The destructor's wake ends the wait too, and must not be announced as a command.
                if (!m_stopping.load()) {
                    QMetaObject::invokeMethod(
                        &m_receiver, [this] { m_arrived(); }, Qt::QueuedConnection);
                }
            }
        });
    }
    return true;
}

void RemoteCommandInbox::readFileEvents() {
    const std::string::size_type slash = m_commandFile.rfind('/');
    const std::string name =
        slash == std::string::npos ? m_commandFile : m_commandFile.substr(slash + 1);
    bool ours = false;
    alignas(inotify_event) std::array<char, 4096> buffer{};
    for (;;) {
        // The descriptor is non-blocking, so the loop drains it until read() fails with EAGAIN;
        // one batch then leads to at most one callback.
        const ssize_t got = ::read(m_inotify.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + at, sizeof event);
            // The name is padded with null bytes that event.len counts: comparing it as a C string
            // ignores them, while the step to the next event must include them.
            const char* eventName = buffer.data() + at + sizeof(inotify_event);
            // An overflow lost events, which may have been ours.
            ours =
                ours || (event.mask & IN_Q_OVERFLOW) != 0 || (event.len > 0 && name == eventName);
            at += ssize_t(sizeof(inotify_event) + event.len);
        }
    }
    if (ours) {
        m_arrived();
    }
}

bool RemoteCommandInbox::pending() const {
    return (m_queue != nullptr && !m_queue->empty()) ||
           commandFileAwaits(m_clock.exactNow(), m_commandFile);
}

bool RemoteCommandInbox::takeStop(CommandChannel channel) {
    // Only the front of the queue is looked at; a stop waiting behind another command stays there.
    if (channel == CommandChannel::SharedSlot) {
        return m_queue != nullptr && m_queue->takeIf(kCommandStop);
    }
    return takeCommandFile(
               m_clock.exactNow(), m_commandFile,
               [](const QString& word) { return commandFromWord(word) == kCommandStop; })
        .has_value();
}

std::optional<OrvantaCommand> RemoteCommandInbox::take(CommandChannel channel) {
    OrvantaCommand command = kCommandNone;
    if (channel == CommandChannel::SharedSlot) {
        if (m_queue != nullptr) {
            command = static_cast<OrvantaCommand>(m_queue->take());
        }
    } else if (const std::optional<QString> line =
                   takeCommandFile(m_clock.exactNow(), m_commandFile)) {
        command = commandFromWord(*line);
    }
    if (command == kCommandNone) {
        return std::nullopt;
    }
    return command;
}
