#include "playback/ReconnectPolicy.h"

#include "fakes/FakeMonotonicClock.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using Action = ReconnectPolicy::Action;
using Kind = Action::Kind;

enum class Event { Start, Playing, Failed, Stalled, Poll, Suspend, Resume, Cancel, NetDown, NetUp };

struct Step {
    std::chrono::milliseconds advance;  // the clock moves first
    Event event;
    Action expected;
    bool retryPending;
    QList<bool> playable = {};  // for Start
    int first = 0;              // for Start
    QList<bool> local = {};     // for Start
};

const Action kNone{};
Action connect(int server) {
    return {Kind::Connect, server};
}
const Action kGiveUp{Kind::GiveUp, -1};

// Servers 0 and 2 play over http; server 1 is a refused local file.
const QList<bool> kList{true, false, true};

// One listener's evening, row by row.
const std::vector<Step> kSequence = {
    {0ms, Event::Start, connect(0), false, kList},
    // Failover before anything played: at once, past the refused entry.
    {0ms, Event::Failed, connect(2), false},
    {500ms, Event::Playing, kNone, false},
    // The source drops: the same server after 1 s.
    {10s, Event::Failed, kNone, true},
    {999ms, Event::Poll, kNone, true},
    {1ms, Event::Poll, connect(2), false},
    {0ms, Event::Poll, kNone, false},
    {0ms, Event::Failed, kNone, true},
    {1999ms, Event::Poll, kNone, true},
    {1ms, Event::Poll, connect(2), false},
    {0ms, Event::Failed, kNone, true},
    {4s, Event::Poll, connect(2), false},
    // The third failed attempt moves on to the next playable server, wrapping.
    {0ms, Event::Failed, kNone, true},
    {7999ms, Event::Poll, kNone, true},
    {1ms, Event::Poll, connect(0), false},
    // Less than 5 s of audio is a failed attempt; the delay goes on growing.
    {0ms, Event::Playing, kNone, false},
    {4999ms, Event::Failed, kNone, true},
    {16s, Event::Poll, connect(0), false},
    {0ms, Event::Failed, kNone, true},
    {32s, Event::Poll, connect(0), false},
    // Third failure on server 0: on to server 2, the delay at its bound.
    {0ms, Event::Failed, kNone, true},
    {60s, Event::Poll, connect(2), false},
    {0ms, Event::Failed, kNone, true},
    {59999ms, Event::Poll, kNone, true},
    {1ms, Event::Poll, connect(2), false},
    // 5 s of music end the drop: the next one starts again from 1 s.
    {0ms, Event::Playing, kNone, false},
    {5s, Event::Failed, kNone, true},
    {1s, Event::Poll, connect(2), false},
    // A stall counts the audio up to the last data, not the silence after it.
    {0ms, Event::Playing, kNone, false},
    {14s, Event::Stalled, kNone, true},
    {1999ms, Event::Poll, kNone, true},
    {1ms, Event::Poll, connect(2), false},
    {0ms, Event::Playing, kNone, false},
    {15s, Event::Stalled, kNone, true},
    {1s, Event::Poll, connect(2), false},
    {0ms, Event::Failed, kNone, true},
    // Suspended: nothing is tried, however long it lasts.
    {0ms, Event::Suspend, kNone, true},
    {10min, Event::Poll, kNone, true},
    // On resume at once, with the back-off from its start.
    {0ms, Event::Resume, connect(2), false},
    {0ms, Event::Failed, kNone, true},
    {1s, Event::Poll, connect(2), false},
    {0ms, Event::Failed, kNone, true},
    // STOP cancels the pending retry at once.
    {0ms, Event::Cancel, kNone, false},
    {10min, Event::Poll, kNone, false},
    {0ms, Event::Failed, kNone, false},
    // A list that never plays: failover to its end, then the error stays.
    {0ms, Event::Start, connect(1), false, {false, true, true}},
    {0ms, Event::Failed, connect(2), false},
    {0ms, Event::Failed, kGiveUp, false},
    {10min, Event::Poll, kNone, false},
    {0ms, Event::Resume, kNone, false},
    // A double-click on a refused row fails over to the rows after it.
    {0ms, Event::Start, connect(2), false, kList, 1},
    {0ms, Event::Start, kGiveUp, false, {false, false}},
    {0ms, Event::Start, kGiveUp, false, {}},
    // Playing while suspended, then resumed: its connection rarely survives
    // the sleep, so it is made again at once.
    {0ms, Event::Start, connect(0), false, kList},
    {0ms, Event::Playing, kNone, false},
    {0ms, Event::Suspend, kNone, false},
    {0ms, Event::Resume, connect(0), false},
    {40s, Event::Failed, kNone, true},
    {1s, Event::Poll, connect(0), false},
};

