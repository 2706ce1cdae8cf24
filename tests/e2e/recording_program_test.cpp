#include "support/CaseName.h"
#include "support/DesktopSession.h"
#include "support/E2eHarness.h"
#include "support/QtPrinters.h"
#include "support/RecordedAudio.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <memory>

#include <sys/resource.h>

namespace dp = displayProtocol;

namespace {

const QString kStation = QStringLiteral("Loopback MP3");
const QString kMount = QStringLiteral("/demo.mp3");

// The real program on a private X display, playing the local station's MP3
// mount, whose titles change every two seconds, with Record on Ctrl+R.
class RecordingProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_station = std::make_unique<LocalStation>(LocalStation::Tracks::Short);
    }
    static void TearDownTestSuite() { s_station.reset(); }

    void SetUp() override {
        ASSERT_EQ(station.error(), QString());
        ASSERT_EQ(desktop.error(), QString());
        ASSERT_EQ(sandbox.error(), QString());
        tracks = station.titles(QStringLiteral("MP3_TITLES"));
        ASSERT_FALSE(tracks.isEmpty());
    }

    // Starts the program playing the station, recording into musicFolder.
    void startPlaying(const QString& musicFolder) {
        sandbox.setVariable(QStringLiteral("XDG_CACHE_HOME"),
                            sandbox.workPath(QStringLiteral("cache")));
        const QByteArray preferences =
            "[Recording]\nFolder=" + musicFolder.toUtf8() + "\nMinimumSeconds=0\n";
        QFile file(sandbox.configPath(QStringLiteral("orvanta/orvanta.conf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) &&
                    file.write(preferences) == preferences.size());
        file.close();
        process = sandbox.startRunningCopy({{kStation, station.value(QStringLiteral("PLS_MP3"))}},
                                           E2eSandbox::settingsBytes(0, true, false));
        ASSERT_NE(process, nullptr);
        window = sandbox.findMainWindow();
        ASSERT_FALSE(window.isEmpty()) << "no main window";
    }

    // Waits for a title on the display after mark other than `other`.
    std::optional<QString> nextTitle(qsizetype mark, const QString& other = {}) {
        QStringList others = tracks;
        others.removeAll(other);
        std::optional<QString> shown;
        sandbox.waitForDisplay(
            mark,
            [&](const QByteArray& bytes) {
                shown = dp::trackShown(bytes, others);
                return shown.has_value();
            },
            kE2ePlayMs);
        return shown;
    }

    // The radio plays on: two titles in turn come on the display.
    void expectTitlesKeepComing() {
        const std::optional<QString> first = nextTitle(sandbox.display().size());
        ASSERT_TRUE(first) << dp::readable(sandbox.display().bytes());
        EXPECT_TRUE(nextTitle(sandbox.display().size(), *first))
            << dp::readable(sandbox.display().bytes());
        EXPECT_EQ(process->state(), QProcess::Running);
    }

    QString recordBox() {
        QString box;
        E2eSandbox::waitFor(
            [&] {
                const QStringList boxes = desktop.windowsNamed(QStringLiteral("^Record$"));
                box = boxes.isEmpty() ? QString() : boxes.front();
                return !box.isEmpty() || process->state() != QProcess::Running;
            },
            kE2eStartMs);
        return box;
    }

    static std::unique_ptr<LocalStation> s_station;
    LocalStation& station = *s_station;
    DesktopSession desktop;
    E2eSandbox sandbox{&desktop};
    QStringList tracks;
    QProcess* process = nullptr;
    QString window;
};

std::unique_ptr<LocalStation> RecordingProgramTest::s_station;

// Record comes in the middle of a title heard from its start, so every title
// is kept whole but the one that plays when Record goes off; each file plays on its own,
// lasts as long as its track and begins with it, from the one connection the
// radio already has.
TEST_F(RecordingProgramTest, SeveralTitlesBecomeFilesOfTheirOwn) {
    const QString music = sandbox.workPath(QStringLiteral("music"));
    startPlaying(music);
    ASSERT_FALSE(HasFailure());
    const QString folder = QDir(music).filePath(kStation);
    const QList<int> tones = station.tones(QStringLiteral("MP3_TONES"));
    ASSERT_EQ(tones.size(), tracks.size());
    const double trackSeconds = station.value(QStringLiteral("TRACK_SECONDS")).toDouble();

    // Two title changes pass first: the burst a server sends on connecting
    // carries the first one, and that piece may begin a little early.
    std::optional<QString> shown = nextTitle(0);
    for (int change = 0; change < 2 && shown; ++change) {
        shown = nextTitle(sandbox.display().size(), *shown);
    }
    ASSERT_TRUE(shown) << dp::readable(sandbox.display().bytes());

    sandbox.pressKey(window, QStringLiteral("ctrl+r"));
    const QDir dir(folder);
    const auto kept = [&] {
        return dir.entryList({QStringLiteral("*.mp3")}, QDir::Files, QDir::Name);
    };
    ASSERT_TRUE(
        E2eSandbox::waitFor([&] { return !dir.entryList(QDir::Files).isEmpty(); }, kE2ePlayMs))
        << "Record made no file";
    const int listeners =
        recordedAudio::listenersOn(station.value(QStringLiteral("ICECAST_PORT")), kMount);
    EXPECT_EQ(listeners, 1);
    constexpr int kTitles = 5;
    ASSERT_TRUE(E2eSandbox::waitFor([&] { return kept().size() >= kTitles - 1; }, kE2ePlayMs))
        << kept().join(u'|').toStdString();
    sandbox.pressKey(window, QStringLiteral("ctrl+r"));
    ASSERT_TRUE(E2eSandbox::waitFor(
        [&] { return dir.entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty(); },
        kE2eStartMs));
    EXPECT_EQ(process->state(), QProcess::Running);

    // "Artist - Title", " (incomplete)" when cut short, " (n)" for a title heard again.
    const QRegularExpression named(
        QStringLiteral("^(.+?)( \\(incomplete\\))?( \\(\\d+\\))?\\.mp3$"));
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Time | QDir::Reversed);
    ASSERT_GE(files.size(), kTitles - 1);
    std::printf("recording of %lld titles, %d listener(s) on the server while recording:\n",
                static_cast<long long>(files.size()), listeners);
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString name = files[i].fileName();
        const QRegularExpressionMatch match = named.match(name);
        ASSERT_TRUE(match.hasMatch()) << name.toStdString();
        const QString track = match.captured(1);
        const bool incomplete = match.hasCaptured(2);
        const recordedAudio::Discovered found = recordedAudio::discover(files[i].filePath());
        std::printf("  %-55s %7lld bytes %6.2f s (track %.2f s)\n", name.toUtf8().constData(),
                    static_cast<long long>(files[i].size()), found.seconds, trackSeconds);
        EXPECT_TRUE(tracks.contains(track)) << name.toStdString();
        EXPECT_TRUE(found.ok) << name.toStdString() << "\n" << found.output.toStdString();
        // Only the title playing when Record went off is cut short.
        EXPECT_EQ(incomplete, i == files.size() - 1) << name.toStdString();
        if (incomplete) {
            continue;
        }
        EXPECT_NEAR(found.seconds, trackSeconds, 1.0) << name.toStdString();
        EXPECT_EQ(recordedAudio::strongestTone(files[i].filePath(), tones), tracks.indexOf(track))
            << name.toStdString();
    }
}

