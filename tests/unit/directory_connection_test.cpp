/*
 * Checks the way from finding directory mirrors to a search result on the user-interface thread.
 * Discovery is driven by a fake resolver that records its lookups. The connection tests fetch from
 * loopback HTTP servers and count what each was asked, which shows the failover order and the
 * remembered mirror. The client tests put DirectoryClient on top of such a connection and turn the
 * Qt event loop by hand, since results arrive as signals. Delayed replies keep a request in flight
 * long enough to be replaced or abandoned.
 */
#include "directory/DirectoryClient.h"
#include "directory/DirectoryConnection.h"
#include "fakes/FakeServerResolver.h"
#include "playback/CurlDownloader.h"
#include "support/CaseName.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>

#include <functional>
#include <memory>

namespace {

using namespace std::chrono_literals;

DirectoryQuery named(const char* name) {
    DirectoryQuery query;
    query.name = QString::fromUtf8(name);
    return query;
}

const QString kSrv = QStringLiteral("_api._tcp.radio-browser.info");
const QString kAll = QStringLiteral("all.api.radio-browser.info");

struct DiscoveryCase {
    const char* name;
    QStringList srv;
    QStringList reverse;
    QStringList servers;
    // The lookups in order, as SRV or PTR and the name; PTR may follow only when SRV found
    // nothing.
    QStringList asked;
};

// GoogleTest finds this overload by argument type and prints the name in place of the struct's raw
// bytes.
void PrintTo(const DiscoveryCase& c, std::ostream* os) {
    *os << c.name;
}

class DirectoryDiscoveryTest : public ::testing::TestWithParam<DiscoveryCase> {};

TEST_P(DirectoryDiscoveryTest, FindsTheMirrorsByName) {
    FakeServerResolver resolver;
    // ServiceRecords offers both kinds of record, and its unused.example must not turn up: the
    // reverse names are a fallback.
    resolver.srv.insert(kSrv, GetParam().srv);
    resolver.reverse.insert(kAll, GetParam().reverse);
    // Reversing stands in for the shuffle: the order must come from it.
    const QStringList servers = discoverDirectoryServers(
        resolver, [](QStringList& list) { std::reverse(list.begin(), list.end()); });
    EXPECT_EQ(servers, GetParam().servers);
    EXPECT_EQ(resolver.asked, GetParam().asked);
}

// The pair de1, nl1 comes out as nl1, de1, each with https put in front. A name given twice yields
// one server.
INSTANTIATE_TEST_SUITE_P(
    Resolvers, DirectoryDiscoveryTest,
    ::testing::Values(DiscoveryCase{"ServiceRecords",
                                    {QStringLiteral("de1.example"), QStringLiteral("nl1.example")},
                                    {QStringLiteral("unused.example")},
                                    {QStringLiteral("https://nl1.example"),
                                     QStringLiteral("https://de1.example")},
                                    {QStringLiteral("SRV ") + kSrv}},
                      DiscoveryCase{"ReverseNamesWithoutServiceRecords",
                                    {},
                                    {QStringLiteral("at1.example"), QStringLiteral("fi1.example")},
                                    {QStringLiteral("https://fi1.example"),
                                     QStringLiteral("https://at1.example")},
                                    {QStringLiteral("SRV ") + kSrv, QStringLiteral("PTR ") + kAll}},
                      DiscoveryCase{"DuplicatesOnce",
                                    {QStringLiteral("a.example"), QStringLiteral("a.example")},
                                    {},
                                    {QStringLiteral("https://a.example")},
                                    {QStringLiteral("SRV ") + kSrv}},
                      DiscoveryCase{
                          "NothingFound",
                          {},
                          {},
                          {},
                          {QStringLiteral("SRV ") + kSrv, QStringLiteral("PTR ") + kAll}}),
    CaseName());

// Entries are trimmed, blank ones dropped and trailing slashes removed, even the double one after
// m.example. The paths given to a connection bring their own leading slash.
TEST(DirectoryServersTest, ReadsTheListOfTheEnvironment) {
    EXPECT_EQ(
        parseDirectoryServers(QStringLiteral(" http://127.0.0.1:8/ ,,https://m.example//")),
        QStringList({QStringLiteral("http://127.0.0.1:8"), QStringLiteral("https://m.example")}));
    EXPECT_TRUE(parseDirectoryServers(QStringLiteral(" , ")).isEmpty());
}

const QByteArray kPage = R"([{"stationuuid":"u1","name":"One","url":"http://one"}])";

// Two stand-in mirrors and a port that refuses, for the failover cases.
struct Mirrors {
    LoopbackHttpServer first;
    LoopbackHttpServer second;
    RefusingPort refusing;
    QString refused() const { return QStringLiteral("http://127.0.0.1:%1").arg(refusing.port()); }
};

struct FailoverCase {
    const char* name;
    std::function<void(Mirrors&)> arrange;
    // A function, because the ports are known only once the servers of this case exist.
    std::function<QStringList(Mirrors&)> servers;
    bool ok;
    // When both mirrors fail, the last status is reported: the first says 503, the second has no
    // route and says 404, and the 404 is expected. Where no server gives a status at all, the text
    // is the general one.
    const char* failure;  // when not ok
    // 0 where the first mirror answered or the second was not listed; 1 where the request moved
    // on.
    int secondRequests;
};

void PrintTo(const FailoverCase& c, std::ostream* os) {
    *os << c.name;
}

class DirectoryFailoverTest : public ::testing::TestWithParam<FailoverCase> {};

TEST_P(DirectoryFailoverTest, TriesTheNextMirror) {
    Mirrors mirrors;
    GetParam().arrange(mirrors);
    CurlDownloader downloader(2s, 3s);
    FakeServerResolver resolver;
    // An empty list, as in NoMirrorAtAll, makes the connection turn to the resolver, which has
    // nothing to offer here.
    const QStringList servers = GetParam().servers(mirrors);
    DirectoryConnection connection(downloader, resolver, servers, QStringLiteral("Orvanta/1.0"));

    const MemoryReply reply = connection.get(QStringLiteral("/json/stations/search?name=x"));

    EXPECT_EQ(reply.ok, GetParam().ok) << reply.failure.toStdString();
    if (reply.ok) {
        EXPECT_EQ(reply.body, kPage);
    } else {
        EXPECT_EQ(reply.failure, QString::fromUtf8(GetParam().failure));
    }
    EXPECT_EQ(mirrors.second.requestedPaths().size(), GetParam().secondRequests);
    // Only a connection given no servers looks for them.
    EXPECT_EQ(resolver.asked.isEmpty(), !servers.isEmpty());
}

LoopbackHttpServer::Response answer(int status, QByteArray body) {
    LoopbackHttpServer::Response response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

// The order matters: first is tried before second.
const auto both = [](Mirrors& m) { return QStringList{m.first.url(""), m.second.url("")}; };

INSTANTIATE_TEST_SUITE_P(
    Mirrors, DirectoryFailoverTest,
    ::testing::Values(
        FailoverCase{"FirstAnswers",
                     [](Mirrors& m) { m.first.route("/json/stations/search", answer(200, kPage)); },
                     both, true, "", 0},
        FailoverCase{"UnavailableThenAnswer",
                     [](Mirrors& m) {
                         m.first.route("/json/stations/search", answer(503, "busy"));
                         m.second.route("/json/stations/search", answer(200, kPage));
                     },
                     both, true, "", 1},
        FailoverCase{
            "RefusedThenAnswer",
            [](Mirrors& m) { m.second.route("/json/stations/search", answer(200, kPage)); },
            [](Mirrors& m) {
                // A refused connection must be passed over just like a bad status.
                return QStringList{m.refused(), m.second.url("")};
            },
            true, "", 1},
        FailoverCase{"OversizeThenAnswer",
                     [](Mirrors& m) {
                         // 4 MiB plus one byte, 4194305 in all: a status of 200 does not help a
                         // body this large, and the next mirror is asked.
                         m.first.route("/json/stations/search",
                                       answer(200, QByteArray(4 * 1024 * 1024 + 1, ' ')));
                         m.second.route("/json/stations/search", answer(200, kPage));
                     },
                     both, true, "", 1},
        FailoverCase{
            "EveryMirrorFailsWithStatus",
            [](Mirrors& m) { m.first.route("/json/stations/search", answer(503, "busy")); }, both,
            false, "HTTP status 404 Not Found", 1},
        FailoverCase{"NoMirrorAnswers", [](Mirrors&) {},
                     [](Mirrors& m) { return QStringList{m.refused()}; }, false,
                     "No directory server answered", 0},
        FailoverCase{"NoMirrorAtAll", [](Mirrors&) {}, [](Mirrors&) { return QStringList(); },
                     false, "No directory server answered", 0}),
    CaseName());

TEST(DirectoryConnectionTest, SendsItsNameAndStartsWithTheMirrorThatLastAnswered) {
    Mirrors mirrors;
    mirrors.first.route("/json/stations/search", answer(503, "busy"));
    mirrors.second.route("/json/stations/search", answer(200, kPage));
    CurlDownloader downloader(2s, 3s);
    FakeServerResolver resolver;
    DirectoryConnection connection(downloader, resolver, both(mirrors),
                                   QStringLiteral("Orvanta/1.0"));

    // Here first says 503 and second answers; the request after this one must go straight to
    // second.
    ASSERT_TRUE(connection.get(QStringLiteral("/json/stations/search?name=a")).ok);
    ASSERT_TRUE(connection.get(QStringLiteral("/json/stations/search?name=b")).ok);

    // One request in all, the one for name=a, while second has seen both.
    EXPECT_EQ(mirrors.first.requestedPaths().size(), 1);
    // Stops the test on a shorter list, since the checks below read the entry at index 1.
    ASSERT_EQ(mirrors.second.requestHeads().size(), 2);
    EXPECT_TRUE(mirrors.second.requestHeads().at(1).startsWith(
        "GET /json/stations/search?name=b HTTP/1.1\n"));
    EXPECT_TRUE(mirrors.second.requestHeads().at(1).contains("\nUser-Agent: Orvanta/1.0"));
}

TEST(DirectoryConnectionTest, DiscoversOnceAndAgainAfterFindingNothing) {
    LoopbackHttpServer mirror;
    mirror.route("/json/stations/search", answer(200, kPage));
    CurlDownloader downloader(2s, 3s);
    FakeServerResolver resolver;
    DirectoryConnection connection(downloader, resolver, {}, QStringLiteral("Orvanta/1.0"));

    // With no servers given and an empty resolver, this get looks up SRV and then PTR, hence the
    // two lookups. The empty outcome must not be kept.
    EXPECT_EQ(connection.get(QStringLiteral("/json/stations/search")).failure,
              QStringLiteral("No directory server answered"));
    EXPECT_EQ(resolver.asked.size(), 2);
    // Discovery gives https by name; a name of the loopback keeps the test local.
    resolver.srv.insert(kSrv, {QStringLiteral("localhost:%1").arg(mirror.port())});
    const MemoryReply reply = connection.get(QStringLiteral("/json/stations/search"));
    EXPECT_FALSE(reply.ok);
    connection.get(QStringLiteral("/json/stations/search"));
    // Still 2 + 1: the list found is kept although its server failed, so the third get adds no
    // lookup.
    EXPECT_EQ(resolver.asked.size(), 3);
}

// The client on the user-interface thread, against one slow stand-in.
class DirectoryClientTest : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the route can be set on mirror. The
    // 1.5 s leave time to act while a search is unanswered.
    DirectoryClientTest() {
        LoopbackHttpServer::Response slow = answer(200, kPage);
        slow.delayMs = 1500;
        mirror.route("/json/stations/search", slow);
    }

    // Turns the event loop until done() holds or 10 s have passed, so queued signals are delivered
    // on this thread and a lost reply fails the test instead of hanging it. The condition is read
    // once more at the end, so one met during the last turn still counts.
    static bool spinUntil(const std::function<bool()>& done) {
        QDeadlineTimer deadline(10000);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return done();
    }

    LoopbackHttpServer mirror;
    CurlDownloader downloader{2s, 5s};
    FakeServerResolver resolver;
    // Declared last: its initialiser needs the address of mirror, and it is destroyed before the
    // downloader and resolver it was given.
    DirectoryConnection connection{
        downloader, resolver, {mirror.url("")}, QStringLiteral("Orvanta/1.0")};
};

TEST_F(DirectoryClientTest, ANewSearchCancelsTheOneInFlight) {
    DirectoryClient client(connection);
    std::vector<DirectorySearch> results;
    QObject::connect(&client, &DirectoryClient::searchFinished,
                     [&](const DirectorySearch& result) { results.push_back(result); });

    client.search(named("old"));
    // Waits until the server has seen the old request; otherwise the new search might replace one
    // that had not been sent yet.
    ASSERT_TRUE(spinUntil([&] { return mirror.requestedPaths().size() == 1; }));
    client.search(named("new"));
    EXPECT_TRUE(client.searching());
    ASSERT_TRUE(spinUntil([&] { return !results.empty(); }));
    // One more turn, to bring out a late result of the old search if there were one.
    QCoreApplication::processEvents();

    ASSERT_EQ(results.size(), 1U);
    EXPECT_EQ(results[0].query.name, QStringLiteral("new"));
    ASSERT_EQ(results[0].stations.size(), 1U);
    EXPECT_EQ(results[0].stations[0].name, QStringLiteral("One"));
    EXPECT_FALSE(client.searching());
}

TEST_F(DirectoryClientTest, LeavesAtOnceWhileASearchRuns) {
    LoopbackHttpServer::Response slower = answer(200, kPage);
    // Longer than the 4 s bound below: a destructor that waited for this reply would exceed it.
    slower.delayMs = 6000;
    mirror.route("/json/stations/search", slower);
    const auto start = std::chrono::steady_clock::now();
    {
        DirectoryClient client(connection);
        client.search(named("x"));
        ASSERT_TRUE(spinUntil([&] { return mirror.requestedPaths().size() == 1; }));
    }
    // The client went out of scope just above, so the time measured includes its destructor.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4000ms);
}

TEST_F(DirectoryClientTest, CountsAClickByTheStationsId) {
    mirror.route("/json/url/u1", answer(200, "{}"));
    {
        DirectoryClient client(connection);
        client.countClick(QStringLiteral("u1"));
        // An empty id must send nothing; a second path would break the exact comparison below.
        client.countClick(QString());
        ASSERT_TRUE(spinUntil([&] { return mirror.requestedPaths().size() == 1; }));
    }
    EXPECT_EQ(mirror.requestedPaths(), QList<QByteArray>({"/json/url/u1"}));
}

}  // namespace