Action apply(ReconnectPolicy& policy, const MonotonicClock& clock, const Step& step) {
    switch (step.event) {
        case Event::Start:
            return policy.start(step.playable, step.first, step.local);
        case Event::Playing:
            policy.playing();
            return {};
        case Event::Failed:
            return policy.failed();
        case Event::Stalled:
            // As the tuner tells it, 10 s after the last data.
            return policy.stalled(clock.now() - 10s);
        case Event::Poll:
            return policy.poll();
        case Event::Suspend:
            policy.suspend();
            return {};
        case Event::Resume:
            return policy.resume();
        case Event::Cancel:
            policy.cancel();
            return {};
        case Event::NetDown:
            return policy.networkChanged(false);
        case Event::NetUp:
            return policy.networkChanged(true);
    }
    return {};
}

// The network comes and goes (kList's servers need it unless said otherwise).
const std::vector<Step> kNetworkSequence = {
    {0ms, Event::Start, connect(0), false, kList},
    {0ms, Event::Playing, kNone, false},
    // Down while playing: nothing until the stream fails, then it waits.
    {0ms, Event::NetDown, kNone, false},
    {10s, Event::Failed, kNone, true},
    {10min, Event::Poll, kNone, true},
    // Back: at once, and the back-off starts again from 1 s.
    {0ms, Event::NetUp, connect(0), false},
    {0ms, Event::NetUp, kNone, false},
    {0ms, Event::Failed, kNone, true},
    {1s, Event::Poll, connect(0), false},
    {0ms, Event::Failed, kNone, true},
    // A retry already waiting is made at once when the network comes back.
    {0ms, Event::NetDown, kNone, true},
    {0ms, Event::NetUp, connect(0), false},
    // Attempts failing while it is down are not counted and move nowhere.
    {0ms, Event::NetDown, kNone, false},
    {0ms, Event::Failed, kNone, true},
    {0ms, Event::NetUp, connect(0), false},
    {0ms, Event::NetDown, kNone, false},
    {0ms, Event::Failed, kNone, true},
    {0ms, Event::NetUp, connect(0), false},
    {0ms, Event::NetDown, kNone, false},
    {0ms, Event::Failed, kNone, true},
    {0ms, Event::NetUp, connect(0), false},
    {0ms, Event::Failed, kNone, true},
    {1s, Event::Poll, connect(0), false},
    // A request that never played does not fail over while it is down.
    {0ms, Event::NetDown, kNone, false},
    {0ms, Event::Start, connect(0), false, kList},
    {0ms, Event::Failed, kNone, true},
    {0ms, Event::NetUp, connect(0), false},
    {0ms, Event::Failed, connect(2), false},
    {0ms, Event::Failed, kGiveUp, false},
    // A server on this machine never waits for the network.
    {0ms, Event::NetDown, kNone, false},
    {0ms, Event::Start, connect(0), false, kList, 0, {true, false, false}},
    {0ms, Event::Playing, kNone, false},
    {0ms, Event::Failed, kNone, true},
    {1s, Event::Poll, connect(0), false},
    {0ms, Event::Playing, kNone, false},
    {0ms, Event::Suspend, kNone, false},
    {0ms, Event::Resume, connect(0), false},
    // Resumed while it is down: it waits, then connects as it comes back.
    {0ms, Event::Start, connect(0), false, kList},
    {0ms, Event::Playing, kNone, false},
    {0ms, Event::Suspend, kNone, false},
    {0ms, Event::NetUp, kNone, false},
    {0ms, Event::NetDown, kNone, false},
    {0ms, Event::Resume, kNone, true},
    {10min, Event::Poll, kNone, true},
    {0ms, Event::NetUp, connect(0), false},
    // Back while suspended: the resume does it.
    {0ms, Event::Failed, kNone, true},
    {0ms, Event::Suspend, kNone, true},
    {0ms, Event::NetDown, kNone, true},
    {0ms, Event::NetUp, kNone, true},
    {0ms, Event::Resume, connect(0), false},
    // STOP: nothing waits any more.
    {0ms, Event::NetDown, kNone, false},
    {0ms, Event::Cancel, kNone, false},
    {0ms, Event::NetUp, kNone, false},
};

