/*
 * Drives a session through submitted operations, ticks and inbox commands, and compares a log of
 * what it did. Callbacks on the fakes write downloads and player stops into the same log as the
 * window's actions, so the order between them can be checked. While the reentry gate is held, most
 * operations wait; they run once it is released and the event loop turns. The later tests let the
 * session tick on the event loop and check when the ticks rest and what wakes them.
 */
#include "session/Session.h"

#include "fakes/FakeStatusOutput.h"
#include "playback/MediaPlayer.h"
#include "support/CaseName.h"
#include "support/QtPrinters.h"
#include "support/WindowFixture.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QStringList>

#include <functional>

namespace {

const QString kRadio = QStringLiteral("http://radio.test/");

// The station list shows three stations with the middle one chosen, whose
// addresses name the operation that plays them.
struct QuietViews : TunerEvents, ClockRadioEvents, TickEvents, StationsView {
    void serversChanged() override {}
    void playlistFailed(const QString&) override {}
    void stopByClock() override {}
    void playForAlarm(const QString& address) override { alarmStations << address; }
    void alarmToneChanged() override {}
    void sleepTimerChanged() override {}
    // Counts the ticks that followed the player, which shows whether ticking goes on or rests.
    void polled() override { ++polls; }
    // Index 1 has a neighbour on both sides in a list of three, so previous and next lead to
    // different stations.
    int chosenStation() const override { return 1; }
    void showStations(const StationChange&) override {}
    void stationsNotSaved(const SaveResult&) override {}
    void stationsBackedUp(const QString&) override {}
    int polls = 0;
    QStringList alarmStations;
};

// The services are matched by position, so this order has to follow that of SessionServices.
SessionServices servicesOf(WindowFixture& f) {
    return {f.player,      f.downloader, f.worker,      f.serialDevice, f.registry, f.clock,
            f.preferences, f.tone,       f.steadyClock, f.files,        f.inbox,    f.recorder};
}

struct RecordingActions : SessionActions {
    explicit RecordingActions(QStringList& log) : log(log) {}
    void showWindow() override { log << QStringLiteral("show"); }
    void quit() override { log << QStringLiteral("quit"); }
    // Refers to the fixture's log, so these entries fall in line with those of the downloads and
    // the player.
    QStringList& log;
};

class SessionTest : public ::testing::Test {
protected:
    // Submits one step of a case: a named operation, "remote <WORD>", "work
    // <word>", "throw" (work that fails in the player) or "address <a> [name]".
    void submit(const QString& step) {
        const QStringList words = step.split(QLatin1Char(' '));
        const QString& first = words.first();
        if (first == QStringLiteral("play")) {
            session.submit(Operation::playSelected());
        } else if (first == QStringLiteral("next")) {
            session.submit(Operation::next());
        } else if (first == QStringLiteral("prev")) {
            session.submit(Operation::previous());
        } else if (first == QStringLiteral("stop")) {
            session.submit(Operation::stop());
        } else if (first == QStringLiteral("remote")) {
            // Words after the first are read with at(1), so a step of this kind must have one.
            session.submit(Operation::remote(commandFromWord(words.at(1))));
        } else if (first == QStringLiteral("show")) {
            session.submit(Operation::show());
        } else if (first == QStringLiteral("quit")) {
            session.submit(Operation::quit());
        } else if (first == QStringLiteral("row")) {
            // Counts as a request to play although it runs a callback, so a later stop drops it,
            // unlike "work".
            session.submit(Operation::play([this] { log << QStringLiteral("row"); }));
        } else if (first == QStringLiteral("work")) {
            session.submit(Operation::work([this, w = words.at(1)] { log << w; }));
        } else if (first == QStringLiteral("throw")) {
            session.submit(Operation::work([] { throw PlayerError(QStringLiteral("refused")); }));
        } else if (first == QStringLiteral("address")) {
            // The name is optional: value(2) gives an empty string when the step has no third
            // word.
            session.submit(Operation::playAddress(kRadio + QStringLiteral("address/") + words.at(1),
                                                  words.value(2)));
        } else {
            // Marks the test as failed but goes on, so a misspelt step cannot pass unnoticed.
            ADD_FAILURE() << "unknown step " << step.toStdString();
        }
    }

    // Submits the steps while a playlist download is awaited, then lets it end.
    void submitDuringADownload(const QStringList& steps) {
        {
            // The gate is held for the inner block only. It must be released before events are
            // processed, because the waiting operations run after that.
            const ReentryGate::Scope download = gate.enter();
            for (const QString& step : steps) {
                submit(step);
            }
        }
        QCoreApplication::processEvents();
    }

    // What the session did, in order: the operations of the window, each
    // address it started to play (by its path: "next", "address a") and
    // each stop of the player.
    QStringList log;
    WindowFixture f;  // its fakes of the platform seams; no window is made
    QuietViews views;
    FakeStatusOutput status;
    RecordingActions actions{log};
    // Declared after what it is given: members are built in this order and destroyed in reverse,
    // so the session goes before its fakes and views. The gate below belongs to the session and
    // must follow it.
    Session session{servicesOf(f), SessionViews{actions, views, status, views, views, views}};
    ReentryGate& gate = session.tuner().gate();

