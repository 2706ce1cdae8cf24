#include "playback/GstPlayer.h"
#include "playback/GstRecorder.h"
#include "playback/OggPages.h"
#include "support/CaseName.h"
#include "support/FileSizeLimit.h"
#include "support/LoopbackHttpServer.h"
#include "support/QtPrinters.h"
#include "support/TestAudio.h"
#include "support/ToneFile.h"
#include "support/WindowFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr double kTolerance = 0.15;  // a few frames or one Ogg page

// What gst-discoverer-1.0 tells of a file that decodes on its own.
struct Discovered {
    bool ok = false;
    double seconds = 0;
    QString output;
};

Discovered discover(const QString& path) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("gst-discoverer-1.0"), {QStringLiteral("-v"), path});
    Discovered result;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.output = QString::fromUtf8(process.readAll());
    const QRegularExpressionMatch duration =
        QRegularExpression(QStringLiteral("Duration: (\\d+):(\\d+):(\\d+\\.\\d+)"))
            .match(result.output);
    result.ok = process.exitCode() == 0 && duration.hasMatch();
    if (duration.hasMatch()) {
        result.seconds = duration.captured(1).toInt() * 3600 + duration.captured(2).toInt() * 60 +
                         duration.captured(3).toDouble();
    }
    return result;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes behind an ID3v2 tag, as a stream server sends them.
QByteArray withoutId3(QByteArray bytes) {
    if (bytes.startsWith("ID3") && bytes.size() > 10) {
        const auto at = [&](int i) { return static_cast<qsizetype>(static_cast<uchar>(bytes[i])); };
        bytes.remove(0, 10 + ((at(6) << 21) | (at(7) << 14) | (at(8) << 7) | at(9)));
    }
    return bytes;
}

// Three tracks of 4, 4 and 2 seconds, as a station sends them one after another.
struct Tracks {
    std::vector<QByteArray> bytes;
    std::vector<double> seconds{4.0, 4.0, 2.0};
    QString error;
};

const Tracks& tracks(const QString& extension) {
    static std::map<QString, Tracks> made;
    static QTemporaryDir dir;
    Tracks& t = made[extension];
    if (t.bytes.empty()) {
        const char* titles[] = {"One", "Two", "Three"};
        for (int i = 0; i < 3 && t.error.isEmpty(); ++i) {
            const QString path = dir.filePath(QStringLiteral("%1.%2").arg(i).arg(extension));
            t.error = writeToneFile(path, t.seconds[static_cast<size_t>(i)], QStringLiteral("A"),
                                    QString::fromLatin1(titles[i]));
            t.bytes.push_back(withoutId3(readFile(path)));
        }
    }
    return t;
}

class RecorderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(createGstPlayer(testAudioSink(), &error)) << error.toStdString();
    }

    QStringList files() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    // Feeds bytes in chunks as the tap hands them on.
    void feed(const QByteArray& bytes) {
        for (qsizetype at = 0; at < bytes.size(); at += 4096) {
            recorder.received(bytes.mid(at, 4096));
        }
    }

    QString error;
    QTemporaryDir dirs;
    QString folder = dirs.filePath(QStringLiteral("Test FM"));
    GstRecorder recorder{dirs.filePath(QStringLiteral("cache/orvanta/lookback"))};
};

struct IcyCase {
    const char* name;
    qsizetype shift;      // where the metadata block sits, from the track boundary
    bool startMidSecond;  // Record comes in the middle of the second title
};

class IcyCutTest : public RecorderFixture, public ::testing::WithParamInterface<IcyCase> {};

