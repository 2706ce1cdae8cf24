#include "playback/AudioOutputs.h"
#include "playback/CurlDownloader.h"
#include "playback/GstPlayer.h"
#include "playback/TitleEncoding.h"
#include "playback/TonePlayer.h"
#include "support/LoopbackHttpServer.h"
#include "support/QtPrinters.h"
#include "support/TestAudio.h"
#include "support/ToneFile.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kTimeoutMs = 30000;
const QString kArtist = QStringLiteral("Ann Artist");
const QString kTitle = QStringLiteral("S\u0153me T\u00eftle");

QString fileUrl(const QString& name) {
    return QUrl::fromLocalFile(QDir::current().absoluteFilePath(name)).toString(QUrl::FullyEncoded);
}

QString info(MediaPlayer& player, const char* attribute) {
    const std::unique_ptr<MediaItem> item = player.currentMedia();
    return item ? item->getItemInfo(QString::fromLatin1(attribute)) : QStringLiteral("<no item>");
}

// Refreshes and reads playState() the way the window's timer does until done()
// holds or the time is up; returns every state seen, each change once, in order.
std::vector<int> pollUntil(MediaPlayer& player, const std::function<bool(int)>& done) {
    std::vector<int> seen;
    const QDeadlineTimer deadline(kTimeoutMs);
    for (;;) {
        player.refresh();
        const int state = player.playState();
        if (seen.empty() || seen.back() != state) {
            seen.push_back(state);
        }
        if (done(state) || deadline.hasExpired()) {
            return seen;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
}

std::vector<int> pollUntilState(MediaPlayer& player, int wanted) {
    return pollUntil(player, [wanted](int state) { return state == wanted; });
}

bool contains(const std::vector<int>& states, int state) {
    return std::find(states.begin(), states.end(), state) != states.end();
}

// A loopback port that takes connections but never answers them.
class SilentPort {
public:
    SilentPort() : m_socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            ::listen(m_socket, 4) == 0 &&
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            m_port = ntohs(address.sin_port);
        }
    }
    ~SilentPort() { ::close(m_socket); }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;

    int port() const { return m_port; }
    bool hasCaller() const {
        pollfd waiting{m_socket, POLLIN, 0};
        return ::poll(&waiting, 1, 0) > 0;
    }

private:
    int m_socket;
    int m_port = 0;
};

// Frees whoever waits to open the pipe at path for reading, should it come to
// that: after a while it keeps opening and closing the writing end, so a
// blocked test ends and tells instead of hanging.
class PipeRelease {
public:
    explicit PipeRelease(const QString& path) : m_path(QFile::encodeName(path)) {
        m_thread = std::thread([this] {
            std::unique_lock lock(m_mutex);
            auto wait = std::chrono::milliseconds(15'000);
            while (!m_done.wait_for(lock, wait, [this] { return m_finish; })) {
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    m_released = true;
                    ::close(fd);
                }
                wait = std::chrono::milliseconds(50);
            }
        });
    }
    ~PipeRelease() {
        {
            const std::lock_guard lock(m_mutex);
            m_finish = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    PipeRelease(const PipeRelease&) = delete;
    PipeRelease& operator=(const PipeRelease&) = delete;

    bool released() const { return m_released; }

private:
    QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finish = false;
    std::atomic<bool> m_released{false};
    std::thread m_thread;
};

// body as a radio server sends it to a client that asked for ICY metadata:
// a metadata block carrying title after every interval bytes of audio.
QByteArray withIcyTitle(const QByteArray& body, int interval, const QByteArray& title) {
    QByteArray metadata = "StreamTitle='" + title + "';";
    metadata.append(QByteArray((16 - metadata.size() % 16) % 16, '\0'));
    metadata.prepend(char(metadata.size() / 16));
    QByteArray out;
    for (qsizetype at = 0; at + interval <= body.size(); at += interval) {
        out += body.mid(at, interval) + metadata;
    }
    return out;
}

class GstPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_setupError = writeToneFile(QStringLiteral("tagged.ogg"), 4.0, kArtist, kTitle);
        if (s_setupError.isEmpty()) {
            s_setupError = writeToneFile(QStringLiteral("plain.ogg"), 4.0);
        }
        if (s_setupError.isEmpty()) {
            s_setupError = writeToneFile(QStringLiteral("plain.mp3"), 4.0);
        }
        if (s_setupError.isEmpty()) {
            s_setupError = writeToneFile(QStringLiteral("untitled-artist.ogg"), 4.0, {},
                                         QStringLiteral("Second Song"));
        }
        if (s_setupError.isEmpty()) {
            s_setupError = writeToneFile(QStringLiteral("short.ogg"), 0.3, kArtist, kTitle);
        }
    }

