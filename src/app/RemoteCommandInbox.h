#pragma once

#include "app/CommandFile.h"
#include "ui/CommandInbox.h"

#include <string>

class CommandQueue;

// The running copy's inbox: the command queue shared with later starts, taken
// one command at a time, and the `command` file in the working directory.
class RemoteCommandInbox final : public CommandInbox {
public:
    // queue stays valid for the inbox's lifetime; null when there is none.
    explicit RemoteCommandInbox(CommandQueue* queue, std::string commandFile = kCommandFileName);

    std::optional<OrvantaCommand> take(CommandChannel channel) override;
    // The command file holds one word that cannot be read without taking it.
    bool takeStop(CommandChannel channel) override;

private:
    CommandQueue* m_queue;
    std::string m_commandFile;
};
