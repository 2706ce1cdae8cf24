#pragma once

#include "app/CommandFile.h"
#include "common/UniqueFd.h"
#include "session/CommandInbox.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class QSocketNotifier;

class CommandQueue;
class TimeSource;

// The running copy's inbox: the command queue shared with later starts, taken
// one command at a time, and the `command` file in the data directory.
// Watching, a thread sleeps on the queue's post count and inotify watches the
// file's directory; both tell on the thread the inbox was made on.
class RemoteCommandInbox final : public CommandInbox {
public:
    // queue stays valid for the inbox's lifetime; null when there is none.
    // clock tells how long ago the command file was written.
    RemoteCommandInbox(CommandQueue* queue, TimeSource& clock, std::string commandFile);
    ~RemoteCommandInbox() override;
    RemoteCommandInbox(const RemoteCommandInbox&) = delete;
    RemoteCommandInbox& operator=(const RemoteCommandInbox&) = delete;

    std::optional<OrvantaCommand> take(CommandChannel channel) override;
    // The command file holds one word that cannot be read without taking it.
    bool takeStop(CommandChannel channel) override;
    // False where inotify cannot watch the command file's directory.
    bool watch(std::function<void()> arrived) override;
    bool pending() const override;

private:
    void readFileEvents();

    CommandQueue* m_queue;
    TimeSource& m_clock;
    std::string m_commandFile;
    std::function<void()> m_arrived;
    // Receives the watchers' calls; what is still queued for it dies with it.
    QObject m_receiver;
    UniqueFd m_inotify;
    std::unique_ptr<QSocketNotifier> m_fileNotifier;
    std::atomic<bool> m_stopping{false};
    std::thread m_queueWatcher;
};
