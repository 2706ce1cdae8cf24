/*
 * Plays a short tone through the real downloader and player, to check that both ask for the same
 * address under the same User-Agent. Each test sets up routes on the loopback server and then
 * calls play(), which resolves the address, keeps the resulting server list and hands its first
 * entry to the player. Afterwards the test compares the player's state, that list and the requests
 * the server recorded. Routes must be in place before play(), because the fetching starts there.
 */
#include "playback/CurlDownloader.h"
#include "playback/GstPlayer.h"
#include "playback/PlaylistFetch.h"
#include "playback/UserAgent.h"
#include "support/LoopbackHttpServer.h"
#include "support/QtPrinters.h"
#include "support/TestAudio.h"
#include "support/ToneFile.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <memory>

namespace {

// The address the downloader decided on is the one the player gets, asked
// for under the same name: real libcurl and playbin against loopback servers
// that answer a second fetch or a stranger differently.
class OneFetchTest : public ::testing::Test {
protected:
    // Runs once for the suite. An error is kept in s_error and asserted in each SetUp(), so every
    // test fails with the reason.
    static void SetUpTestSuite() { s_error = writeToneFile(QStringLiteral("fetch.ogg"), 4.0); }

    void SetUp() override {
        ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
        QFile file(QStringLiteral("fetch.ogg"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Like a radio stream: no length, so the player neither seeks nor asks for ranges.
        stream = {200, file.readAll(), {"Content-Type: application/ogg"}, false};
        QString error;
        player = createGstPlayer(testAudioSink(), &error);
        ASSERT_NE(player, nullptr) << error.toStdString();
    }

    // Resolves url as a request does and plays its first server until it
    // plays or fails.
    int play(const QString& url) {
        const ResolvedAddress resolved = resolveAddress(downloader, url, QString());
        EXPECT_TRUE(resolved.ok) << resolved.failure.toStdString();
        if (resolved.servers.isEmpty()) {
            return -1;
        }
        servers = resolved.servers;
        player->setUrl(resolved.servers.front());
        player->play();
        // After 30 s the current state is returned, so a stuck player fails the caller's check
        // instead of hanging the run.
        const QDeadlineTimer deadline(30000);
        for (;;) {
            player->refresh();
            const int state = player->playState();
            if (state == wmppsPlaying || state == wmppsReady || deadline.hasExpired()) {
                return state;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(5);
        }
    }

    static inline QString s_error;
    LoopbackHttpServer server;
    LoopbackHttpServer::Response stream;
    CurlDownloader downloader;
    std::unique_ptr<MediaPlayer> player;
    QStringList servers;
};

TEST_F(OneFetchTest, AStreamBehindARedirectThatWorksOncePlaysFromWhereItLed) {
    LoopbackHttpServer::Response once;
    once.status = 302;
    once.headers = {"Location: /live?token=1"};
    // A second request for /station no longer gets this redirect, so playing works only if the
    // player is given the address it led to.
    once.uses = 1;
    server.route("/station", once);
    server.route("/live", stream);

    EXPECT_EQ(play(server.url("/station")), wmppsPlaying) << player->lastError().toStdString();
    EXPECT_EQ(servers, QStringList{server.url("/live?token=1")});
    EXPECT_EQ(server.requestedPaths().count("/station"), 1);
}

TEST_F(OneFetchTest, AServerThatPlaysOnlyForTheProgramHearsItsNameFromBoth) {
    stream.onlyForUserAgent = kUserAgent;
    server.route("/live", stream);
    server.route("/list.pls", {200, "[playlist]\nFile1=/live\n", {"Content-Type: audio/x-scpls"}});

    EXPECT_EQ(play(server.url("/list.pls")), wmppsPlaying) << player->lastError().toStdString();
    const QList<QByteArray> heads = server.requestHeads();
    // The list and the stream take one request each at least; without this check the loop could
    // pass on the downloader's request alone.
    ASSERT_GE(heads.size(), 2);
    for (const QByteArray& head : heads) {
        // The line breaks around the header keep a longer name that merely begins with this one
        // from matching. The second form covers a header that ends the head.
        EXPECT_TRUE(head.contains("\nUser-Agent: " + QByteArray(kUserAgent) + "\n") ||
                    head.endsWith("\nUser-Agent: " + QByteArray(kUserAgent)))
            << head.toStdString();
    }
}

TEST_F(OneFetchTest, AStreamThatPlaysOnlyForTheProgramIsPlayedAsTheDownloaderJudgedIt) {
    stream.onlyForUserAgent = kUserAgent;
    server.route("/live", stream);

    EXPECT_EQ(play(server.url("/live")), wmppsPlaying) << player->lastError().toStdString();
    EXPECT_EQ(servers, QStringList{server.url("/live")});
}

}  // namespace
