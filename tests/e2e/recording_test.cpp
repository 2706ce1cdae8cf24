#include "playback/GstPlayer.h"
#include "playback/GstRecorder.h"
#include "support/CaseName.h"
#include "support/LocalStation.h"
#include "support/QtPrinters.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int kPlayMs = 30000;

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
    result.ok = process.exitCode() == 0 && duration.hasMatch() &&
                !result.output.contains(QLatin1String("error"), Qt::CaseInsensitive);
    if (duration.hasMatch()) {
        result.seconds = duration.captured(1).toInt() * 3600 + duration.captured(2).toInt() * 60 +
                         duration.captured(3).toDouble();
    }
    return result;
}

// How many listeners the stream server counts on mount, or -1 when it cannot tell.
int listenersOn(const LocalStation& station, const QString& mount) {
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sf"), QStringLiteral("--max-time"), QStringLiteral("5"),
                QStringLiteral("http://127.0.0.1:%1/status-json.xsl")
                    .arg(station.value(QStringLiteral("ICECAST_PORT")))});
    curl.waitForFinished(10000);
    const QJsonValue sources = QJsonDocument::fromJson(curl.readAllStandardOutput())
                                   .object()[QStringLiteral("icestats")]
                                   .toObject()[QStringLiteral("source")];
    const QJsonArray list = sources.isArray() ? sources.toArray() : QJsonArray{sources};
    for (const QJsonValue& source : list) {
        const QJsonObject object = source.toObject();
        if (object[QStringLiteral("listenurl")].toString().endsWith(mount)) {
            return object[QStringLiteral("listeners")].toInt(-1);
        }
    }
    return -1;
}

class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(station.error(), QString());
        ASSERT_TRUE(player) << error.toStdString();
    }

    // Pumps the player until done() holds.
    bool playUntil(const std::function<bool()>& done, int timeoutMs = kPlayMs) {
        return WindowFixture::spinUntil(
            [&] {
                player->refresh();
                return done();
            },
            timeoutMs);
    }

    // "Artist - Title" as the file is named: an ICY stream sends it whole as
    // its title, an Ogg stream the two apart.
    QString title() {
        const std::unique_ptr<MediaItem> item = player->currentMedia();
        if (!item) {
            return {};
        }
        const QString artist = item->getItemInfo(QStringLiteral("Artist"));
        const QString name = item->getItemInfo(QStringLiteral("Title"));
        return artist.isEmpty() || name.isEmpty() ? artist + name
                                                  : artist + QStringLiteral(" - ") + name;
    }

    QStringList files() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    LocalStation& station = LocalStation::shared();
    QTemporaryDir cache;
    QTemporaryDir music;
    QString folder = music.filePath(QStringLiteral("Local Radio"));
    GstRecorder recorder{cache.filePath(QStringLiteral("orvanta/lookback"))};
    QString error;
    std::unique_ptr<MediaPlayer> player = createGstPlayer(&error, &recorder);
};

struct MountCase {
    const char* name;
    const char* stream;  // the station.env keys
    const char* titles;
    const char* mount;
    const char* extension;
    bool albumTag;  // MP3 files get our ID3 tag; Ogg files keep their comments
};

class MountRecordingTest : public RecordingTest, public ::testing::WithParamInterface<MountCase> {};

// Record comes in the middle of a title heard from its start: that title is
// kept whole, each title gets its own file that plays on its own, with its
// tags, and the one cut short by switching off is marked.
TEST_P(MountRecordingTest, EachTitleBecomesAFileOfItsOwnFromOneConnection) {
    const MountCase& c = GetParam();
    const QString extension = u'.' + QString::fromLatin1(c.extension);
    const QStringList tracks = station.titles(QString::fromLatin1(c.titles));
    const double trackSeconds = station.value(QStringLiteral("TRACK_SECONDS")).toDouble();
    player->setUrl(station.value(QString::fromLatin1(c.stream)));
    player->play();
    ASSERT_TRUE(playUntil([&] { return !title().isEmpty(); }));
    EXPECT_EQ(recorder.availability(), RecordAvailability::Ready);
    const QString first = title();
    ASSERT_TRUE(playUntil([&] { return title() != first; }));
    const QString heardWhole = title();
    playUntil([] { return false; }, 2000);

    recorder.start({folder, QStringLiteral("Local Radio"), 1});
    ASSERT_TRUE(playUntil([&] { return title() != heardWhole; }));
    const QString next = title();
    EXPECT_EQ(listenersOn(station, QString::fromLatin1(c.mount)), 1);
    ASSERT_TRUE(playUntil([&] { return title() != next; }));
    const QString cut = title();
    playUntil([] { return false; }, 2000);
    recorder.stop();
    recorder.flush();
    EXPECT_EQ(recorder.takeFailure(), QString());
    player->stop();

    QStringList expected = {heardWhole + extension, next + extension,
                            cut + QStringLiteral(" (incomplete)") + extension};
    expected.sort();
    ASSERT_EQ(files(), expected);
    for (const QString& name : expected) {
        const Discovered found = discover(QDir(folder).filePath(name));
        EXPECT_TRUE(found.ok) << name.toStdString() << "\n" << found.output.toStdString();
        if (name.contains(QLatin1String("(incomplete)"))) {
            EXPECT_LT(found.seconds, trackSeconds - 1) << name.toStdString();
            continue;
        }
        EXPECT_NEAR(found.seconds, trackSeconds, 1.0) << name.toStdString();
        const QString track = name.chopped(extension.size());
        EXPECT_TRUE(tracks.contains(track)) << name.toStdString();
        if (c.albumTag) {
            EXPECT_TRUE(found.output.contains(QStringLiteral("album: Local Radio")));
        }
        for (const QString& tag :
             {QStringLiteral("artist: ") + track.section(QStringLiteral(" - "), 0, 0),
              QStringLiteral("title: ") + track.section(QStringLiteral(" - "), 1)}) {
            EXPECT_TRUE(found.output.contains(tag)) << tag.toStdString() << "\n"
                                                    << found.output.toStdString();
        }
    }
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Mounts, MountRecordingTest,
    ::testing::Values(MountCase{"Mp3", "STREAM_MP3", "MP3_TITLES", "/demo.mp3", "mp3", true},
                      MountCase{"Ogg", "STREAM_OGG", "OGG_TITLES", "/demo.ogg", "ogg", false}),
    CaseName());

// A folder that cannot be made stops the recording with a reason told once;
// the radio plays on.
TEST_F(RecordingTest, AnUnwritableFolderLeavesTheRadioPlaying) {
    QFile blocker(music.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    player->setUrl(station.value(QStringLiteral("STREAM_MP3")));
    player->play();
    ASSERT_TRUE(playUntil([&] { return recorder.availability() == RecordAvailability::Ready; }));

    recorder.start({music.filePath(QStringLiteral("file/Local Radio")), QStringLiteral("R"), 1});
    recorder.flush();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_TRUE(recorder.takeFailure().startsWith(QStringLiteral("Recording stopped: ")));
    EXPECT_EQ(recorder.takeFailure(), QString());
    playUntil([] { return false; }, 1000);
    EXPECT_EQ(player->playState(), wmppsPlaying);
}

}  // namespace