    void SetUp() override {
        // The addresses end in the operation that reaches them from the middle station, so a
        // download shows in the log as "prev", "play" or "next".
        session.stations().append({{QStringLiteral("P"), kRadio + QStringLiteral("prev")},
                                   {QStringLiteral("S"), kRadio + QStringLiteral("play")},
                                   {QStringLiteral("N"), kRadio + QStringLiteral("next")}});
        f.downloader.onDownload = [this](const QString& url) {
            log << url.mid(kRadio.size()).replace(QLatin1Char('/'), QLatin1Char(' '));
        };
        f.player.onCall = [this](const QString& call) {
            // Other calls to the player are left out, or they would stand between the entries
            // being compared.
            if (call == QStringLiteral("stop")) {
                log << call;
            }
        };
    }
};

struct OrderCase {
    const char* name;
    QStringList steps;     // submitted while a download is awaited
    QStringList expected;  // carried out, in order
};

class SessionOrderTest : public SessionTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(SessionOrderTest, WhatArrivesDuringADownloadRunsAfterItByTheRules) {
    submitDuringADownload(GetParam().steps);
    EXPECT_EQ(log, GetParam().expected);
}

// A stop removes the waiting requests to play, but keeps work and whatever comes after it. Remote
// words do not wait: in the third case the logged "next" comes from the remote, as the queued one
// is dropped by the remote stop, and the unknown word does nothing. A new address takes over the
// place of a waiting one, so "address c" runs ahead of "next". After a stop there is no such place
// left, and the address queues at the end.
INSTANTIATE_TEST_SUITE_P(
    Rules, SessionOrderTest,
    ::testing::Values(
        OrderCase{"InOrderOfArrival",
                  {"next", "show", "work a", "prev", "quit"},
                  {"next", "show", "a", "prev", "quit"}},
        OrderCase{"StopDropsThePlayRequestsBeforeIt",
                  {"next", "row", "address x", "play", "work a", "stop", "prev"},
                  {"a", "stop", "prev"}},
        OrderCase{"RemoteWordsRunAtOnceAndAStopDropsThePlayRequests",
                  {"next", "address x", "remote NEXT", "remote STOP", "play", "remote BOGUS"},
                  {"next", "stop", "play"}},
        OrderCase{"AnAddressReplacesTheOneThatWaitsInItsPlace",
                  {"address a", "next", "address b Bee", "address c"},
                  {"address c", "next"}},
        OrderCase{"AnAddressAfterAStopQueuesAnew",
                  {"address a", "stop", "address b"},
                  {"stop", "address b"}},
        OrderCase{"AFailingPlayerCallEndsOnlyItsOperation", {"throw", "next"}, {"next"}}),
    CaseName());

TEST_F(SessionTest, WithNoDownloadEveryOperationRunsAtOnce) {
    for (const char* step : {"next", "address a A", "stop", "show"}) {
        // The log has to grow by one entry within submit() itself, as no events are processed
        // here.
        const qsizetype before = log.size();
        submit(QString::fromLatin1(step));
        EXPECT_EQ(log.size(), before + 1) << step;
    }
    EXPECT_EQ(log, QStringList({"next", "address a", "stop", "show"}));
}

// A tick takes the shared slot's word, follows the player, then takes the
// command file's word; a tick with another id leaves the player alone.
TEST_F(SessionTest, ATickTakesTheSlotThenThePlayerThenTheFile) {
    // The file's command is posted first, to show that the order within a tick does not depend on
    // the order of arrival.
    f.inbox.post(CommandChannel::CommandFile, kCommandPrev);
    f.inbox.post(CommandChannel::SharedSlot, kCommandNext);
    f.inbox.post(CommandChannel::SharedSlot, kCommandShow);
    // Takes one word from each channel, so the second word in the slot waits for the next tick.
    session.tick(0);
    EXPECT_EQ(log, QStringList({"next", "prev"}));
    EXPECT_EQ(views.polls, 1);
    // Another id: the slot is still emptied and "show" runs, but the count of polls stays at 1.
    session.tick(1);
    EXPECT_EQ(log, QStringList({"next", "prev", "show"}));
    EXPECT_EQ(views.polls, 1);
}

TEST_F(SessionTest, OnceEndedOnlyWorkMeantForTheEndRuns) {
    bool acknowledged = false;
    {
        const ReentryGate::Scope download = gate.enter();
        submit(QStringLiteral("next"));
        session.submit(Operation::workEvenAfterEnd([&] { acknowledged = true; }));
        // Ends the session while two operations wait: "next" is dropped, and the work marked for
        // after the end still runs.
        session.end();
    }
    QCoreApplication::processEvents();
    // What is submitted after the end is ignored, so neither step reaches the log.
    submit(QStringLiteral("stop"));
    submit(QStringLiteral("work late"));

    EXPECT_TRUE(log.isEmpty()) << log.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(acknowledged);
    EXPECT_FALSE(session.running());
}

// With an inbox that tells when a command arrives, the ticks rest while
// nothing is under way, and whatever may start something brings them back.
class RestingSessionTest : public ::testing::Test {
protected:
    // Runs the event loop until done() holds; false if it never did.
    static bool within(const std::function<bool()>& done) {
        const QDeadlineTimer deadline(10'000);
        // The condition is checked before the deadline, so one that already holds succeeds without
        // running any events.
        while (!done()) {
            if (deadline.hasExpired()) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return true;
    }
    // Waits instead of asking once, because the session may need some more ticks before it comes
    // to rest.
    bool rests() {
        return within([this] { return session.resting(); });
    }

    WindowFixture f;
    // Set in a member initialiser because members are built in order: the flag has to be there
    // before the session below is constructed, and SetUp() would come too late.
    const bool watching = (f.inbox.canWatch = true);
    QStringList log;
    QuietViews views;
    FakeStatusOutput status;
    RecordingActions actions{log};
    Session session{servicesOf(f), SessionViews{actions, views, status, views, views, views}};

    void SetUp() override {
        // Two stations are enough here: the chosen index 1 is the second one, whose address ends
        // in "play".
        session.stations().append({{QStringLiteral("P"), kRadio + QStringLiteral("prev")},
                                   {QStringLiteral("S"), kRadio + QStringLiteral("play")}});
        f.downloader.onDownload = [this](const QString& url) { log << url; };
        session.startTicking();
    }
};

TEST_F(RestingSessionTest, ACommandWakesTheRestingTicksAndTheyRestAgainAfterTheStop) {
    ASSERT_TRUE(rests());
    // Processing events must not add a poll while the ticks rest.
    const int polls = views.polls;
    QCoreApplication::processEvents();
    EXPECT_EQ(views.polls, polls);

    f.inbox.post(CommandChannel::SharedSlot, kCommandPlay);
    // Posting only leaves the command in the inbox; this call plays the notice that wakes the
    // session.
    f.inbox.arrived();
    ASSERT_TRUE(within([this] { return !log.isEmpty(); }));
    EXPECT_EQ(log, QStringList{kRadio + QStringLiteral("play")});
    EXPECT_FALSE(session.resting()) << "a station is wanted";

    f.inbox.post(CommandChannel::CommandFile, kCommandStop);
    f.inbox.arrived();
    // An empty file channel shows that a tick has taken the stop; only then is it worth waiting
    // for the next rest.
    ASSERT_TRUE(within([this] { return f.inbox.waiting(CommandChannel::CommandFile) == 0; }));
    EXPECT_TRUE(rests());
}

TEST_F(RestingSessionTest, ASleepTimerAnOperationOrADisplayKeepsThemGoing) {
    ASSERT_TRUE(rests());
    session.clockRadio().startSleep(5);
    // Checked before any event runs, so starting the timer must itself end the rest.
    EXPECT_FALSE(session.resting());
    ASSERT_TRUE(within([this] { return views.polls > 3; }));
    EXPECT_FALSE(session.resting());
    session.clockRadio().cancelSleep();
    ASSERT_TRUE(rests());

    // Even work that does nothing wakes the ticks, after which they come to rest again.
    session.submit(Operation::work([] {}));
    EXPECT_FALSE(session.resting());
    ASSERT_TRUE(rests());

    session.openDisplayLink();
    ASSERT_TRUE(session.serial().isOpen());
    const int polls = views.polls;
    // Several more polls have to follow, which shows that an open display link keeps the ticks
    // going and does not just wake them once.
    ASSERT_TRUE(within([&] { return views.polls > polls + 5; }));
    EXPECT_FALSE(session.resting());
}

TEST_F(RestingSessionTest, TheAlarmRingsOnTimeOutOfARest) {
    ASSERT_TRUE(rests());
    AlarmSettings alarm;
    alarm.enabled = true;
    alarm.station = kRadio + QStringLiteral("alarm");
    // Two seconds before a full minute, which is the ring time.
    f.clock.time += 58 - QDateTime::fromSecsSinceEpoch(f.clock.time).time().second();
    // The fake clock now stands at second 58 of a minute, so 2 seconds more give a ring time with
    // second 0.
    alarm.time = QDateTime::fromSecsSinceEpoch(f.clock.time + 2).time();
    f.preferences.setAlarm(alarm);
    // An alarm that is set does not keep the ticks going, so the ring has to bring them back out
    // of a rest.
    ASSERT_TRUE(rests());
    EXPECT_TRUE(views.alarmStations.isEmpty());

    // The wall clock reaches the ring time while the ticks rest.
    f.clock.time += 2;
    // Both clocks move by the same 2 seconds, as they would in real time.
    f.steadyClock.advance(std::chrono::seconds(2));
    ASSERT_TRUE(within([this] { return !views.alarmStations.isEmpty(); }));
    // The list holds the alarm's station once, so the alarm has rung a single time by then.
    EXPECT_EQ(views.alarmStations, QStringList{alarm.station});
}

}  // namespace
