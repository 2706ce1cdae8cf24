#include "playback/Downloader.h"
#include "playback/PlaylistFetch.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <functional>

namespace {

// Writes its body to the path it is given, then answers as told: a failing
// download may still have written part of a file.
class ScriptedDownloader : public Downloader {
public:
    bool download(const QString& url, const QString& path) override {
        urls.append(url);
        paths.append(path);
        if (whileDownloading) {
            whileDownloading();
        }
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(body);
        }
        return succeed;
    }
    QByteArray body;
    bool succeed = true;
    QStringList urls;
    QStringList paths;
    std::function<void()> whileDownloading;
};

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

class PlaylistFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir::current().mkpath(QStringLiteral("fetch")));
        dir.setPath(QStringLiteral("fetch"));
    }
    void TearDown() override { dir.removeRecursively(); }
    QStringList entries() const {
        return dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    QDir dir;
    QString target = QStringLiteral("fetch/playlist.txt");
    ScriptedDownloader downloader;
};

TEST_F(PlaylistFetchTest, SuccessReplacesTheTarget) {
    writeFile(target, "old");
    downloader.body = "new";

    EXPECT_TRUE(fetchPlaylist(downloader, QStringLiteral("http://x/a.pls"), target));

    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("playlist.txt")});
    EXPECT_EQ(downloader.urls, QStringList{QStringLiteral("http://x/a.pls")});
}

TEST_F(PlaylistFetchTest, DownloadsNotIntoTheTarget) {
    writeFile(target, "old");
    downloader.body = "new";
    downloader.whileDownloading = [this] { EXPECT_EQ(readFile(target), "old"); };

    EXPECT_TRUE(fetchPlaylist(downloader, QStringLiteral("http://x/a.pls"), target));

    ASSERT_EQ(downloader.paths.size(), 1);
    EXPECT_NE(QFileInfo(downloader.paths.front()).canonicalFilePath(),
              QFileInfo(target).canonicalFilePath());
}

// A process killed while it downloads leaves what is in the directory then.
TEST_F(PlaylistFetchTest, NothingNamedExistsWhileTheDownloadRuns) {
    const int probe = ::open(QFile::encodeName(dir.absolutePath()).constData(),
                             O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (probe < 0) {
        GTEST_SKIP() << "the file system here has no unnamed files";
    }
    ::close(probe);
    writeFile(target, "old");
    downloader.body = "new";
    QStringList during;
    downloader.whileDownloading = [&] { during = entries(); };

    EXPECT_TRUE(fetchPlaylist(downloader, QStringLiteral("http://x/a.pls"), target));

    EXPECT_EQ(during, QStringList{QStringLiteral("playlist.txt")});
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("playlist.txt")});
}

TEST_F(PlaylistFetchTest, ScratchFilesOfAKilledFetchAreRemovedAndNothingElse) {
    const QStringList stale = {QStringLiteral(".playlist.txt.a1B2c3"),
                               QStringLiteral(".playlist.txt.XXXXXX")};
    const QStringList kept = {QStringLiteral(".playlist.txt.toolong7"),
                              QStringLiteral(".playlist.txt.ab-d_f"), QStringLiteral("notes.txt"),
                              QStringLiteral(".other.txt.a1B2c3")};
    for (const QString& name : stale + kept) {
        writeFile(dir.filePath(name), "left");
    }
    downloader.succeed = false;

    EXPECT_FALSE(fetchPlaylist(downloader, QStringLiteral("http://x/a.pls"), target));

    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(entries(), expected);
}

TEST_F(PlaylistFetchTest, FailureKeepsTheOldFileAndLeavesNoScratch) {
    writeFile(target, "old");
    downloader.body = "partial";
    downloader.succeed = false;

    EXPECT_FALSE(fetchPlaylist(downloader, QStringLiteral("http://x/a.pls"), target));

    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("playlist.txt")});
}

TEST_F(PlaylistFetchTest, FailureWithoutAnOldFileCreatesNone) {
    downloader.succeed = false;

    EXPECT_FALSE(fetchPlaylist(downloader, QStringLiteral("http://x/a.pls"), target));

    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(PlaylistFetchTest, UnwritableDirectoryFailsWithoutDownloading) {
    EXPECT_FALSE(fetchPlaylist(downloader, QStringLiteral("http://x/a.pls"),
                               QStringLiteral("no-such-dir/playlist.txt")));
    EXPECT_TRUE(downloader.urls.isEmpty());
}

}  // namespace
