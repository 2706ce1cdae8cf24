#pragma once

#include "app/CommandFile.h"
#include "session/CommandInbox.h"

#include <string>

class CommandQueue;
class TimeSource;

// The running copy's inbox: the command queue shared with later starts, taken
// one command at a time, and the `command` file in the data directory.
class RemoteCommandInbox final : public CommandInbox {
public:
    // queue stays valid for the inbox's lifetime; null when there is none.
    // clock tells how long ago the command file was written.
    RemoteCommandInbox(CommandQueue* queue, TimeSource& clock, std::string commandFile);

    std::optional<OrvantaCommand> take(CommandChannel channel) override;
    // The command file holds one word that cannot be read without taking it.
    bool takeStop(CommandChannel channel) override;

private:
    CommandQueue* m_queue;
    TimeSource& m_clock;
    std::string m_commandFile;
};
