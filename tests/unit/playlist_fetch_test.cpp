#include "playback/Downloader.h"
#include "playback/PlaylistFetch.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

namespace {

// Writes its body to the path it is given, then answers as told: a failing
// download may still have written part of a file.
class ScriptedDownloader : public Downloader {
public:
    bool download(const QString& url, const QString& path) override {
        urls.append(url);
        paths.append(path);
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

TEST_F(PlaylistFetchTest, DownloadsBesideTheTargetNotIntoIt) {
    downloader.body = "new";

    EXPECT_TRUE(fetchPlaylist(downloader, QStringLiteral("http://x/a.pls"), target));

    ASSERT_EQ(downloader.paths.size(), 1);
    const QFileInfo scratch(downloader.paths.front());
    EXPECT_EQ(scratch.absolutePath(), QFileInfo(target).absolutePath());
    EXPECT_NE(scratch.fileName(), QStringLiteral("playlist.txt"));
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
