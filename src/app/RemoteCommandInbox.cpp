#include "app/RemoteCommandInbox.h"

#include "app/CommandFile.h"

#include <chrono>
#include <utility>

RemoteCommandInbox::RemoteCommandInbox(std::atomic<std::int32_t>* slot, std::string commandFile)
    : m_slot(slot), m_commandFile(std::move(commandFile)) {}

std::optional<OrvantaCommand> RemoteCommandInbox::take(CommandChannel channel) {
    OrvantaCommand command = kCommandNone;
    if (channel == CommandChannel::SharedSlot) {
        if (m_slot != nullptr) {
            command = static_cast<OrvantaCommand>(m_slot->exchange(kCommandNone));
        }
    } else if (const std::optional<QString> line =
                   takeCommandFile(std::chrono::system_clock::now(), m_commandFile)) {
        command = commandFromWord(*line);
    }
    if (command == kCommandNone) {
        return std::nullopt;
    }
    return command;
}
