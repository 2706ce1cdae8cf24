#include "support/E2eSandbox.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

namespace {

// Context switches of the process's main thread so far: the 10 ms tick makes
// about a hundred a second, a resting program next to none.
long mainThreadSwitches(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/task/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    long total = 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:") ||
            line.startsWith("nonvoluntary_ctxt_switches:")) {
            total += line.mid(line.indexOf(':') + 1).trimmed().toLong();
        }
    }
    return total;
}

// Waits until a half second passes in which the main thread barely woke.
bool rests(qint64 pid) {
    const QDeadlineTimer deadline(kE2eStartMs);
    while (!deadline.hasExpired()) {
        const long before = mainThreadSwitches(pid);
        E2eSandbox::waitFor([] { return false; }, 500);
        const long after = mainThreadSwitches(pid);
        if (before < 0 || after < 0) {
            return false;
        }
        if (after - before < 10) {
            return true;
        }
    }
    return false;
}

// The real program with no display configured, stopped: its ticks rest, and
// both remote channels still reach it at once.
TEST(RestingTest, WithNoDisplayTheStoppedRadioRestsAndStillTakesBothRemoteChannels) {
    LoopbackHttpServer server;
    // Playlists that name no server: a request ends as soon as it is fetched.
    LoopbackHttpServer::Response empty;
    empty.body = "[playlist]\r\nNumberOfEntries=0\r\n";
    server.route("/one.pls", empty);
    server.route("/two.pls", empty);
    E2eSandbox sandbox;
    ASSERT_EQ(sandbox.error(), QString());
    ASSERT_TRUE(sandbox.setPortName(QString()));
    ASSERT_TRUE(sandbox.writeFile(
        QStringLiteral("Stations.settings"),
        E2eSandbox::stationsBytes({{QStringLiteral("One"), server.url("/one.pls")},
                                   {QStringLiteral("Two"), server.url("/two.pls")}})));
    ASSERT_TRUE(sandbox.writeFile(QStringLiteral("Settings.settings"),
                                  E2eSandbox::settingsBytes(0, false, false)));
    QProcess& running = sandbox.start();
    ASSERT_TRUE(sandbox.becomesRunningCopy(running)) << sandbox.output(running).toStdString();
    const qint64 pid = running.processId();

    ASSERT_TRUE(rests(pid)) << "the stopped radio's ticks go on";
    ASSERT_TRUE(sandbox.writeFile(QStringLiteral("command"), "PLAY\n"));
    EXPECT_TRUE(E2eSandbox::waitFor(
        [&] { return server.requestedPaths().contains(QByteArray("/one.pls")); }, kE2eStartMs))
        << "the command file was not taken";
    EXPECT_TRUE(E2eSandbox::waitFor(
        [&] { return !QFile::exists(sandbox.workPath(QStringLiteral("command"))); }, kE2eStartMs));

    ASSERT_TRUE(rests(pid)) << "the ticks did not rest again";
    const E2eSandbox::Ended forwarded = sandbox.run({QStringLiteral("NEXT")});
    ASSERT_TRUE(forwarded.finished);
    EXPECT_EQ(forwarded.status, 0);
    EXPECT_TRUE(E2eSandbox::waitFor(
        [&] { return server.requestedPaths().contains(QByteArray("/two.pls")); }, kE2eStartMs))
        << "the second start's word was not taken";
    EXPECT_EQ(running.state(), QProcess::Running);
}

}  // namespace