// A first connection that the server takes but never feeds.
const std::vector<Step> kStallSequence = {
    {0ms, Event::Start, connect(0), false, {true, true}},
    {10s, Event::Stalled, kNone, true},
    {999ms, Event::Poll, kNone, true},
    {1ms, Event::Poll, connect(0), false},
    {10s, Event::Stalled, kNone, true},
    {2s, Event::Poll, connect(0), false},
    // The third try on it stalls too: on to the next server at once.
    {10s, Event::Stalled, connect(1), false},
    // A refused retry is a failed try as well.
    {10s, Event::Stalled, kNone, true},
    {1s, Event::Poll, connect(1), false},
    {0ms, Event::Failed, kNone, true},
    {2s, Event::Poll, connect(1), false},
    // Its tries are used up, and the list is not gone round: give up.
    {0ms, Event::Failed, kGiveUp, false},
    {10min, Event::Poll, kNone, false},
    // A retry that plays makes it a stream that played: its drop waits 1 s.
    {0ms, Event::Start, connect(0), false, {true, true}},
    {10s, Event::Stalled, kNone, true},
    {1s, Event::Poll, connect(0), false},
    {0ms, Event::Playing, kNone, false},
    {1s, Event::Failed, kNone, true},
    {1s, Event::Poll, connect(0), false},
};

struct Sequence {
    const char* name;
    const std::vector<Step>* steps;
};

class ReconnectPolicySequence : public ::testing::TestWithParam<Sequence> {};

TEST_P(ReconnectPolicySequence, FollowsItsRows) {
    FakeMonotonicClock clock;
    ReconnectPolicy policy(clock);
    const std::vector<Step>& steps = *GetParam().steps;
    for (std::size_t row = 0; row < steps.size(); ++row) {
        const Step& step = steps[row];
        clock.advance(step.advance);
        const Action action = apply(policy, clock, step);
        EXPECT_EQ(action.kind, step.expected.kind) << "row " << row;
        EXPECT_EQ(action.server, step.expected.server) << "row " << row;
        EXPECT_EQ(policy.retryPending(), step.retryPending) << "row " << row;
    }
}

INSTANTIATE_TEST_SUITE_P(Policy, ReconnectPolicySequence,
                         ::testing::Values(Sequence{"FailoverAndBackOff", &kSequence},
                                           Sequence{"Network", &kNetworkSequence},
                                           Sequence{"FirstConnectionStalls", &kStallSequence}),
                         CaseName());

TEST(ReconnectPolicyTest, SaysWhenItWaitsForTheNetwork) {
    FakeMonotonicClock clock;
    ReconnectPolicy policy(clock);
    policy.start({true});
    policy.playing();
    policy.failed();
    EXPECT_FALSE(policy.waitingForNetwork()) << "a retry waiting for its time";
    policy.networkChanged(false);
    EXPECT_TRUE(policy.waitingForNetwork());
    clock.advance(1h);
    EXPECT_EQ(policy.poll(), kNone);
    policy.networkChanged(true);
    EXPECT_FALSE(policy.waitingForNetwork());
}

TEST(ReconnectPolicyTest, TellsTheTimeLeftUntilTheRetry) {
    FakeMonotonicClock clock;
    ReconnectPolicy policy(clock);
    policy.start({true});
    policy.playing();
    EXPECT_EQ(policy.untilRetry(), std::nullopt);
    policy.failed();
    clock.advance(400ms);
    EXPECT_EQ(policy.untilRetry(), std::optional(600ms));
    EXPECT_TRUE(policy.wanted());
    EXPECT_EQ(policy.server(), 0);
    policy.cancel();
    EXPECT_FALSE(policy.wanted());
    EXPECT_EQ(policy.server(), -1);
}

// A stream that plays 10 s and drops, again and again, for five minutes:
// every connection played, so each retry waits 1 s and most of the time is
// heard.
TEST(ReconnectPolicyTest, AStreamThatDropsEveryTenSecondsIsRetriedAfterASecondEachTime) {
    FakeMonotonicClock clock;
    ReconnectPolicy policy(clock);
    const std::chrono::milliseconds end = clock.now() + 5min;
    std::chrono::milliseconds heard{0};
    std::string delays;
    Action action = policy.start({true});
    while (clock.now() < end) {
        ASSERT_EQ(action, connect(0));
        policy.playing();
        const std::chrono::milliseconds played =
            std::min<std::chrono::milliseconds>(10s, end - clock.now());
        clock.advance(played);
        heard += played;
        EXPECT_EQ(policy.failed(), kNone);
        const std::chrono::milliseconds wait = policy.untilRetry().value_or(0ms);
        delays += std::to_string(wait.count() / 1000) + " ";
        if (played == 10s) {
            EXPECT_EQ(wait, 1s);
        }
        clock.advance(wait);
        action = policy.poll();
    }
    std::printf("drops every 10 s: %lld s of 300 heard; delays: %s\n",
                static_cast<long long>(heard.count() / 1000), delays.c_str());
    EXPECT_GE(heard, 270s);
}

}  // namespace
