#pragma once

#include "app/CommandFile.h"
#include "ui/CommandInbox.h"

#include <atomic>
#include <cstdint>
#include <string>

// The running copy's inbox: the command slot shared with later starts, and the
// `command` file in the working directory.
class RemoteCommandInbox final : public CommandInbox {
public:
    // slot stays valid for the inbox's lifetime; null when there is none.
    explicit RemoteCommandInbox(std::atomic<std::int32_t>* slot,
                                std::string commandFile = kCommandFileName);

    std::optional<OrvantaCommand> take(CommandChannel channel) override;

private:
    std::atomic<std::int32_t>* m_slot;
    std::string m_commandFile;
};