struct FailureCase {
    const char* name;
    bool unwritableFolder;  // else a file-size limit on the program
};

class RecordingFailureTest : public RecordingProgramTest,
                             public ::testing::WithParamInterface<FailureCase> {};

// The recording stops and says so in a box, what was written stays, and the
// radio plays on, behind the box and after it.
TEST_P(RecordingFailureTest, StopsTheRecordingAndTheRadioPlaysOn) {
    const FailureCase& c = GetParam();
    const QString music = sandbox.workPath(c.unwritableFolder ? QStringLiteral("file/music")
                                                              : QStringLiteral("music"));
    if (c.unwritableFolder) {
        ASSERT_TRUE(sandbox.writeFile(QStringLiteral("file"), "not a folder"));
    }
    startPlaying(music);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(nextTitle(0)) << dp::readable(sandbox.display().bytes());
    constexpr rlim_t kLimit = 6000;
    if (!c.unwritableFolder) {
        const rlimit limit{kLimit, kLimit};
        ASSERT_EQ(
            ::prlimit(static_cast<pid_t>(process->processId()), RLIMIT_FSIZE, &limit, nullptr), 0);
    }

    sandbox.pressKey(window, QStringLiteral("ctrl+r"));
    const QString box = recordBox();
    ASSERT_FALSE(box.isEmpty()) << "no box; " << sandbox.output(*process).toStdString();
    expectTitlesKeepComing();
    sandbox.pressKey(box, QStringLiteral("Return"));
    ASSERT_TRUE(E2eSandbox::waitFor(
        [&] { return desktop.windowsNamed(QStringLiteral("^Record$")).isEmpty(); }, kE2eStartMs));
    expectTitlesKeepComing();
    // Said once: no second box.
    EXPECT_TRUE(desktop.windowsNamed(QStringLiteral("^Record$")).isEmpty());

    if (!c.unwritableFolder) {
        // A title that ended before the limit was reached is kept whole; the
        // one being written when it was reached keeps what fitted.
        const QFileInfoList files = QDir(QDir(music).filePath(kStation))
                                        .entryInfoList(QDir::Files, QDir::Time | QDir::Reversed);
        ASSERT_FALSE(files.isEmpty());
        EXPECT_TRUE(files.back().fileName().endsWith(QStringLiteral(" (incomplete).mp3")))
            << files.back().fileName().toStdString();
        for (const QFileInfo& file : files) {
            EXPECT_LE(file.size(), static_cast<qint64>(kLimit)) << file.fileName().toStdString();
            const recordedAudio::Discovered found = recordedAudio::discover(file.filePath());
            EXPECT_TRUE(found.ok) << file.fileName().toStdString() << ", " << file.size()
                                  << " bytes\n"
                                  << found.output.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Failures, RecordingFailureTest,
                         ::testing::Values(FailureCase{"UnwritableFolder", true},
                                           FailureCase{"FileSizeLimit", false}),
                         CaseName());

}  // namespace
