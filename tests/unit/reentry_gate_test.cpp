/*
 * Checks a gate that lets work run at once when no operation is under way and otherwise queues it
 * until the outermost scope has ended. The queue is then emptied from the event loop, not by the
 * end of the scope itself, so each test has to pump events before it looks at the log. The log
 * records the order, which is what the tests are about: first in, first out, even when deferred
 * work starts operations, asks for more work or pumps events itself.
 */
#include "playback/ReentryGate.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include <string>
#include <vector>

namespace {

// Several passes, so that events posted while one pass runs are handled too.
void drainEvents() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

TEST(ReentryGateTest, IdleWorkRunsAtOnce) {
    ReentryGate gate;
    bool ran = false;
    gate.runWhenIdle([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(ReentryGateTest, WorkOfABusyTimeRunsInOrderAfterTheOutermostScope) {
    ReentryGate gate;
    std::vector<std::string> log;
    {
        const ReentryGate::Scope outer = gate.enter();
        gate.runWhenIdle([&] { log.push_back("a"); });
        {
            const ReentryGate::Scope inner = gate.enter();
            gate.runWhenIdle([&] { log.push_back("b"); });
        }
        // The inner scope has ended but the outer one has not, so pumping events here must release
        // nothing.
        drainEvents();
        EXPECT_TRUE(log.empty());
        log.push_back("operation ends");
    }
    EXPECT_EQ(log, std::vector<std::string>{"operation ends"});
    // Work that comes while the deferred work waits for the event loop runs
    // at once, behind it.
    gate.runWhenIdle([&] { log.push_back("c"); });
    EXPECT_EQ(log, (std::vector<std::string>{"operation ends", "a", "b", "c"}));
    // The release still pending in the event loop now finds an empty queue; the size shows that
    // nothing runs twice.
    drainEvents();
    EXPECT_EQ(log.size(), 4u);
    EXPECT_FALSE(gate.busy());
}

TEST(ReentryGateTest, DeferredWorkThatStartsAnOperationHoldsBackTheRest) {
    ReentryGate gate;
    std::vector<std::string> log;
    {
        const ReentryGate::Scope busy = gate.enter();
        gate.runWhenIdle([&] {
            const ReentryGate::Scope again = gate.enter();
            log.push_back("play starts");
            // Pumps events inside the nested scope: "stop" would land between the two play entries
            // if the gate did not count as busy again.
            drainEvents();
            log.push_back("play ends");
        });
        gate.runWhenIdle([&] { log.push_back("stop"); });
    }
    drainEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"play starts", "play ends", "stop"}));
}

TEST(ReentryGateTest, WorkAskedForByDeferredWorkKeepsItsPlaceInTheQueue) {
    ReentryGate gate;
    std::vector<std::string> log;
    {
        const ReentryGate::Scope busy = gate.enter();
        gate.runWhenIdle([&] {
            log.push_back("tick");
            // No scope is open at this point, yet the work must not run on the spot: it goes
            // behind "quit", which was queued earlier.
            gate.runWhenIdle([&] { log.push_back("command of the tick"); });
            log.push_back("tick ends");
        });
        gate.runWhenIdle([&] { log.push_back("quit"); });
    }
    drainEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"tick", "tick ends", "quit", "command of the tick"}));
}

// Deferred work that shows a box does not hold back what waits behind it,
// nor what arrives while the box is open, even when a second operation came
// and went inside the box.
TEST(ReentryGateTest, WorkBehindDeferredWorkThatShowsABoxRunsInsideTheBox) {
    ReentryGate gate;
    std::vector<std::string> log;
    const auto showBox = [&](const std::string& name) {
        log.push_back(name + " box opens");
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
        }
        log.push_back(name + " box closes");
    };
    {
        const ReentryGate::Scope busy = gate.enter();
        gate.runWhenIdle([&] {
            {
                // A second download, with work arriving while it runs.
                const ReentryGate::Scope again = gate.enter();
                // Queued behind "second". The first box then pumps events and opens the second,
                // and it is the pumping of the second that runs the tick, hence its place in the
                // expected order.
                gate.runWhenIdle([&] { log.push_back("tick"); });
            }
            showBox("first");
        });
        gate.runWhenIdle([&] { showBox("second"); });
    }
    drainEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"first box opens", "second box opens", "tick",
                                             "second box closes", "first box closes"}));
}

}  // namespace
