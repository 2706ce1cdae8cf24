#pragma once

#include "session/RemoteCommand.h"

#include <functional>
#include <optional>

// The two ways a remote command reaches the running copy. A tick looks at the
// shared slot first and at the command file last.
enum class CommandChannel { SharedSlot, CommandFile };

// Where remote commands wait until the session takes them. Taking clears the
// command at its source, so each command is carried out once even when it
// opens a box in which further ticks run.
class CommandInbox {
public:
    virtual ~CommandInbox() = default;
    virtual std::optional<OrvantaCommand> take(CommandChannel channel) = 0;
    // Takes the channel's next command only when it is a STOP, which may
    // be carried out while others wait. False when it is not, or when the
    // channel cannot tell without taking.
    virtual bool takeStop(CommandChannel channel) = 0;

    // Asks to be told, on the session's thread, whenever a command may have
    // arrived, so that the ticks can rest while nothing happens. False when
    // the inbox cannot tell: then the ticks never rest.
    virtual bool watch(std::function<void()> arrived) {
        static_cast<void>(arrived);
        return false;
    }
    // A command has arrived that cannot be taken yet (a command file still
    // being written, a queue another process holds): ticks go on meanwhile.
    virtual bool pending() const { return false; }
};
