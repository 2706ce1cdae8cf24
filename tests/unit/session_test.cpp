#include "session/Session.h"

#include "fakes/FakeStatusOutput.h"
#include "playback/MediaPlayer.h"
#include "support/CaseName.h"
#include "support/QtPrinters.h"
#include "support/WindowFixture.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QStringList>

namespace {

struct QuietViews : TunerEvents, ClockRadioEvents, TickEvents {
    void serversChanged() override {}
    void playlistFailed(const QString&) override {}
    void stopByClock() override {}
    void playForAlarm(const QString&) override {}
    void alarmToneChanged() override {}
    void sleepTimerChanged() override {}
    void polled() override { ++polls; }
    int polls = 0;
};

struct RecordingActions : SessionActions {
    void playSelectedStation() override { log << QStringLiteral("play"); }
    void nextStation() override { log << QStringLiteral("next"); }
    void previousStation() override { log << QStringLiteral("prev"); }
    void stopPlaying() override { log << QStringLiteral("stop"); }
    void playAddress(const QString& address, const QString& name) override {
        log << QStringLiteral("address ") + address + (name.isEmpty() ? QString() : " " + name);
    }
    void showWindow() override { log << QStringLiteral("show"); }
    void quit() override { log << QStringLiteral("quit"); }
    QStringList log;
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
            session.submit(Operation::remote(commandFromWord(words.at(1))));
        } else if (first == QStringLiteral("show")) {
            session.submit(Operation::show());
        } else if (first == QStringLiteral("quit")) {
            session.submit(Operation::quit());
        } else if (first == QStringLiteral("row")) {
            session.submit(Operation::play([this] { actions.log << QStringLiteral("row"); }));
        } else if (first == QStringLiteral("work")) {
            session.submit(Operation::work([this, w = words.at(1)] { actions.log << w; }));
        } else if (first == QStringLiteral("throw")) {
            session.submit(Operation::work([] { throw PlayerError(QStringLiteral("refused")); }));
        } else if (first == QStringLiteral("address")) {
            session.submit(Operation::playAddress(words.at(1), words.value(2)));
        } else {
            ADD_FAILURE() << "unknown step " << step.toStdString();
        }
    }

    // Submits the steps while a playlist download is awaited, then lets it end.
    void submitDuringADownload(const QStringList& steps) {
        {
            const ReentryGate::Scope download = gate.enter();
            for (const QString& step : steps) {
                submit(step);
            }
        }
        QCoreApplication::processEvents();
    }

    WindowFixture f;  // its fakes of the platform seams; no window is made
    QuietViews views;
    FakeStatusOutput status;
    RecordingActions actions;
    Session session{
        SessionServices{f.player, f.downloader, f.worker, f.serialDevice, f.registry, f.clock,
                        f.preferences, f.tone, f.steadyClock, f.files, f.inbox},
        SessionViews{actions, views, status, views, views}};
    ReentryGate& gate = session.tuner().gate();
};

struct OrderCase {
    const char* name;
    QStringList steps;     // submitted while a download is awaited
    QStringList expected;  // carried out, in order
};

class SessionOrderTest : public SessionTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(SessionOrderTest, WhatArrivesDuringADownloadRunsAfterItByTheRules) {
    submitDuringADownload(GetParam().steps);
    EXPECT_EQ(actions.log, GetParam().expected);
}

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
        const qsizetype before = actions.log.size();
        submit(QString::fromLatin1(step));
        EXPECT_EQ(actions.log.size(), before + 1) << step;
    }
    EXPECT_EQ(actions.log, QStringList({"next", "address a A", "stop", "show"}));
}

// A tick takes the shared slot's word, follows the player, then takes the
// command file's word; a tick with another id leaves the player alone.
TEST_F(SessionTest, ATickTakesTheSlotThenThePlayerThenTheFile) {
    f.inbox.post(CommandChannel::CommandFile, kCommandPrev);
    f.inbox.post(CommandChannel::SharedSlot, kCommandNext);
    f.inbox.post(CommandChannel::SharedSlot, kCommandShow);
    session.tick(0);
    EXPECT_EQ(actions.log, QStringList({"next", "prev"}));
    EXPECT_EQ(views.polls, 1);
    session.tick(1);
    EXPECT_EQ(actions.log, QStringList({"next", "prev", "show"}));
    EXPECT_EQ(views.polls, 1);
}

TEST_F(SessionTest, OnceEndedOnlyWorkMeantForTheEndRuns) {
    bool acknowledged = false;
    {
        const ReentryGate::Scope download = gate.enter();
        submit(QStringLiteral("next"));
        session.submit(Operation::workEvenAfterEnd([&] { acknowledged = true; }));
        session.end();
    }
    QCoreApplication::processEvents();
    submit(QStringLiteral("stop"));
    submit(QStringLiteral("work late"));

    EXPECT_TRUE(actions.log.isEmpty()) << actions.log.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(acknowledged);
    EXPECT_FALSE(session.running());
}

}  // namespace
