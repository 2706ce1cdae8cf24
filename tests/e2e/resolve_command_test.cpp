/*
 * Runs the program with --resolve against an HTTP server on the loopback interface and compares
 * its exact output and exit status. Each case brings a function that sets up the server's routes,
 * the path to ask for and the expected text. The routes must be in place before the program
 * starts, since it fetches the address during the run. A last test covers the call without an
 * address, which needs no server.
 */
#include "support/CaseName.h"
#include "support/E2eHarness.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>
#include <QDir>

#include <functional>

namespace {

// orvanta --resolve: what a station's address would play, asked from a
// terminal with no display, no running copy and no file written.
struct ResolveCase {
    const char* name;
    // Called inside the test body, because the server it fills exists only there.
    std::function<void(LoopbackHttpServer&)> serve;
    QByteArray path;
    // The expected output; %1 stands for the server's address.
    const char* output;
    // 0 when at least one server is printed, 1 when the output is a message telling why there is
    // none.
    int status;
};

// Status and the other fields keep their defaults, so a case can change them afterwards, as the
// endless stream does.
LoopbackHttpServer::Response answer(const QByteArray& type, const QByteArray& body) {
    LoopbackHttpServer::Response response;
    response.headers = {"Content-Type: " + type};
    response.body = body;
    return response;
}

class ResolveCommandTest : public ::testing::TestWithParam<ResolveCase> {
protected:
    void SetUp() override {
        ASSERT_EQ(sandbox.error(), QString());
        // The xcb platform needs an X server, so the command has to do its work without bringing
        // up a window.
        sandbox.setVariable(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        sandbox.setVariable(QStringLiteral("DISPLAY"), QString());
    }

    E2eSandbox sandbox;
};

TEST_P(ResolveCommandTest, PrintsTheServersInTheirOrderOrWhyNone) {
    const ResolveCase& c = GetParam();
    LoopbackHttpServer server;
    c.serve(server);
    const QDir work(sandbox.workPath(QString()));
    // Hidden entries and directories count too, so a settings file or folder left behind by the
    // run shows up as a difference.
    const QStringList before =
        work.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    const E2eSandbox::Ended ended = sandbox.run({QStringLiteral("--resolve"), server.url(c.path)});

    ASSERT_TRUE(ended.finished);
    EXPECT_EQ(ended.status, c.status) << ended.output.toStdString();
    // The server's address is known only at run time, so it is put in here. It is taken with an
    // empty path; the slash after %1 comes from the expected text.
    EXPECT_EQ(ended.output,
              QString::fromUtf8(c.output).replace(QStringLiteral("%1"), server.url("")));
    EXPECT_EQ(work.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ResolveCommandTest,
    ::testing::Values(
        ResolveCase{"Stream",
                    [](LoopbackHttpServer& server) {
                        // The body has no end, so a run that read it through before answering
                        // would not finish and the check on ended.finished would fail.
                        LoopbackHttpServer::Response live =
                            answer("audio/mpeg",
                                   QByteArray("\xFF\xFB\x90\x64", 4) + QByteArray(413, '\0'));
                        live.endless = true;
                        server.route("/live", live);
                        LoopbackHttpServer::Response once;
                        // The expected line holds the address the redirect leads to, query
                        // included, and not /station. A stream has no title, so nothing follows
                        // the tab.
                        once.status = 302;
                        once.headers = {"Location: /live?token=1"};
                        once.uses = 1;
                        server.route("/station", once);
                    },
                    "/station", "%1/live?token=1\t\n", 0},
        ResolveCase{"Pls",
                    [](LoopbackHttpServer& server) {
                        // Three entries give two lines. The ftp one is dropped, File2 keeps its
                        // UTF-8 title, and file3 counts despite the small letter and the spaces
                        // round its equals sign. Its bare b.mp3 is resolved against the playlist's
                        // own address, giving %1/b.mp3 with an empty title.
                        server.route(
                            "/list.pls",
                            answer("audio/x-scpls",
                                   "[playlist]\r\nnumberofentries=3\r\n"
                                   "File1=ftp://127.0.0.1/refused\r\n"
                                   "File2=http://127.0.0.1:9/a\r\nTitle2=Caf\xC3\xA9 One\r\n"
                                   "file3 = b.mp3\r\n"));
                    },
                    "/list.pls", "http://127.0.0.1:9/a\tCafé One\n%1/b.mp3\t\n", 0},
        ResolveCase{
            "WebPage",
            [](LoopbackHttpServer& server) {
                // The fetch itself succeeds; the failure comes from what was fetched.
                server.route("/radio", answer("text/html; charset=utf-8",
                                              "<!DOCTYPE html>\n<html><body>Listen</body></html>"));
            },
            "/radio", "orvanta: The address is a web page, not a stream or a playlist.\n", 1},
        ResolveCase{"EmptyPlaylist",
                    [](LoopbackHttpServer& server) {
                        // A playlist with a header but no entry has a message of its own, apart
                        // from the one for a web page.
                        server.route("/empty.m3u", answer("audio/x-mpegurl", "#EXTM3U\n"));
                    },
                    "/empty.m3u", "orvanta: The playlist names no server that can be played.\n",
                    1}),
    CaseName());

// Stands outside the fixture because it has neither a case nor a server.
TEST(ResolveCommandUsage, WithoutAnAddressItSaysHowAndFails) {
    E2eSandbox sandbox;
    ASSERT_EQ(sandbox.error(), QString());
    const E2eSandbox::Ended ended = sandbox.run({QStringLiteral("--resolve")});
    ASSERT_TRUE(ended.finished);
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.output, QStringLiteral("Usage: orvanta --resolve ADDRESS\n"));
}

}  // namespace
