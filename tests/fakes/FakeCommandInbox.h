#pragma once

#include "session/CommandInbox.h"

#include <deque>
#include <functional>
#include <map>

// Hands out the commands a test posts, per channel, in order; records every
// take, so a test can tell which channels a tick looked at.
class FakeCommandInbox : public CommandInbox {
public:
    std::optional<OrvantaCommand> take(CommandChannel channel) override {
        takes.push_back(channel);
        std::deque<OrvantaCommand>& queue = m_waiting[channel];
        if (queue.empty()) {
            return std::nullopt;
        }
        const OrvantaCommand command = queue.front();
        queue.pop_front();
        return command;
    }

    bool takeStop(CommandChannel channel) override {
        std::deque<OrvantaCommand>& queue = m_waiting[channel];
        if (queue.empty() || queue.front() != kCommandStop) {
            return false;
        }
        queue.pop_front();
        return true;
    }

    // Tells the session when a command arrives only when canWatch is set.
    bool watch(std::function<void()> arrivedCall) override {
        if (canWatch) {
            arrived = std::move(arrivedCall);
        }
        return canWatch;
    }
    bool pending() const override { return false; }

    void post(CommandChannel channel, OrvantaCommand command) {
        m_waiting[channel].push_back(command);
    }
    std::size_t waiting(CommandChannel channel) const {
        const auto found = m_waiting.find(channel);
        return found == m_waiting.end() ? 0 : found->second.size();
    }

    std::vector<CommandChannel> takes;
    bool canWatch = false;
    std::function<void()> arrived;

private:
    std::map<CommandChannel, std::deque<OrvantaCommand>> m_waiting;
};
