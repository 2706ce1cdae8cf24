/*
 * Checks how the program leaves a server that has gone silent, once in the middle of a stream and
 * once on the first connection. The first test puts a proxy between the program and the station,
 * stalls it and times the next connection that the proxy accepts. The second serves a playlist
 * that leads to a listener which never answers, and reads the outcome from the history file and
 * the program's output.
 */
#include "support/E2eHarness.h"
#include "support/LoopbackHttpServer.h"
#include "support/QtPrinters.h"
#include "support/StallingProxy.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QUrl>

#include <cstdio>

namespace dp = displayProtocol;

namespace {

using namespace std::chrono;

// While data flows nothing happens; then the server goes silent: a new
// connection follows within 12 s, the titles come back, and the program
// takes a command file while it waits.
TEST(StallWatchdogTest, ASilentServerIsLeftWithinTwelveSecondsAndTheTitlesComeBack) {
    LocalStation& station = LocalStation::shared();
    ASSERT_EQ(station.error(), QString());
    const QString stream = station.value(QStringLiteral("STREAM_MP3"));
    const QStringList titles = station.titles(QStringLiteral("MP3_TITLES"));
    StallingProxy proxy(QUrl(stream).port());
    ASSERT_NE(proxy.port(), 0);
    E2eSandbox sandbox;
    ASSERT_EQ(sandbox.error(), QString());
    QProcess* process =
        sandbox.startRunningCopy({{QStringLiteral("Proxied MP3"), proxy.through(stream)}},
                                 E2eSandbox::settingsBytes(0, true, false));
    ASSERT_NE(process, nullptr);
    const auto titleShown = [&](const QByteArray& bytes) {
        return dp::trackShown(bytes, titles).has_value();
    };
    const auto stallsReported = [&] {
        return sandbox.output(*process).count(QLatin1String("no stream data"));
    };
    ASSERT_TRUE(sandbox.waitForDisplay(0, titleShown, kE2ePlayMs))
        << dp::readable(sandbox.display().bytes());

    // The number of connections so far is also the index of the next one: after 1 connection,
    // accepted()[1] is the first new one.
    const std::size_t playing = proxy.accepted().size();
    // The condition never holds, so this is a plain wait of 15 s, longer than the 12 s in which a
    // stalled stream has to be left.
    sandbox.waitFor([] { return false; }, 15000);
    EXPECT_EQ(stallsReported(), 0) << sandbox.output(*process).toStdString();
    EXPECT_EQ(proxy.accepted().size(), playing) << "a flowing stream was left";

    const qsizetype mark = sandbox.display().size();
    // Noted before the stall, so the measured time can come out slightly too long but not too
    // short.
    const StallingProxy::Clock::time_point stalledAt = StallingProxy::Clock::now();
    proxy.stall();
    ASSERT_TRUE(sandbox.writeFile(QStringLiteral("command"), "SHOW\r\n"));
    EXPECT_TRUE(sandbox.waitFor(
        [&] { return !QFile::exists(sandbox.workPath(QStringLiteral("command"))); }, kE2eStartMs))
        << "a command waits behind the silent stream";
    // Asserted, not just expected, since the next line uses the new connection's index.
    ASSERT_TRUE(sandbox.waitFor([&] { return proxy.accepted().size() > playing; }, kE2ePlayMs));
    const auto took = duration_cast<milliseconds>(proxy.accepted()[playing] - stalledAt);
    std::printf("stall watchdog: new connection %lld ms after the stall\n",
                static_cast<long long>(took.count()));
    EXPECT_LT(took, 12s);
    EXPECT_TRUE(sandbox.waitForDisplay(mark, titleShown, kE2ePlayMs))
        << dp::readable(sandbox.display().bytesFrom(mark));
    EXPECT_EQ(stallsReported(), 1) << sandbox.output(*process).toStdString();
    EXPECT_EQ(process->state(), QProcess::Running);
}

// A playlist whose one server takes the connection and never answers: it is
// tried three times, each try left after 10 s, then the station gives up and
// the history says why.
TEST(StallWatchdogTest, AFirstConnectionThatStallsIsTriedThreeTimesAndTheHistorySaysWhy) {
    const SilentListener silent;
    LoopbackHttpServer http;
    // The playlist has a single entry, so each new try has to go to the same silent server.
    http.route("/silent.pls", {200,
                               "[playlist]\nFile1=http://127.0.0.1:" +
                                   QByteArray::number(silent.port()) + "/live\nNumberOfEntries=1\n",
                               {"Content-Type: audio/x-scpls"}});
    E2eSandbox sandbox;
    ASSERT_EQ(sandbox.error(), QString());
    ASSERT_TRUE(sandbox.writeFile(
        QStringLiteral("Stations.settings"),
        E2eSandbox::stationsBytes({{QStringLiteral("Silent"), http.url("/silent.pls")}})));
    ASSERT_TRUE(sandbox.writeFile(QStringLiteral("Settings.settings"),
                                  E2eSandbox::settingsBytes(0, true, false)));
    QProcess& process = sandbox.start();
    ASSERT_TRUE(sandbox.becomesRunningCopy(process)) << sandbox.output(process).toStdString();

    const QByteArray failed = "\tSilent\t\tFailed: The server sent no data for 10 s\n";
    // Three tries of 10 s take about 30 s, so the wait has to be longer than that. It also ends
    // when the program exits, which the last check then reports.
    EXPECT_TRUE(sandbox.waitFor(
        [&] {
            return sandbox.readFile(QStringLiteral("History.txt")).contains(failed) ||
                   process.state() != QProcess::Running;
        },
        kE2ePlayMs))
        << sandbox.readFile(QStringLiteral("History.txt")).toStdString();
    // Each try reports its own stall, while the history gets one entry for all three.
    EXPECT_EQ(sandbox.output(process).count(QLatin1String("no stream data")), 3)
        << sandbox.output(process).toStdString();
    EXPECT_EQ(sandbox.readFile(QStringLiteral("History.txt")).count(failed), 1);
    EXPECT_EQ(process.state(), QProcess::Running);
}

}  // namespace