// The title change cuts the stream where its metadata block was, wherever
// that falls in a frame; each file starts on a frame of its own and plays
// alone. The title heard from its beginning is whole even when Record came
// in its middle.
TEST_P(IcyCutTest, EachTitleIsAFileCutOnFrames) {
    const IcyCase& c = GetParam();
    const Tracks& t = tracks(QStringLiteral("mp3"));
    ASSERT_EQ(t.error, QString());
    const QByteArray stream = t.bytes[0] + t.bytes[1] + t.bytes[2];
    const qsizetype cut1 = t.bytes[0].size() + c.shift;
    const qsizetype cut2 = cut1 + t.bytes[1].size();
    const qsizetype start = c.startMidSecond ? cut1 + t.bytes[1].size() / 2 : 0;

    recorder.connected();
    if (start == 0) {
        recorder.start({folder, QStringLiteral("Test FM"), 1});
    }
    feed(stream.left(1000));
    recorder.titleChanged(QStringLiteral("A"), QStringLiteral("One"));
    feed(stream.mid(1000, cut1 - 1000));
    recorder.titleChanged(QStringLiteral("A"), QStringLiteral("Two"));
    feed(stream.mid(cut1, start > 0 ? start - cut1 : cut2 - cut1));
    if (start > 0) {
        recorder.flush();
        EXPECT_EQ(recorder.lookbackSize(), start - cut1);
        recorder.start({folder, QStringLiteral("Test FM"), 1});
        feed(stream.mid(start, cut2 - start));
    }
    recorder.titleChanged(QStringLiteral("A"), QStringLiteral("Three"));
    feed(stream.mid(cut2));
    recorder.stop();
    recorder.flush();
    EXPECT_EQ(recorder.takeFailure(), QString());

    QStringList expected = {QStringLiteral("A - Two.mp3"),
                            QStringLiteral("A - Three (incomplete).mp3")};
    if (start == 0) {
        expected.prepend(QStringLiteral("A - One (incomplete).mp3"));
    }
    expected.sort();
    ASSERT_EQ(files(), expected);
    qsizetype audioBytes = 0;
    for (const QString& name : expected) {
        const QString path = QDir(folder).filePath(name);
        const Discovered found = discover(path);
        ASSERT_TRUE(found.ok) << name.toStdString() << "\n" << found.output.toStdString();
        const int track = name.contains(QLatin1String("One"))   ? 0
                          : name.contains(QLatin1String("Two")) ? 1
                                                                : 2;
        EXPECT_NEAR(found.seconds, t.seconds[static_cast<size_t>(track)], kTolerance)
            << name.toStdString();
        const QByteArray audio = withoutId3(readFile(path));
        audioBytes += audio.size();
        ASSERT_GE(audio.size(), 2);
        EXPECT_EQ(static_cast<uchar>(audio[0]), 0xFF) << name.toStdString();
        EXPECT_EQ(static_cast<uchar>(audio[1]) & 0xE0, 0xE0) << name.toStdString();
        for (const QString& tag :
             {QStringLiteral("artist: A"), QStringLiteral("album: Test FM"),
              QStringLiteral("title: ") + name.section(u' ', 2, 2).section(u'.', 0, 0)}) {
            EXPECT_TRUE(found.output.contains(tag)) << tag.toStdString() << "\n"
                                                    << found.output.toStdString();
        }
    }
    // A cut inside a frame moves the frame to the next file; none is lost.
    if (start == 0) {
        EXPECT_EQ(audioBytes, stream.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, IcyCutTest,
                         ::testing::Values(IcyCase{"AtTheBoundary", 0, false},
                                           IcyCase{"OneByteIntoTheNext", 1, false},
                                           IcyCase{"OneByteShort", -1, false},
                                           IcyCase{"MidFrame", 200, false},
                                           IcyCase{"RecordMidTitle", 0, true},
                                           IcyCase{"RecordMidTitleMidFrame", 300, true}),
                         CaseName());

// An Ogg station starts a new logical stream for each title; the decoder
// names it a little before or after its pages arrive here.
TEST_F(RecorderFixture, OggIsCutAtEachNewLogicalStream) {
    const Tracks& t = tracks(QStringLiteral("ogg"));
    ASSERT_EQ(t.error, QString());
    recorder.start({folder, QStringLiteral("Test FM"), 1});
    recorder.connected();
    recorder.named(QStringLiteral("A"), QStringLiteral("One"));  // before the format is known
    feed(t.bytes[0].left(t.bytes[0].size() - 100));
    recorder.named(QStringLiteral("A"), QStringLiteral("Two"));  // ahead of its pages
    feed(t.bytes[0].right(100));
    feed(t.bytes[1]);
    feed(t.bytes[2].left(4096));
    recorder.named(QStringLiteral("A"), QStringLiteral("Three"));  // behind them
    feed(t.bytes[2].mid(4096));
    // The next logical stream begins (its header pages and first data page):
    // Three has ended.
    feed(t.bytes[0].left(4400));
    recorder.stop();
    recorder.flush();
    EXPECT_EQ(recorder.takeFailure(), QString());

    const QStringList expected = {QStringLiteral("A - One (incomplete).ogg"),
                                  QStringLiteral("A - Three.ogg"), QStringLiteral("A - Two.ogg")};
    ASSERT_EQ(files(), expected);
    for (int i = 0; i < 3; ++i) {
        const Discovered found = discover(QDir(folder).filePath(expected[i]));
        ASSERT_TRUE(found.ok) << found.output.toStdString();
        EXPECT_NEAR(found.seconds,
                    t.seconds[static_cast<size_t>(i == 0   ? 0
                                                  : i == 1 ? 2
                                                           : 1)],
                    kTolerance + 0.5)
            << expected[i].toStdString();
    }
}

std::vector<OggPages::Page> cutIntoPages(const QByteArray& stream, qsizetype chunk) {
    OggPages cutter;
    std::vector<OggPages::Page> pages;
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        for (OggPages::Page& page :
             cutter.push(QByteArrayView(stream).sliced(at, std::min(chunk, stream.size() - at)))) {
            pages.push_back(std::move(page));
        }
    }
    return pages;
}

struct PageCase {
    const char* name;
    qsizetype chunk;
    QByteArray noise;  // put between the logical streams
    bool damage;       // one byte of a page in the second stream is changed
};

class OggPagesTest : public ::testing::TestWithParam<PageCase> {};

// Three logical streams one after another come out as their pages, the first
// of each marked, however the bytes arrive; what is not a whole page with a
// good checksum is dropped and the cutter goes on with the next page.
TEST_P(OggPagesTest, CutsWholePagesAndFindsItsWayBack) {
    const PageCase& c = GetParam();
    const Tracks& t = tracks(QStringLiteral("ogg"));
    ASSERT_EQ(t.error, QString());
    const QByteArray clean = t.bytes[0] + t.bytes[1] + t.bytes[2];
    std::vector<OggPages::Page> expected = cutIntoPages(clean, clean.size());
    QByteArray joined;
    std::vector<qsizetype> beginnings;
    for (const OggPages::Page& page : expected) {
        if (page.beginsStream) {
            beginnings.push_back(joined.size());
        }
        joined += page.bytes;
    }
    ASSERT_EQ(joined, clean);
    ASSERT_EQ(beginnings, (std::vector<qsizetype>{0, t.bytes[0].size(),
                                                  t.bytes[0].size() + t.bytes[1].size()}));

    QByteArray stream = t.bytes[0] + c.noise + t.bytes[1] + c.noise + t.bytes[2];
    if (c.damage) {
        size_t page = 0;
        qsizetype end = 0;
        while (end <= t.bytes[0].size() + 2000) {
            end += expected[page++].bytes.size();
        }
        stream[end + c.noise.size() - 1] = static_cast<char>(stream[end + c.noise.size() - 1] ^ 1);
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(page - 1));
    }
    const std::vector<OggPages::Page> pages = cutIntoPages(stream, c.chunk);
    ASSERT_EQ(pages.size(), expected.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].bytes, expected[i].bytes) << "page " << i;
        EXPECT_EQ(pages[i].beginsStream, expected[i].beginsStream) << "page " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Arrivals, OggPagesTest,
    ::testing::Values(PageCase{"InOneGo", 1 << 20, {}, false}, PageCase{"ByteByByte", 1, {}, false},
                      PageCase{"NoiseBetweenStreams", 777,
                               QByteArrayLiteral("OggOggS\0\2junk that is not a p\1\1x"), false},
                      PageCase{"ADamagedPage", 4096, {}, true},
                      PageCase{"ADamagedPageAndNoiseByteByByte", 1, QByteArrayLiteral("OggOgg"),
                               true}),
    CaseName());

