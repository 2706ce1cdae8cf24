/*
 * Drives CurlDownloader::fetch against loopback servers and local files and checks the outcome,
 * the saved bytes, the reported head, the final address and the failure text. Tables supply an
 * address or a canned answer, and a parameterised test fetches it and compares. Bounds on size,
 * redirects, total time and stall time are tried one by one, with the other limits set wide enough
 * not to interfere. Calls that might block run on a second thread, so the test thread can cancel
 * them or give up waiting. Several tests also read the server's own record to prove which requests
 * were made.
 */
#include "playback/AddressKind.h"
#include "playback/CurlDownloader.h"
#include "support/CaseName.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <future>

namespace {

using namespace std::chrono_literals;

// Serves both as the body the server sends and as the content expected in the file, so a cut or
// altered download shows up as a mismatch.
const QByteArray kPlaylist = "[playlist]\nFile1=http://a.example/s\n";
// Equals the default size bound of 1048576 bytes that the failure text names: a body of kMiB bytes
// passes and one of kMiB + 1 fails.
constexpr std::int64_t kMiB = 1024 * 1024;

// The whole body came into the file.
bool downloads(CurlDownloader& downloader, const QString& url, const QString& path) {
    // The empty third argument means no decision is asked, so an endless answer runs on until a
    // time or size bound ends it.
    return downloader.fetch(url, path, {}).outcome == DownloadResult::Outcome::Complete;
}

// A file that cannot be opened reads as empty, so a missing download fails the comparison with a
// non-empty body and needs no check of its own.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One server holds every route the cases use.
class Routes {
public:
    // In a response the fourth value is false where no length is announced, and the fifth is true
    // where the answer does not end.
    Routes() {
        server.route("/list.pls", {200, kPlaylist, {}, true, false});
        server.route("/missing.pls", {404, "gone", {}, true, false});
        // The body is a valid playlist on purpose: the status alone has to make this download
        // fail.
        server.route("/broken.pls", {500, kPlaylist, {}, true, false});
        server.redirect("/moved.pls", "/list.pls");
        server.redirect("/elsewhere.pls", server.url("/list.pls").toLatin1(), 301);
        server.route("/stream", {200, "ICY", {"Content-Type: audio/mpeg"}, false, true});
        server.route("/exact.pls", {200, QByteArray(kMiB, 'a'), {}, true, false});
        server.route("/large.pls", {200, QByteArray(kMiB + 1, 'a'), {}, true, false});
        // With no length announced, the excess cannot be known from the head, so the bound has to
        // hold while the bytes come in.
        server.route("/large-unsized.pls", {200, QByteArray(kMiB + 1, 'a'), {}, false, false});
        // A file address is accepted when asked for directly, as the LocalFile case shows. This
        // route checks that a server cannot lead the downloader to one through a redirect.
        server.redirect("/to-file", "file:///etc/hostname");
        // The target is this server's own port, where something really listens, so a refused
        // scheme is not mistaken for a dead address.
        server.redirect("/to-dict", "dict://127.0.0.1:" + QByteArray::number(server.port()) + "/x");
        // A chain of 11 redirects: /r0 -> /r1 -> ... -> /r11 -> /list.pls
        for (int i = 0; i <= 11; ++i) {
            // Starting at /rN takes 12 - N redirects to reach /list.pls: /r2 needs ten, which is
            // still allowed, and /r1 needs eleven, which is one too many.
            const QByteArray next = i == 11 ? "/list.pls" : "/r" + QByteArray::number(i + 1);
            server.redirect("/r" + QByteArray::number(i), next);
        }
    }
    LoopbackHttpServer server;
    RefusingPort refusing;
};

struct DownloadCase {
    const char* name;
    // A function and not a string, because the table is built before the fixture has started a
    // server and the port is known only then.
    std::function<QString(Routes&)> url;
    bool succeeds;
    QByteArray body;  // what the file holds after a success
};

void PrintTo(const DownloadCase& c, std::ostream* os) {
    *os << c.name;
}

class CurlDownloaderTest : public ::testing::TestWithParam<DownloadCase> {
protected:
    // Declared before the downloader, so the server is up first and, as members are destroyed in
    // reverse order, goes away last.
    Routes routes;
    // A short whole-download bound, so the endless stream fails quickly; the
    // size bound stays at its default.
    CurlDownloader downloader{5000ms, 3000ms};
};

TEST_P(CurlDownloaderTest, Downloads) {
    // The path is relative, so the file lands in the working directory, under the same name for
    // each row.
    const QString path = QStringLiteral("download.out");
    const bool ok = downloads(downloader, GetParam().url(routes), path);

    EXPECT_EQ(ok, GetParam().succeeds);
    // After a failure the file's content is left open: the test makes no promise about partial
    // data.
    if (GetParam().succeeds) {
        EXPECT_EQ(readFile(path), GetParam().body);
    }
}

// The lambda keeps the bare pointer, so pass a string literal or other text that outlives the
// table. The address is put together only when the test calls it with its own Routes.
std::function<QString(Routes&)> http(const char* path) {
    return [path](Routes& r) { return r.server.url(path); };
}

// EndlessStream has no decision to stop it, so the fixture's 3 s whole-download bound turns it
// into a failure. The two redirects into other schemes must fail although the first answer itself
// is a correct HTTP redirect.
INSTANTIATE_TEST_SUITE_P(
    Sources, CurlDownloaderTest,
    ::testing::Values(
        DownloadCase{"Ok", http("/list.pls"), true, kPlaylist},
        DownloadCase{"NotFound", http("/missing.pls"), false, {}},
        DownloadCase{"ServerError", http("/broken.pls"), false, {}},
        DownloadCase{
            "ConnectionRefused",
            [](Routes& r) {
                return QStringLiteral("http://127.0.0.1:%1/list.pls").arg(r.refusing.port());
            },
            false,
            {}},
        DownloadCase{"RelativeRedirect", http("/moved.pls"), true, kPlaylist},
        DownloadCase{"AbsoluteRedirect", http("/elsewhere.pls"), true, kPlaylist},
        DownloadCase{"TenRedirects", http("/r2"), true, kPlaylist},
        DownloadCase{"ElevenRedirects", http("/r1"), false, {}},
        DownloadCase{"EndlessStream", http("/stream"), false, {}},
        DownloadCase{"ExactlyTheSizeBound", http("/exact.pls"), true, QByteArray(kMiB, 'a')},
        DownloadCase{"OverTheSizeBound", http("/large.pls"), false, {}},
        DownloadCase{"OverTheSizeBoundWithoutLength", http("/large-unsized.pls"), false, {}},
        DownloadCase{"LocalFile",
                     [](Routes&) { return localFileUrl(QStringLiteral("local.pls"), kPlaylist); },
                     true, kPlaylist},
        DownloadCase{"MissingLocalFile",
                     [](Routes&) {
                         // The absolute path brings its own leading slash, which gives the three
                         // slashes of a file address with no host.
                         return QStringLiteral("file://") +
                                QDir::current().absoluteFilePath(QStringLiteral("none.pls"));
                     },
                     false,
                     {}},
        DownloadCase{"RedirectIntoALocalFile", http("/to-file"), false, {}},
        DownloadCase{"RedirectIntoAnotherScheme", http("/to-dict"), false, {}}),
    CaseName());

TEST(CurlDownloaderSchemes, OtherSchemesNeverReachThePeer) {
    Routes routes;
    CurlDownloader downloader{5000ms, 5000ms};
    // Points at a live server, so a scheme that got through would leave a connection to count.
    const QString authority = QStringLiteral("127.0.0.1:%1").arg(routes.server.port());
    for (const char* scheme : {"dict", "gopher", "telnet", "scp", "smb", "ldap", "mqtt"}) {
        const QString url = QString::fromLatin1(scheme) + QStringLiteral("://") + authority +
                            QStringLiteral("/list.pls");
        EXPECT_FALSE(downloads(downloader, url, QStringLiteral("download.out"))) << scheme;
    }
    // This is the real proof. A false result alone could also come from a peer that was reached
    // and answered in the wrong protocol.
    EXPECT_EQ(routes.server.connections(), 0);
}

TEST(CurlDownloaderSchemes, RedirectsAreFollowedToTheEnd) {
    Routes routes;
    CurlDownloader downloader{5000ms, 5000ms};

    ASSERT_TRUE(downloads(downloader, routes.server.url("/r2"), QStringLiteral("download.out")));

    // Ten redirects mean eleven requests: /r2 to /r11 and then /list.pls, in that order and
    // without repeats.
    QList<QByteArray> expected;
    for (int i = 2; i <= 11; ++i) {
        expected.append("/r" + QByteArray::number(i));
    }
    expected.append("/list.pls");
    EXPECT_EQ(routes.server.requestedPaths(), expected);
}

// The decision the tuner gives: stop as soon as the answer shows to be audio.
struct RecordingDecision {
    QList<QByteArray> asked;  // the first bytes at every question
    // Returning true ends the transfer with the Stream outcome. The first question may come with
    // no body bytes, when just the head is known.
    bool operator()(const ResponseHead& head, QByteArrayView firstBytes) {
        // The view does not own its bytes, so a copy is kept for the checks made after the fetch
        // has returned.
        asked.append(firstBytes.toByteArray());
        return isStreamResponse(head.contentType, head.icyHeaders, firstBytes);
    }
};

TEST(CurlDownloaderFetch, ReportsTheHeadAndWhereTheAnswerFinallyCameFrom) {
    LoopbackHttpServer server;
    server.route("/list.m3u", {200,
                               "#EXTM3U\nhttp://a.example/s\n",
                               {"Content-Type: audio/x-mpegurl; charset=utf-8"},
                               true,
                               false});
    server.redirect("/moved", "/list.m3u");
    CurlDownloader downloader{5000ms, 5000ms};
    RecordingDecision decision;

    // std::ref makes the fetch use this very object. A copied decision would fill its own list and
    // leave asked empty here; the later stream test reads that list.
    const DownloadResult result =
        downloader.fetch(server.url("/moved"), QStringLiteral("download.out"), std::ref(decision));

    EXPECT_EQ(result.outcome, DownloadResult::Outcome::Complete);
    // The type is reported as sent, with its charset parameter still attached.
    EXPECT_EQ(result.head.contentType, "audio/x-mpegurl; charset=utf-8");
    EXPECT_FALSE(result.head.icyHeaders);
    // The address after the redirect, not the one asked for.
    EXPECT_EQ(result.finalUrl, server.url("/list.m3u"));
    EXPECT_TRUE(result.failure.isEmpty());
    EXPECT_EQ(readFile(QStringLiteral("download.out")), "#EXTM3U\nhttp://a.example/s\n");
}

// The player is handed this address: without a redirect it stays as written.
TEST(CurlDownloaderTest, WithoutARedirectTheFinalAddressIsTheOneAskedFor) {
    LoopbackHttpServer server;
    // An HTTP request for an address with an empty path asks for "/", so the route has to be
    // registered under that name.
    server.route("/", {200, "[playlist]\n", {"Content-Type: audio/x-scpls"}, true, false});
    CurlDownloader downloader{5000ms, 5000ms};
    // libcurl's own form of it ends in a slash.
    const QString asked = server.url("");

    const DownloadResult result = downloader.fetch(asked, QStringLiteral("download.out"), {});

    EXPECT_EQ(result.outcome, DownloadResult::Outcome::Complete) << result.failure.toStdString();
    // Compared as text: a final address with an added slash would fail here although it leads to
    // the same place.
    EXPECT_EQ(result.finalUrl, asked);
}

struct StreamCase {
    const char* name;
    LoopbackHttpServer::Response response;
    bool decidedByHead;  // before any body byte
    bool icy;
};

void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

class CurlDownloaderStreamTest : public ::testing::TestWithParam<StreamCase> {};

// Endless answers: only the decision ends them before the whole-download bound.
TEST_P(CurlDownloaderStreamTest, StopsAsSoonAsTheAnswerIsAStream) {
    LoopbackHttpServer server;
    server.route("/s", GetParam().response);
    CurlDownloader downloader{5000ms, 60'000ms};
    RecordingDecision decision;

    const DownloadResult result =
        downloader.fetch(server.url("/s"), QStringLiteral("download.out"), std::ref(decision));

    EXPECT_EQ(result.outcome, DownloadResult::Outcome::Stream) << result.failure.toStdString();
    // The icy flag is set by an icy header or an ICY status line, and stays false when only the
    // type or the bytes give the stream away.
    EXPECT_EQ(result.head.icyHeaders, GetParam().icy);
    ASSERT_FALSE(decision.asked.isEmpty());
    // True only for a single question without body bytes. The IcyHeaders row leaves one empty
    // entry in asked, while a row that needs the body has a further entry or a non-empty one.
    EXPECT_EQ(decision.asked.size() == 1 && decision.asked.front().isEmpty(),
              GetParam().decidedByHead);
}

// The Ogg row passes its length of 10 because the bytes contain NULs, and a plain literal would
// end at the first, after OggS. The ID3 row is such a plain literal and so sends four bytes.
INSTANTIATE_TEST_SUITE_P(
    Answers, CurlDownloaderStreamTest,
    ::testing::Values(
        // An audio type waits for a few body bytes: a playlist may come as audio.
        StreamCase{"AudioType", {200, "", {"Content-Type: audio/mpeg"}, false, true}, false, false},
        StreamCase{"IcyHeaders",
                   {200, "", {"Content-Type: text/plain", "icy-name: Loopback"}, false, true},
                   true,
                   true},
        StreamCase{"IcyStatusLine",
                   {200, "", {"icy-metaint: 8192"}, false, true, 20, "ICY 200 OK"},
                   true,
                   true},
        StreamCase{"OggBytesWithoutType",
                   {200, QByteArray("OggS\0\x02\0\0\0\0", 10), {}, false, true},
                   false,
                   false},
        StreamCase{"Id3BytesAsOctets",
                   {200, "ID3\x04\0\0", {"Content-Type: application/octet-stream"}, false, true},
                   false,
                   false}),
    CaseName());

// A cancel ends a download that waits for data long before its own bounds,
// and every later one until downloads are allowed again.
TEST(CurlDownloaderFetch, ACancelEndsTheDownloadAndThoseAfterItUntilAllowed) {
    const SilentListener silent;
    Routes routes;
    CurlDownloader downloader{5000ms, 60'000ms};
    const QString waiting = QStringLiteral("http://127.0.0.1:%1/s").arg(silent.port());

    // fetch blocks its caller, so it runs on its own thread while this one cancels. The future's
    // destructor waits for that thread, so the captured references stay valid even if an assertion
    // leaves the test early.
    auto pending = std::async(std::launch::async, [&] {
        return downloader.fetch(waiting, QStringLiteral("download.out"), {});
    });
    // Without this wait the cancel could come before the connection, and the test would not show
    // that a transfer already waiting for data is ended.
    ASSERT_TRUE(silent.waitForClient());
    const auto began = std::chrono::steady_clock::now();
    downloader.cancel();
    ASSERT_EQ(pending.wait_for(5s), std::future_status::ready);
    const DownloadResult cancelled = pending.get();
    EXPECT_EQ(cancelled.outcome, DownloadResult::Outcome::Failed);
    EXPECT_TRUE(cancelled.cancelled);
    // Far below the 60 s whole-download bound, so the cancel and not a timeout must have ended the
    // transfer.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 3s);

    EXPECT_FALSE(downloads(downloader, routes.server.url("/list.pls"), QStringLiteral("a.out")));
    // Has to be checked before downloads are allowed again, since the next fetch does connect.
    // Zero shows that the refused download was stopped before reaching the network.
    EXPECT_EQ(routes.server.connections(), 0);
    downloader.allowDownloads();
    EXPECT_TRUE(downloads(downloader, routes.server.url("/list.pls"), QStringLiteral("a.out")));
}

TEST(CurlDownloaderFetch, AServerThatSendsNothingFailsAfterTheStallTime) {
    const SilentListener silent;
    // The last value is the stall time of 1 s. With 60 s for the whole download, it is the limit
    // that runs out first.
    CurlDownloader downloader{5000ms, 60'000ms, CurlDownloader::kMaxBytes, 1s};

    const DownloadResult result =
        downloader.fetch(QStringLiteral("http://127.0.0.1:%1/s").arg(silent.port()),
                         QStringLiteral("download.out"), {});

    EXPECT_EQ(result.outcome, DownloadResult::Outcome::Failed);
    // The exact text tells a stall from other timeouts, which would give the same Failed outcome.
    EXPECT_EQ(result.failure, QStringLiteral("The server sent no data for 1 s"));
}

TEST(CurlDownloaderFetch, AByteNowAndThenFailsAfterTheStallTime) {
    LoopbackHttpServer server;
    LoopbackHttpServer::Response trickle{200, "[playlist]\n", {}, false, true};
    // A gap of 2.5 s is longer than the 1 s stall time, so the odd byte does not keep the download
    // alive and the failure reads as if nothing had come.
    trickle.byteEveryMs = 2500;
    server.route("/slow.pls", trickle);
    CurlDownloader downloader{5000ms, 60'000ms, CurlDownloader::kMaxBytes, 1s};

    const DownloadResult result =
        downloader.fetch(server.url("/slow.pls"), QStringLiteral("download.out"), {});

    EXPECT_EQ(result.outcome, DownloadResult::Outcome::Failed);
    EXPECT_EQ(result.failure, QStringLiteral("The server sent no data for 1 s"));
}

struct ReasonCase {
    const char* name;
    std::function<QString(Routes&)> url;
    QString failure;  // empty: any text naming the fault
    // Looked for without regard to case, and checked even when the full text is given.
    const char* mentions;
};

void PrintTo(const ReasonCase& c, std::ostream* os) {
    *os << c.name;
}

class CurlDownloaderReasonTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(CurlDownloaderReasonTest, SaysWhyInWords) {
    Routes routes;
    CurlDownloader downloader{5000ms, 5000ms};

    const DownloadResult result =
        downloader.fetch(GetParam().url(routes), QStringLiteral("download.out"), {});

    EXPECT_EQ(result.outcome, DownloadResult::Outcome::Failed);
    // Rows whose wording is not fixed leave the text empty and rely on the mentioned word alone.
    if (!GetParam().failure.isEmpty()) {
        EXPECT_EQ(result.failure, GetParam().failure);
    }
    EXPECT_TRUE(
        result.failure.contains(QString::fromLatin1(GetParam().mentions), Qt::CaseInsensitive))
        << result.failure.toStdString();
}

// The row for /r0 needs twelve redirects, two above the ten allowed. The size row spells out the
// default bound, so changing kMaxBytes means changing this text too.
INSTANTIATE_TEST_SUITE_P(
    Faults, CurlDownloaderReasonTest,
    ::testing::Values(
        ReasonCase{"NotFound", http("/missing.pls"), QStringLiteral("HTTP 404 Not Found"), "404"},
        ReasonCase{"ServerError", http("/broken.pls"), {}, "HTTP 500"},
        ReasonCase{"ConnectionRefused",
                   [](Routes& r) {
                       return QStringLiteral("http://127.0.0.1:%1/list.pls").arg(r.refusing.port());
                   },
                   {},
                   "connect"},
        ReasonCase{"OverTheSizeBound", http("/large.pls"),
                   QStringLiteral("The answer is larger than 1048576 bytes."), "bytes"},
        ReasonCase{"TooManyRedirects", http("/r0"), {}, "redirect"}),
    CaseName());

// Without libcurl every download fails through the usual failure path, saying
// why, and nothing reaches the network.
TEST(CurlDownloaderLibrary, ALibraryThatCannotBeLoadedFailsEveryDownloadWithTheReason) {
    Routes routes;
    // The last argument names the library to load. The name does not exist, so loading fails while
    // the server and the address are fine.
    CurlDownloader downloader{5000ms, 5000ms, CurlDownloader::kMaxBytes,
                              CurlDownloader::kStallTimeout, "libcurl-orvanta-missing.so.4"};

    // Asked twice, because a failed load must give the same reason on the second call as on the
    // first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DownloadResult result =
            downloader.fetch(routes.server.url("/list.pls"), QStringLiteral("download.out"), {});

        EXPECT_EQ(result.outcome, DownloadResult::Outcome::Failed);
        EXPECT_TRUE(result.failure.startsWith(u"The network library could not be started: "))
            << result.failure.toStdString();
        EXPECT_TRUE(result.failure.contains(u"libcurl-orvanta-missing.so.4"))
            << result.failure.toStdString();
    }
    EXPECT_FALSE(
        downloads(downloader, routes.server.url("/list.pls"), QStringLiteral("download.out")));
    EXPECT_EQ(routes.server.connections(), 0);
}

// A local address that is not a regular file: a pipe would hold open() until
// a writer came, a device would never end.
struct LocalCase {
    const char* name;
    std::function<QString()> makePath;  // empty: nothing to make, the path is taken as is
    bool regular;
};

void PrintTo(const LocalCase& c, std::ostream* os) {
    *os << c.name;
}

class CurlDownloaderLocalTest : public ::testing::TestWithParam<LocalCase> {};

TEST_P(CurlDownloaderLocalTest, OnlyARegularFileIsRead) {
    const QString path = GetParam().makePath();
    // An empty path says the row could not make its file, which must not pass for a refused
    // download.
    ASSERT_FALSE(path.isEmpty());
    const QString url = QUrl::fromLocalFile(path).toString();
    CurlDownloader downloader{5000ms, 3000ms};

    // Runs on another thread, because a fetch stuck in open() would hang the whole test with no
    // way to report it.
    auto pending = std::async(std::launch::async, [&] {
        return downloader.fetch(url, QStringLiteral("download.out"), {});
    });
    // Ten seconds is well past the downloader's own 3 s bound. Opening the write end releases a
    // reader blocked on the pipe, and O_NONBLOCK keeps this open from blocking if no reader is
    // there.
    if (pending.wait_for(10s) != std::future_status::ready) {
        // Let a download stuck in open() go, so the test ends.
        ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK));
        pending.wait();
        FAIL() << "the download waited for the other end of " << path.toStdString();
    }
    const DownloadResult result = pending.get();

    if (GetParam().regular) {
        EXPECT_EQ(result.outcome, DownloadResult::Outcome::Complete)
            << result.failure.toStdString();
        EXPECT_EQ(readFile(QStringLiteral("download.out")), kPlaylist);
        EXPECT_EQ(result.finalUrl, url) << "relative entries resolve against the file's address";
    } else {
        EXPECT_EQ(result.outcome, DownloadResult::Outcome::Failed);
        // The message names the plain path, not the file address that was passed in.
        EXPECT_EQ(result.failure, path + QStringLiteral(" is not a regular file."));
    }
}

QString inCurrent(const char* name) {
    return QDir::current().absoluteFilePath(QString::fromLatin1(name));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CurlDownloaderLocalTest,
    ::testing::Values(LocalCase{"RegularFile",
                                [] {
                                    // Called to write the file; the address it returns is dropped
                                    // because the test builds its own from the path.
                                    localFileUrl(QStringLiteral("local.pls"), kPlaylist);
                                    return inCurrent("local.pls");
                                },
                                true},
                      LocalCase{"Fifo",
                                [] {
                                    const QString path = inCurrent("station.fifo");
                                    // mkfifo fails if the name already exists, so a pipe left by
                                    // an earlier run has to go first.
                                    QFile::remove(path);
                                    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0
                                               ? path
                                               : QString();
                                },
                                false},
                      LocalCase{"Directory", [] { return QDir::currentPath(); }, false},
                      LocalCase{"Device", [] { return QStringLiteral("/dev/zero"); }, false}),
    CaseName());

}  // namespace
