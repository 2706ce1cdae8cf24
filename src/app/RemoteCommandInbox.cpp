/*
 * Takes commands from other starts of the program out of the shared queue or the command file,
 * whichever channel the caller names. Without a queue, the shared channel simply yields nothing.
 */
#include "app/RemoteCommandInbox.h"

#include "app/CommandFile.h"
#include "app/SharedSlots.h"
#include "common/TimeSource.h"

#include <utility>

RemoteCommandInbox::RemoteCommandInbox(CommandQueue* queue, TimeSource& clock,
                                       std::string commandFile)
    : m_queue(queue), m_clock(clock), m_commandFile(std::move(commandFile)) {}

bool RemoteCommandInbox::takeStop(CommandChannel channel) {
    // Looks only at the oldest command: a stop waiting behind another one is not found, and the
    // other one stays in place.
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
    // Both channels use kCommandNone for "nothing to do"; callers get an empty optional instead.
    if (command == kCommandNone) {
        return std::nullopt;
    }
    return command;
}