struct CodecCase {
    const char* name;
    const char* encoder;
    const char* extension;  // of a recorded file
};

class OggTimeTest : public ::testing::TestWithParam<CodecCase> {};

// A recorded Ogg piece is as long as its pages say, in the rate its codec's
// first page names, and its file is named by that codec.
TEST_P(OggTimeTest, ThePagesTellTheLength) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.ogg"));
    QProcess encode;
    encode.setProcessChannelMode(QProcess::MergedChannels);
    encode.start(QStringLiteral("gst-launch-1.0"),
                 QStringLiteral("-q audiotestsrc num-buffers=30 samplesperbuffer=4410 ! "
                                "audio/x-raw,rate=44100,channels=1 ! audioconvert ! "
                                "audioresample ! %1 ! oggmux ! filesink location=%2")
                     .arg(QLatin1String(GetParam().encoder), path)
                     .split(QLatin1Char(' ')));
    ASSERT_TRUE(encode.waitForFinished(30000) && encode.exitCode() == 0)
        << encode.readAll().toStdString();
    OggTime time;
    const QByteArray bytes = readFile(path);
    for (qsizetype at = 0; at < bytes.size(); at += 1000) {
        time.push(QByteArrayView(bytes).sliced(at, std::min<qsizetype>(1000, bytes.size() - at)));
    }
    EXPECT_NEAR(time.seconds(), 3.0, kTolerance);
    const std::vector<OggPages::Page> pages = cutIntoPages(bytes, bytes.size());
    ASSERT_FALSE(pages.empty());
    ASSERT_TRUE(pages.front().beginsStream);
    EXPECT_STREQ(oggExtension(pages.front().bytes), GetParam().extension);
    // A page further on names no codec.
    EXPECT_EQ(oggExtension(pages.back().bytes), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Codecs, OggTimeTest,
                         ::testing::Values(CodecCase{"Vorbis", "vorbisenc", "ogg"},
                                           CodecCase{"Opus", "opusenc", "opus"},
                                           CodecCase{"Flac", "flacenc", "oga"},
                                           CodecCase{"Speex", "speexenc", "spx"}),
                         CaseName());

