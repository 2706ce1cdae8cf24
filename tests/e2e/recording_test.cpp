#include "playback/GstPlayer.h"
#include "playback/GstRecorder.h"
#include "support/CaseName.h"
#include "support/LocalStation.h"
#include "support/QtPrinters.h"
#include "support/RecordedAudio.h"
#include "support/TestAudio.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using recordedAudio::discover;
using recordedAudio::Discovered;

constexpr int kPlayMs = 30000;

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
    std::unique_ptr<MediaPlayer> player = createGstPlayer(testAudioSink(), &error, &recorder);
};

struct MountCase {
    const char* name;
    const char* stream;  // the station.env keys
    const char* titles;
    const char* tones;
    const char* mount;
    const char* extension;
    bool id3;  // MP3 and AAC files get our ID3v2 tag; Ogg files keep their comments
};

class MountRecordingTest : public RecordingTest, public ::testing::WithParamInterface<MountCase> {};

// Record comes in the middle of a title heard from its start: that title is
// kept whole, each title gets its own file that plays on its own, with its
// tags, and the one cut short by switching off is marked.
TEST_P(MountRecordingTest, EachTitleBecomesAFileOfItsOwnFromOneConnection) {
    const MountCase& c = GetParam();
    const QString extension = u'.' + QString::fromLatin1(c.extension);
    const QStringList tracks = station.titles(QString::fromLatin1(c.titles));
    const QList<int> tones = station.tones(QString::fromLatin1(c.tones));
    ASSERT_EQ(tones.size(), tracks.size());
    const double trackSeconds = station.value(QStringLiteral("TRACK_SECONDS")).toDouble();
    player->setUrl(station.value(QString::fromLatin1(c.stream)));
    player->play();
    ASSERT_TRUE(playUntil([&] { return !title().isEmpty(); }));
    // The recorder's thread tells the format from the source's bytes on its
    // own time, which a loaded machine can put behind the first title.
    EXPECT_TRUE(playUntil([&] { return recorder.availability() == RecordAvailability::Ready; }));
    const QString first = title();
    ASSERT_TRUE(playUntil([&] { return title() != first; }));
    const QString heardWhole = title();
    playUntil([] { return false; }, 2000);

    recorder.start({folder, QStringLiteral("Local Radio"), 1});
    ASSERT_TRUE(playUntil([&] { return title() != heardWhole; }));
    const QString next = title();
    EXPECT_EQ(recordedAudio::listenersOn(station.value(QStringLiteral("ICECAST_PORT")),
                                         QString::fromLatin1(c.mount)),
              1);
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
        // Its first second is the start of its own track, not the end of the one before.
        EXPECT_EQ(recordedAudio::strongestTone(QDir(folder).filePath(name), tones),
                  tracks.indexOf(track))
            << name.toStdString();
        const QString tags =
            c.id3 ? recordedAudio::id3Tags(QDir(folder).filePath(name)) : found.output;
        if (c.id3) {
            EXPECT_TRUE(tags.contains(QStringLiteral("album: Local Radio"))) << tags.toStdString();
        }
        for (const QString& tag :
             {QStringLiteral("artist: ") + track.section(QStringLiteral(" - "), 0, 0),
              QStringLiteral("title: ") + track.section(QStringLiteral(" - "), 1)}) {
            EXPECT_TRUE(tags.contains(tag)) << tag.toStdString() << "\n" << tags.toStdString();
        }
    }
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Mounts, MountRecordingTest,
    ::testing::Values(
        MountCase{"Mp3", "STREAM_MP3", "MP3_TITLES", "MP3_TONES", "/demo.mp3", "mp3", true},
        MountCase{"Ogg", "STREAM_OGG", "OGG_TITLES", "OGG_TONES", "/demo.ogg", "ogg", false},
        MountCase{"Aac", "STREAM_AAC", "AAC_TITLES", "AAC_TONES", "/demo.aac", "aac", true},
        MountCase{"Opus", "STREAM_OPUS", "OPUS_TITLES", "OPUS_TONES", "/demo.opus", "opus", false}),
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