    void SetUp() override {
        ASSERT_TRUE(s_setupError.isEmpty()) << s_setupError.toStdString();
        QString error;
        m_player = createGstPlayer(testAudioSink(), &error);
        ASSERT_NE(m_player, nullptr) << error.toStdString();
    }

    static QByteArray contents(const char* name) {
        QFile file(QString::fromLatin1(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Plays url until it reports 3 with a title; returns the states seen.
    std::vector<int> playUntilTagged(const QString& url) {
        m_player->setUrl(url);
        m_player->play();
        return pollUntil(*m_player, [this](int state) {
            return state == wmppsPlaying && !info(*m_player, "Title").isEmpty();
        });
    }

    MediaPlayer& player() { return *m_player; }

    static inline QString s_setupError;
    std::unique_ptr<MediaPlayer> m_player;
};

TEST_F(GstPlayerTest, NothingLoadedIsUndefinedOfflineAndWithoutMedia) {
    EXPECT_EQ(player().playState(), wmppsUndefined);
    EXPECT_FALSE(player().isOnline());
    EXPECT_EQ(player().currentMedia(), nullptr);
    EXPECT_THROW(player().play(), PlayerError);
}

TEST_F(GstPlayerTest, LocalFilePlaysWithArtistAndTitleAndStops) {
    const std::vector<int> seen = playUntilTagged(fileUrl(QStringLiteral("tagged.ogg")));

    EXPECT_EQ(seen.back(), wmppsPlaying);
    EXPECT_FALSE(contains(seen, wmppsReady));
    EXPECT_TRUE(player().isOnline());
    EXPECT_EQ(info(player(), "Artist"), kArtist);
    EXPECT_EQ(info(player(), "Title"), kTitle);

    player().stop();
    EXPECT_EQ(player().playState(), wmppsStopped);
    EXPECT_FALSE(player().isOnline());
}

TEST_F(GstPlayerTest, PlayAfterStopStartsAgain) {
    playUntilTagged(fileUrl(QStringLiteral("tagged.ogg")));
    player().stop();
    ASSERT_EQ(player().playState(), wmppsStopped);

    player().play();
    EXPECT_EQ(pollUntilState(player(), wmppsPlaying).back(), wmppsPlaying);
    EXPECT_TRUE(player().isOnline());
}

// Every reader of the tick that saw the end sees it; the next tick reads 1.
TEST_F(GstPlayerTest, EndOfStreamIsReportedForOneTickThenStopped) {
    player().setUrl(fileUrl(QStringLiteral("short.ogg")));
    player().play();

    const std::vector<int> seen = pollUntilState(player(), wmppsMediaEnded);

    ASSERT_EQ(seen.back(), wmppsMediaEnded);
    EXPECT_FALSE(contains(seen, wmppsReady));
    EXPECT_FALSE(player().isOnline());
    EXPECT_EQ(player().playState(), wmppsMediaEnded);
    EXPECT_EQ(player().playState(), wmppsMediaEnded);
    EXPECT_EQ(player().lastError(), QString());
    player().refresh();
    EXPECT_EQ(player().playState(), wmppsStopped);
    EXPECT_FALSE(player().isOnline());
}

// Reads change nothing: without a refresh the player reports what it found at
// the last one, however long the stream has been playing since.
TEST_F(GstPlayerTest, ReadsBetweenRefreshesSeeOneMoment) {
    player().setUrl(fileUrl(QStringLiteral("tagged.ogg")));
    player().play();
    player().refresh();
    const int state = player().playState();
    const bool online = player().isOnline();
    const QString title = info(player(), "Title");
    QThread::msleep(1500);
    QCoreApplication::processEvents();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(player().playState(), state);
        EXPECT_EQ(player().isOnline(), online);
        EXPECT_EQ(info(player(), "Title"), title);
    }
    EXPECT_EQ(pollUntilState(player(), wmppsPlaying).back(), wmppsPlaying);
}

TEST_F(GstPlayerTest, DataFlowsWhilePlayingAndNotOnceStopped) {
    ASSERT_EQ(playUntilTagged(fileUrl(QStringLiteral("tagged.ogg"))).back(), wmppsPlaying);
    bool flowed = false;
    const QDeadlineTimer deadline(kTimeoutMs);
    while (!flowed && !deadline.hasExpired()) {
        QThread::msleep(50);
        player().refresh();
        flowed = player().dataFlowed();
    }
    EXPECT_TRUE(flowed);

    player().stop();
    player().refresh();
    QThread::msleep(200);
    player().refresh();
    EXPECT_FALSE(player().dataFlowed());
}

// Why a stream failed is kept, without the address's secrets.
TEST_F(GstPlayerTest, AFailureKeepsItsReasonWithoutSecrets) {
    LoopbackHttpServer server;
    QString url = server.url("/gone.ogg?token=s3cret");
    url.replace(QLatin1String("http://"), QLatin1String("http://listener:pa55word@"));
    player().setUrl(url);
    player().play();
    EXPECT_EQ(player().lastError(), QString()) << "nothing failed yet";

    ASSERT_EQ(pollUntilState(player(), wmppsReady).back(), wmppsReady);

    const QString error = player().lastError();
    EXPECT_TRUE(error.startsWith(server.url("/gone.ogg") + QStringLiteral(": ")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("404"))) << error.toStdString();
    for (const char* secret : {"listener", "pa55word", "s3cret", "token"}) {
        EXPECT_FALSE(error.contains(QLatin1String(secret)))
            << secret << " in " << error.toStdString();
    }
    player().close();
    EXPECT_EQ(player().lastError(), QString());
}

// The HTTP source says only that its stream failed; the probe finds why, in
// the sentence the downloader gives for the same address, and the source's
// own words stay beside it.
TEST(GstPlayerProbeTest, ADeadPortReadsAsARefusedConnectionAsTheDownloaderSaysIt) {
    const RefusingPort refusing;
    CurlDownloader probe;
    QString error;
    const std::unique_ptr<MediaPlayer> player =
        createGstPlayer(testAudioSink(), &error, nullptr, &probe);
    ASSERT_NE(player, nullptr) << error.toStdString();
    const QString url = QStringLiteral("http://127.0.0.1:%1/live").arg(refusing.port());

    player->setUrl(url);
    player->play();
    ASSERT_EQ(pollUntilState(*player, wmppsReady).back(), wmppsReady);

    const QString expected =
        QStringLiteral("Connection refused (127.0.0.1:%1)").arg(refusing.port());
    EXPECT_EQ(player->lastReason(), expected);
    EXPECT_TRUE(player->lastError().startsWith(url + QStringLiteral(": ")))
        << player->lastError().toStdString();
    EXPECT_EQ(probe.fetch(url, QStringLiteral("download.out"), {}).failure, expected);
}

// An Ogg radio stream is a chain of songs, each with its own comments.
TEST_F(GstPlayerTest, SongWithoutArtistDoesNotKeepThePreviousArtist) {
    QFile chain(QStringLiteral("chain.ogg"));
    ASSERT_TRUE(chain.open(QIODevice::WriteOnly));
    chain.write(contents("short.ogg") + contents("untitled-artist.ogg"));
    chain.close();

    player().setUrl(fileUrl(chain.fileName()));
    player().play();
    const std::vector<int> seen = pollUntil(
        *m_player, [this](int) { return info(player(), "Title") == QLatin1String("Second Song"); });

    EXPECT_EQ(seen.back(), wmppsPlaying);
    EXPECT_EQ(info(player(), "Title"), QStringLiteral("Second Song"));
    EXPECT_EQ(info(player(), "Artist"), QString());
}

TEST_F(GstPlayerTest, NewUrlForgetsTheTagsOfTheOldStream) {
    ASSERT_EQ(playUntilTagged(fileUrl(QStringLiteral("tagged.ogg"))).back(), wmppsPlaying);

    player().setUrl(fileUrl(QStringLiteral("plain.ogg")));

    EXPECT_EQ(info(player(), "Artist"), QString());
    EXPECT_EQ(info(player(), "Title"), QString());
    EXPECT_FALSE(player().isOnline());
}

TEST_F(GstPlayerTest, CloseUnloadsTheStream) {
    playUntilTagged(fileUrl(QStringLiteral("tagged.ogg")));

    player().close();

    EXPECT_EQ(player().playState(), wmppsStopped);
    EXPECT_FALSE(player().isOnline());
    EXPECT_EQ(player().currentMedia(), nullptr);
    EXPECT_THROW(player().play(), PlayerError);
}

TEST_F(GstPlayerTest, VolumeIsClampedToFullScaleOnACubicCurve) {
    struct Case {
        int volume;
        double linear;
    };
    auto* gst = dynamic_cast<GstPlayer*>(m_player.get());
    ASSERT_NE(gst, nullptr);
    for (const Case& c : {Case{30000, 1.0}, Case{50, 0.125}, Case{-5, 0.0}, Case{100, 1.0},
                          Case{0, 0.0}, Case{101, 1.0}}) {
        gst->setVolume(c.volume);
        EXPECT_DOUBLE_EQ(gst->outputVolume(), c.linear) << "volume " << c.volume;
    }

    // The pipeline is built with the first stream; a volume set before holds for it.
    gst->setVolume(40);
    gst->setUrl(fileUrl(QStringLiteral("tagged.ogg")));
    EXPECT_NEAR(gst->outputVolume(), 0.064, 1e-9);
    gst->setVolume(20);
    EXPECT_NEAR(gst->outputVolume(), 0.008, 1e-9);
}

TEST_F(GstPlayerTest, HttpStreamPlaysWithArtistAndTitle) {
    LoopbackHttpServer server;
    // Like a radio stream: no length, so no seeking either.
    server.route("/stream.ogg",
                 {200, contents("tagged.ogg"), {"Content-Type: application/ogg"}, false});

    const std::vector<int> seen = playUntilTagged(server.url("/stream.ogg"));

    EXPECT_EQ(seen.back(), wmppsPlaying);
    EXPECT_FALSE(contains(seen, wmppsReady));
    EXPECT_TRUE(player().isOnline());
    EXPECT_EQ(info(player(), "Artist"), kArtist);
    EXPECT_EQ(info(player(), "Title"), kTitle);
}

TEST_F(GstPlayerTest, ServerThatDoesNotAnswerStaysTransitioningOffline) {
    const SilentPort silent;
    ASSERT_NE(silent.port(), 0);

    player().setUrl(QStringLiteral("http://127.0.0.1:%1/stream.ogg").arg(silent.port()));
    player().play();
    const std::vector<int> seen =
        pollUntil(player(), [&silent](int) { return silent.hasCaller(); });

    EXPECT_EQ(seen, std::vector<int>{wmppsTransitioning});
    EXPECT_EQ(player().playState(), wmppsTransitioning);
    EXPECT_FALSE(player().isOnline());
}

TEST_F(GstPlayerTest, StalledHttpStreamBuffersOnline) {
    const QByteArray body = contents("tagged.ogg");
    LoopbackHttpServer server;
    LoopbackHttpServer::Response trickle{200, body.left(body.size() / 4), {}};
    trickle.endless = true;
    server.route("/stream.ogg", trickle);

    player().setUrl(server.url("/stream.ogg"));
    player().play();
    const std::vector<int> seen = pollUntilState(player(), wmppsBuffering);

    EXPECT_EQ(seen.back(), wmppsBuffering);
    EXPECT_FALSE(contains(seen, wmppsPlaying));
    EXPECT_TRUE(player().isOnline());
}

// A server sends a whole 4-second song at once, then only a byte now and
// then. The network queue runs low long before the audio the decoder has
// taken is played; the player keeps playing until the sink runs dry. Audio
// cannot reach a synchronised sink faster than it plays, so a pause earlier
// than 3 s after playing began was a pause with audio still queued.
TEST_F(GstPlayerTest, ALowNetworkQueueDoesNotPauseWhileAudioIsQueued) {
    LoopbackHttpServer server;
    LoopbackHttpServer::Response burst{200, contents("plain.ogg"), {}};
    burst.withLength = false;
    burst.endless = true;
    burst.byteEveryMs = 500;
    server.route("/stream.ogg", burst);

    player().setUrl(server.url("/stream.ogg"));
    player().play();
    ASSERT_EQ(pollUntilState(player(), wmppsPlaying).back(), wmppsPlaying);
    QElapsedTimer playing;
    playing.start();
    const std::vector<int> seen =
        pollUntil(player(), [](int state) { return state != wmppsPlaying; });

    EXPECT_EQ(seen.back(), wmppsBuffering);
    EXPECT_GE(playing.elapsed(), 3000);
    EXPECT_TRUE(player().isOnline());
}

TEST_F(GstPlayerTest, IcyStreamGivesArtistAndTitleInTheTitle) {
    constexpr int kInterval = 1024;
    LoopbackHttpServer server;
    LoopbackHttpServer::Response radio{
        200,
        withIcyTitle(contents("plain.mp3"), kInterval, "Ann Artist - Next Song"),
        {"Content-Type: audio/mpeg", "icy-metaint: " + QByteArray::number(kInterval)}};
    radio.withLength = false;
    server.route("/radio", radio);

    const std::vector<int> seen = playUntilTagged(server.url("/radio"));

    EXPECT_EQ(seen.back(), wmppsPlaying);
    EXPECT_EQ(info(player(), "Artist"), QString());
    EXPECT_EQ(info(player(), "Title"), QStringLiteral("Ann Artist - Next Song"));
}

// The decoder gets the title's own bytes, not the demuxer's reading of them:
// a UTF-8 "é" and a Windows-1251 "й" are the same text to the demuxer, and
// of bytes that Windows-1252 leaves undefined it makes no title at all.
TEST_F(GstPlayerTest, IcyTitleBytesReachTheTitleDecoder) {
    struct Decoder final : TitleDecoder {
        QString decodeTitle(const QByteArray& raw) override {
            heard.append(raw);
            return ::decodeTitle(raw, encoding);
        }
        QList<QByteArray> heard;
        QByteArray encoding;
    } decoder;
    player().setTitleDecoder(&decoder);
    constexpr int kInterval = 1024;
    const struct {
        QByteArray raw;
        const char* encoding;
        const char* title;
    } cases[] = {
        {"\xca\xe8\xed\xee - \xca\xf3\xea\xf3\xf8\xea\xe0", "windows-1251",
         "\u041a\u0438\u043d\u043e - \u041a\u0443\u043a\u0443\u0448\u043a\u0430"},
        {"Caf\xc3\xa9 - Cr\xc3\xa8me", "windows-1251", "Caf\u00e9 - Cr\u00e8me"},
        {"P\xf8\xedli\x9a - \xdap\xecl", "windows-1250", "P\u0159\u00edli\u0161 - \u00dap\u011bl"},
        {"\x9elu\x9dou\xe8k\xfd k\xf9\xf2", "windows-1250",
         "\u017elu\u0165ou\u010dk\u00fd k\u016f\u0148"},
        {"\x93\x8c\x8b\x9e - \x8cQ\x90\xc2", "Shift_JIS", "\u6771\u4eac - \u7fa4\u9752"},
    };
    LoopbackHttpServer server;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        decoder.heard.clear();
        decoder.encoding = c.encoding;
        LoopbackHttpServer::Response radio{
            200,
            withIcyTitle(contents("plain.mp3"), kInterval, c.raw),
            {"Content-Type: audio/mpeg", "icy-metaint: " + QByteArray::number(kInterval)}};
        radio.withLength = false;
        server.route("/radio", radio);

        playUntilTagged(server.url("/radio"));

        EXPECT_EQ(info(player(), "Title"), QString::fromUtf8(c.title));
        ASSERT_FALSE(decoder.heard.isEmpty());
        EXPECT_EQ(decoder.heard.front(), c.raw);
        player().stop();
    }
    player().setTitleDecoder(nullptr);
}

TEST_F(GstPlayerTest, UnreachableStreamsEndReadyAndOffline) {
    LoopbackHttpServer server;
    const RefusingPort refusing;
    const struct {
        const char* what;
        QString url;
    } cases[] = {
        {"missing file", fileUrl(QStringLiteral("no-such-file.ogg"))},
        {"404", server.url("/gone.ogg")},
        {"connection refused",
         QStringLiteral("http://127.0.0.1:%1/stream.ogg").arg(refusing.port())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        player().setUrl(c.url);
        EXPECT_NO_THROW(player().play());

        const std::vector<int> seen = pollUntilState(player(), wmppsReady);

        EXPECT_EQ(seen.back(), wmppsReady);
        EXPECT_FALSE(contains(seen, wmppsPlaying));
        EXPECT_EQ(player().playState(), wmppsReady);
        EXPECT_FALSE(player().isOnline());
    }
}

// A pipe that nobody writes to would hold the caller in open() for good.
TEST_F(GstPlayerTest, APipeFailsWithoutBlockingTheCaller) {
    const QString name = QStringLiteral("pipe.ogg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
    const PipeRelease release(name);

    player().setUrl(fileUrl(name));
    EXPECT_NO_THROW(player().play());
    const std::vector<int> seen = pollUntilState(player(), wmppsReady);
    player().stop();

    EXPECT_FALSE(release.released());
    EXPECT_EQ(seen.back(), wmppsReady);
    EXPECT_FALSE(contains(seen, wmppsPlaying));
}

TEST_F(GstPlayerTest, PlayAfterFailureTriesAgain) {
    const QString name = QStringLiteral("late.ogg");
    player().setUrl(fileUrl(name));
    player().play();
    ASSERT_EQ(pollUntilState(player(), wmppsReady).back(), wmppsReady);

    ASSERT_TRUE(QFile::copy(QStringLiteral("tagged.ogg"), name));
    player().play();

    EXPECT_EQ(pollUntilState(player(), wmppsPlaying).back(), wmppsPlaying);
    EXPECT_TRUE(player().isOnline());
}

// A Snapcast server's TCP source as far as the player can tell: it listens
// on loopback, takes one connection and keeps what arrives.
class PcmListener {
public:
    PcmListener() {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::listen(m_socket, 1) == 0 &&
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            m_port = ntohs(address.sin_port);
        }
        m_thread = std::thread([this] { serve(); });
    }
    ~PcmListener() {
        m_stop = true;
        m_thread.join();
        ::close(m_socket);
    }
    int port() const { return m_port; }
    QByteArray received() {
        const std::lock_guard lock(m_mutex);
        return m_received;
    }
    // Ends the connection as a server that goes away.
    void drop() { m_drop = true; }

private:
    void serve() {
        int client = -1;
        while (!m_stop) {
            pollfd watch{client < 0 ? m_socket : client, POLLIN, 0};
            if (::poll(&watch, 1, 20) <= 0) {
                continue;
            }
            if (client < 0) {
                client = ::accept(m_socket, nullptr, nullptr);
                continue;
            }
            if (m_drop) {
                ::close(client);
                client = -2;
                continue;
            }
            char buffer[65536];
            const ssize_t got = ::read(client, buffer, sizeof buffer);
            if (got > 0) {
                const std::lock_guard lock(m_mutex);
                m_received.append(buffer, got);
            }
        }
        if (client >= 0) {
            ::close(client);
        }
    }

    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_drop{false};
    std::mutex m_mutex;
    QByteArray m_received;
    std::thread m_thread;
};

double pcmLevel(const QByteArray& pcm) {
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    double sum = 0;
    const qsizetype count = pcm.size() / 2;
    for (qsizetype i = 0; i < count; ++i) {
        sum += double(samples[i]) * samples[i];
    }
    return count > 0 ? std::sqrt(sum / static_cast<double>(count)) : 0;
}

// The playing pipeline turns to the server and back without a new start:
// the server gets raw 16-bit PCM of the tone, and one that goes away is
// reported lost while the stream plays on.
TEST_F(GstPlayerTest, TheSnapcastOutputGetsPcmFromThePlayingStreamUntilItIsLost) {
    AudioOutputs* outputs = player().audioOutputs();
    ASSERT_NE(outputs, nullptr);
    PcmListener server;
    ASSERT_NE(server.port(), 0);
    playUntilTagged(fileUrl(QStringLiteral("tagged.ogg")));
    ASSERT_EQ(player().playState(), wmppsPlaying);

    outputs->useOutput({OutputKind::Snapcast, QStringLiteral("127.0.0.1"), server.port(), {}});
    // A quarter of a second of 48000:16:2.
    constexpr qsizetype kQuarter = 48000;
    pollUntil(player(), [&](int) { return server.received().size() >= 2 * kQuarter; });
    EXPECT_EQ(outputs->outputStatus(), AudioOutputs::Status::Remote);
    const QByteArray pcm = server.received();
    ASSERT_GE(pcm.size(), 2 * kQuarter);
    EXPECT_GT(pcmLevel(pcm.mid(kQuarter, kQuarter)), 1000.0);
    EXPECT_EQ(player().playState(), wmppsPlaying);

    server.drop();
    pollUntil(player(), [&](int) { return outputs->outputStatus() == AudioOutputs::Status::Lost; });
    EXPECT_EQ(outputs->outputStatus(), AudioOutputs::Status::Lost);
    outputs->useOutput({});
    EXPECT_EQ(outputs->outputStatus(), AudioOutputs::Status::Local);
    player().refresh();
    EXPECT_EQ(player().playState(), wmppsPlaying);
}

TEST_F(GstPlayerTest, ARefusedSnapcastServerIsLostAndThisComputerPlays) {
    const RefusingPort refusing;
    AudioOutputs* outputs = player().audioOutputs();
    ASSERT_NE(outputs, nullptr);
    outputs->useOutput({OutputKind::Snapcast, QStringLiteral("127.0.0.1"), refusing.port(), {}});
    pollUntil(player(),
              [&](int) { return outputs->outputStatus() != AudioOutputs::Status::Connecting; });
    EXPECT_EQ(outputs->outputStatus(), AudioOutputs::Status::Lost);
    outputs->useOutput({});
    player().setUrl(fileUrl(QStringLiteral("tagged.ogg")));
    player().play();
    EXPECT_EQ(pollUntilState(player(), wmppsPlaying).back(), wmppsPlaying)
        << "never played after the refusal";
}

TEST(GstPlayerFactory, UnbuildableAudioOutputGivesNoPlayerAndAReason) {
    QString error;
    const std::unique_ptr<MediaPlayer> player = createGstPlayer("no-such-element-anywhere", &error);

    EXPECT_EQ(player, nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("no-such-element-anywhere"))) << error.toStdString();
}

// The alarm tone must reach the audio output: a tone that cannot be built
// would leave the sleeper in silence.
TEST(GstTonePlayerTest, TheToneReachesTheOutputUntilStopped) {
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    QString error;
    const std::unique_ptr<TonePlayer> tone =
        createGstTonePlayer("wavenc ! filesink location=" + QFile::encodeName(wav), &error);
    EXPECT_EQ(createGstTonePlayer("no-such-element-anywhere"), nullptr);
    ASSERT_NE(tone, nullptr) << error.toStdString();

    tone->start(60);
    EXPECT_TRUE(tone->sounding());
    QDeadlineTimer deadline(10000);
    while (QFileInfo(wav).size() < 8000 && !deadline.hasExpired()) {
        QThread::msleep(20);
    }
    tone->stop();
    EXPECT_FALSE(tone->sounding());
    EXPECT_GE(QFileInfo(wav).size(), 8000);
}

}  // namespace