// Pieces shorter than the minimum are not kept, and a stream without titles
// is named after the station and the time.
// A live HLS playlist: a few hundred bytes, read once; its segments come
// through connections of the demuxer's own.
TEST_F(RecorderFixture, AnHlsPlaylistSaysItCannotBeRecordedWhileItsStreamPlays) {
    EXPECT_EQ(recorder.availability(), RecordAvailability::None);
    recorder.connected();
    recorder.received(
        "#EXTM3U\r\n#EXT-X-VERSION:3\r\n#EXT-X-TARGETDURATION:2\r\n#EXT-X-MEDIA-SEQUENCE:41\r\n"
        "#EXTINF:2.000,\r\nsegment00041.ts\r\n#EXTINF:2.000,\r\nsegment00042.ts\r\n");
    recorder.flush();
    EXPECT_EQ(recorder.availability(), RecordAvailability::Hls);
    recorder.ended();
    recorder.flush();
    EXPECT_EQ(recorder.availability(), RecordAvailability::Hls);

    // The next station is another connection, whatever it turns out to be.
    recorder.connected();
    recorder.received("#EXTM3U\r\n#EXTINF:-1,Plain list\r\nhttp://127.0.0.1:1/stream\r\n");
    recorder.flush();
    EXPECT_EQ(recorder.availability(), RecordAvailability::None);
}

TEST_F(RecorderFixture, ShortPiecesGoAndUntitledStreamsAreNamedByStation) {
    const Tracks& t = tracks(QStringLiteral("mp3"));
    ASSERT_EQ(t.error, QString());
    recorder.start({folder, QStringLiteral("Test FM"), 3});
    recorder.connected();
    feed(t.bytes[0] + t.bytes[1]);
    recorder.ended();
    recorder.connected();
    feed(t.bytes[2]);
    recorder.stop();
    recorder.flush();

    const QStringList names = files();
    ASSERT_EQ(names.size(), 1) << names.join(u'|').toStdString();
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^Test FM \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d \\(incomplete\\)\\.mp3$"))
            .match(names.front())
            .hasMatch())
        << names.front().toStdString();
    EXPECT_NEAR(discover(QDir(folder).filePath(names.front())).seconds, 8.0, kTolerance);
}

// Past a file-size limit the recording stops and says why once, keeping what
// was written.
TEST_F(RecorderFixture, AFileSizeLimitStopsTheRecordingAndKeepsWhatWasWritten) {
    const Tracks& t = tracks(QStringLiteral("mp3"));
    ASSERT_EQ(t.error, QString());
    QDir().mkpath(folder);
    {
        FileSizeLimit limit(20000);
        recorder.start({folder, QStringLiteral("Test FM"), 0});
        recorder.connected();
        recorder.received(t.bytes[0].left(1000));
        recorder.titleChanged(QStringLiteral("A"), QStringLiteral("One"));
        // The failing write shows a moment later, on a busy machine a long
        // one; the stream goes on meanwhile.
        const QDeadlineTimer deadline(10000);
        while (recorder.isRecording() && !deadline.hasExpired()) {
            feed(t.bytes[0]);
            recorder.flush();
            QTest::qWait(10);
        }
    }
    EXPECT_FALSE(recorder.isRecording());
    const QString failure = recorder.takeFailure();
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Recording stopped: "))) << failure.toStdString();
    EXPECT_EQ(recorder.takeFailure(), QString());
    ASSERT_EQ(files(), QStringList{QStringLiteral("A - One (incomplete).mp3")});
    EXPECT_TRUE(discover(QDir(folder).filePath(files().front())).ok);
}

// audio as a radio server sends it with ICY metadata: a block after every
// interval bytes, the titles following one another in equal shares.
QByteArray icyStream(const QByteArray& audio, int interval, const QList<QByteArray>& titles) {
    const qsizetype blocks = audio.size() / interval;
    const qsizetype each = std::max<qsizetype>(1, blocks / titles.size());
    QByteArray out;
    for (qsizetype i = 0; i < blocks; ++i) {
        QByteArray metadata =
            "StreamTitle='" + titles[std::min<qsizetype>(i / each, titles.size() - 1)] + "';";
        metadata.append((16 - metadata.size() % 16) % 16, '\0');
        out += audio.mid(i * interval, interval) + char(metadata.size() / 16) + metadata;
    }
    return out;
}

// The recorder reads a station's ICY titles from their own bytes, in the
// encoding kept for the station, as the window does; the demuxer alone would
// make Latin-1 letters of them. UTF-8 stays UTF-8 whatever is kept.
TEST_F(RecorderFixture, IcyTitlesAreNamedAndTaggedInTheStationsEncoding) {
    const struct {
        const char* name;
        QByteArray kept;
        QList<QByteArray> raw;
        QStringList artists;
        QStringList titles;
    } cases[] = {
        {"Windows1251",
         "windows-1251",
         {"\xca\xe8\xed\xee - \xc3\xf0\xf3\xef\xef\xe0 \xea\xf0\xee\xe2\xe8",
          "\xc4\xc4\xd2 - \xce\xf1\xe5\xed\xfc"},
         {QString::fromUtf8("\u041a\u0438\u043d\u043e"), QString::fromUtf8("\u0414\u0414\u0422")},
         {QString::fromUtf8("\u0413\u0440\u0443\u043f\u043f\u0430 \u043a\u0440\u043e\u0432\u0438"),
          QString::fromUtf8("\u041e\u0441\u0435\u043d\u044c")}},
        {"Utf8",
         "windows-1251",
         {"Caf\xc3\xa9 - Cr\xc3\xa8me", "Caf\xc3\xa9 - Br\xc3\xbbl\xc3\xa9"},
         {QString::fromUtf8("Caf\u00e9"), QString::fromUtf8("Caf\u00e9")},
         {QString::fromUtf8("Cr\u00e8me"), QString::fromUtf8("Br\u00fbl\u00e9")}},
    };
    constexpr int kInterval = 1024;
    const QString tone = dirs.filePath(QStringLiteral("tone.mp3"));
    ASSERT_EQ(writeToneFile(tone, 4.0), QString());
    const QByteArray audio = withoutId3(readFile(tone));
    std::unique_ptr<MediaPlayer> player = createGstPlayer(testAudioSink(), &error, &recorder);
    ASSERT_TRUE(player) << error.toStdString();
    LoopbackHttpServer server;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString caseFolder = dirs.filePath(QString::fromLatin1(c.name));
        LoopbackHttpServer::Response radio{
            200,
            icyStream(audio, kInterval, c.raw),
            {"Content-Type: audio/mpeg", "icy-metaint: " + QByteArray::number(kInterval)}};
        radio.withLength = false;
        server.route("/radio", radio);
        const QString address = server.url("/radio");
        recorder.setTitleEncoding(address, c.kept);
        recorder.start({caseFolder, QStringLiteral("Test FM"), 0});
        player->setUrl(address);
        player->play();

        // The recorder has queued the stream's end before the player reports it.
        ASSERT_TRUE(WindowFixture::spinUntil(
            [&] {
                player->refresh();
                return player->playState() == wmppsMediaEnded;
            },
            30000));
        recorder.stop();
        player->stop();
        recorder.flush();

        const QStringList names = QDir(caseFolder).entryList(QDir::Files);
        for (qsizetype i = 0; i < c.raw.size(); ++i) {
            const QString stem = c.artists[i] + QStringLiteral(" - ") + c.titles[i];
            const QStringList matching = names.filter(stem);
            ASSERT_EQ(matching.size(), 1) << names.join(u'|').toStdString();
            const Discovered found = discover(QDir(caseFolder).filePath(matching.front()));
            EXPECT_TRUE(found.output.contains(QStringLiteral("title: ") + c.titles[i]))
                << found.output.toStdString();
            EXPECT_TRUE(found.output.contains(QStringLiteral("artist: ") + c.artists[i]))
                << found.output.toStdString();
        }
    }
}

}  // namespace
