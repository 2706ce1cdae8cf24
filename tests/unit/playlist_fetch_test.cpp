/*
 * Runs resolveAddress against scripted and table-fed downloaders and checks both what it returns
 * and what it leaves on disk. The PlaylistFetchTest cases script a single download and then
 * inspect the directory around the target: its content, leftover scratch files and what is there
 * in the middle of the download. The ResolveAddressTest table and the plain tests after it supply
 * bodies, response heads, redirects or failures by address, and check the kind, the server list
 * and the playable flags. Those later tests use playlist.txt in the working directory, so the ones
 * that compare its content write "old" into it first.
 */
#include "fakes/FakeDownloader.h"
#include "playback/Downloader.h"
#include "playback/PlaylistFetch.h"
#include "support/CaseName.h"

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
    DownloadResult fetch(const QString& url, const QString& path, const StreamDecision&) override {
        urls.append(url);
        paths.append(path);
        // The hook runs before the file is opened, so a test sees the directory as resolveAddress
        // prepared it, not yet truncated or written here. Calling an empty std::function throws,
        // hence the check.
        if (whileDownloading) {
            whileDownloading();
        }
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(body);
        }
        DownloadResult result;
        result.outcome =
            succeed ? DownloadResult::Outcome::Complete : DownloadResult::Outcome::Failed;
        return result;
    }
    QByteArray body;
    bool succeed = true;
    QStringList urls;
    QStringList paths;
    std::function<void()> whileDownloading;
};

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as "<missing>", so it cannot be mistaken for an empty one
    // when a comparison fails.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    // A fatal assertion needs a function returning void, and it leaves only this helper: the
    // calling test is marked as failed but runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

class PlaylistFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkpath also succeeds when the directory is already there, so a leftover from an aborted
        // run does not stop the test.
        ASSERT_TRUE(QDir::current().mkpath(QStringLiteral("fetch")));
        dir.setPath(QStringLiteral("fetch"));
    }
    // Removes the directory with its content, so files of one test do not show up in the entries()
    // of the next.
    void TearDown() override { dir.removeRecursively(); }
    bool fetch(const QString& path) {
        return resolveAddress(downloader, QStringLiteral("http://x/a.pls"), path).ok;
    }
    // The scratch names begin with a dot: without QDir::Hidden a leftover would not be listed and
    // the tests that look for one would pass wrongly.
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

    EXPECT_TRUE(fetch(target));

    EXPECT_EQ(readFile(target), "new");
    // Comparing the whole listing, not just the target, also shows that no scratch file was left
    // beside it.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("playlist.txt")});
    EXPECT_EQ(downloader.urls, QStringList{QStringLiteral("http://x/a.pls")});
}

TEST_F(PlaylistFetchTest, DownloadsNotIntoTheTarget) {
    writeFile(target, "old");
    downloader.body = "new";
    // Called from inside fetch(), before the downloader writes: the target must still read "old",
    // neither emptied nor removed in preparation.
    downloader.whileDownloading = [this] { EXPECT_EQ(readFile(target), "old"); };

    EXPECT_TRUE(fetch(target));

    ASSERT_EQ(downloader.paths.size(), 1);
    // Canonical paths resolve links and relative parts, so the target under another spelling would
    // still be caught. A scratch path that is gone by now gives an empty string, which differs
    // from the target too.
    EXPECT_NE(QFileInfo(downloader.paths.front()).canonicalFilePath(),
              QFileInfo(target).canonicalFilePath());
}

// A process killed while it downloads leaves what is in the directory then.
TEST_F(PlaylistFetchTest, NothingNamedExistsWhileTheDownloadRuns) {
    // Opens an unnamed file in the test directory to learn whether its file system supports
    // O_TMPFILE. Such a file has no directory entry and vanishes on close, so the probe itself
    // adds nothing to entries().
    const int probe = ::open(QFile::encodeName(dir.absolutePath()).constData(),
                             O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (probe < 0) {
        GTEST_SKIP() << "the file system here has no unnamed files";
    }
    ::close(probe);
    writeFile(target, "old");
    downloader.body = "new";
    QStringList during;
    // The list is only captured here and compared after the fetch. Had the hook not run, it would
    // be empty and the comparison below would fail.
    downloader.whileDownloading = [&] { during = entries(); };

    EXPECT_TRUE(fetch(target));

    EXPECT_EQ(during, QStringList{QStringLiteral("playlist.txt")});
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("playlist.txt")});
}

TEST_F(PlaylistFetchTest, ScratchFilesOfAKilledFetchAreRemovedAndNothingElse) {
    // Both end in a dot and exactly six letters or digits after the target's name, which is the
    // shape that gets removed.
    const QStringList stale = {QStringLiteral(".playlist.txt.a1B2c3"),
                               QStringLiteral(".playlist.txt.XXXXXX")};
    // Each name misses the pattern in one way: eight characters at the end instead of six, six
    // characters but with "-" and "_" among them, no matching prefix at all, and the right ending
    // behind another target's name.
    const QStringList kept = {QStringLiteral(".playlist.txt.toolong7"),
                              QStringLiteral(".playlist.txt.ab-d_f"), QStringLiteral("notes.txt"),
                              QStringLiteral(".other.txt.a1B2c3")};
    for (const QString& name : stale + kept) {
        writeFile(dir.filePath(name), "left");
    }
    // With a failing download no playlist.txt appears, so the listing afterwards is exactly what
    // the cleanup spared. It also shows that stale files go even when the fetch itself fails.
    downloader.succeed = false;

    EXPECT_FALSE(fetch(target));

    QStringList expected = kept;
    // QDir lists by name unless told otherwise, while kept is in the order written above.
    expected.sort();
    EXPECT_EQ(entries(), expected);
}

TEST_F(PlaylistFetchTest, FailureKeepsTheOldFileAndLeavesNoScratch) {
    writeFile(target, "old");
    // The downloader writes this body and then reports failure, so the partial text exists on disk
    // for a moment but must not reach the target.
    downloader.body = "partial";
    downloader.succeed = false;

    EXPECT_FALSE(fetch(target));

    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("playlist.txt")});
}

TEST_F(PlaylistFetchTest, FailureWithoutAnOldFileCreatesNone) {
    // Even with an empty body the downloader creates a file at the path it is given, so an empty
    // listing means that nothing of it was left under a name.
    downloader.succeed = false;

    EXPECT_FALSE(fetch(target));

    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(PlaylistFetchTest, UnwritableDirectoryFailsWithoutDownloading) {
    // There is no directory to hold a scratch file, and this has to be noticed before the
    // downloader is asked: the list of requested addresses stays empty.
    EXPECT_FALSE(fetch(QStringLiteral("no-such-dir/playlist.txt")));
    EXPECT_TRUE(downloader.urls.isEmpty());
}

// One row pairs what the download answers with what resolveAddress must make of it. The flags in
// playable run parallel to servers, one for each entry in the same order.
struct ResolveCase {
    const char* name;
    ResponseHead head;
    QByteArray body;
    QString finalUrl;  // empty: no redirect
    AddressKind kind;
    QStringList servers;
    QList<bool> playable;
    bool replacesTheFile;
};

// GoogleTest finds this by argument lookup and prints the row's name instead of dumping the bytes
// of the struct.
void PrintTo(const ResolveCase& c, std::ostream* os) {
    *os << c.name;
}

class ResolveAddressTest : public ::testing::TestWithParam<ResolveCase> {};

// The address has no file extension, so it gives no hint of the kind.
const QString kAddress = QStringLiteral("http://h.example/radio");

TEST_P(ResolveAddressTest, GivesTheServersOfWhatTheAddressTurnsOutToBe) {
    const ResolveCase& c = GetParam();
    writeFile(QStringLiteral("playlist.txt"), "old");
    FakeDownloader downloader;
    downloader.bodies.insert(kAddress, c.body);
    downloader.heads.insert(kAddress, c.head);
    if (!c.finalUrl.isEmpty()) {
        downloader.finalUrls.insert(kAddress, c.finalUrl);
    }

    const ResolvedAddress resolved =
        resolveAddress(downloader, kAddress, QStringLiteral("playlist.txt"));

    EXPECT_TRUE(resolved.ok);
    EXPECT_EQ(resolved.kind, c.kind);
    EXPECT_EQ(resolved.servers, c.servers);
    EXPECT_EQ(resolved.playable, c.playable);
    // Rows that replace the file expect the downloaded body byte for byte; the others expect the
    // text written at the start.
    EXPECT_EQ(readFile(QStringLiteral("playlist.txt")), c.replacesTheFile ? c.body : "old");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ResolveAddressTest,
    ::testing::Values(ResolveCase{"StreamByType",
                                  {"audio/mpeg", false},
                                  "\xFF\xFB\x90\x64",
                                  {},
                                  AddressKind::Stream,
                                  {kAddress},
                                  {true},
                                  false},
                      ResolveCase{"PlsAsToday",
                                  {"audio/x-scpls", false},
                                  "[playlist]\nFile1=http://a.example/s\nFile2=file:///dev/zero\n",
                                  {},
                                  AddressKind::Pls,
                                  {QStringLiteral("http://a.example/s"),
                                   QStringLiteral("file:///dev/zero")},
                                  {true, false},
                                  true},
                      ResolveCase{"M3uAfterARedirect",
                                  {"audio/x-mpegurl", false},
                                  "#EXTM3U\nlive\nudp://0.0.0.0:5004\n",
                                  QStringLiteral("http://cdn.example/lists/radio.m3u"),
                                  AddressKind::M3u,
                                  {QStringLiteral("http://cdn.example/lists/live"),
                                   QStringLiteral("udp://0.0.0.0:5004")},
                                  {true, false},
                                  true},
                      ResolveCase{"Hls",
                                  {"application/vnd.apple.mpegurl", false},
                                  "#EXTM3U\n#EXT-X-VERSION:3\nseg1.ts\n",
                                  {},
                                  AddressKind::Hls,
                                  {kAddress},
                                  {true},
                                  true}),
    CaseName());

TEST(ResolveAddress, AFailureSaysWhyAndKeepsTheOldPlaylist) {
    writeFile(QStringLiteral("playlist.txt"), "old");
    FakeDownloader downloader;
    downloader.failures.insert(kAddress, QStringLiteral("HTTP status 403 Forbidden"));

    const ResolvedAddress resolved =
        resolveAddress(downloader, kAddress, QStringLiteral("playlist.txt"));

    EXPECT_FALSE(resolved.ok);
    // The downloader's reason comes through word for word.
    EXPECT_EQ(resolved.failure, QStringLiteral("HTTP status 403 Forbidden"));
    EXPECT_TRUE(resolved.servers.isEmpty());
    EXPECT_EQ(readFile(QStringLiteral("playlist.txt")), "old");
}

TEST(ResolveAddress, ALocalPlaylistMayListLocalFiles) {
    const QString list = QStringLiteral("file:///music/local.m3u");
    FakeDownloader downloader;
    downloader.bodies.insert(list, "#EXTM3U\nsong.ogg\nfd://0\n");

    const ResolvedAddress resolved =
        resolveAddress(downloader, list, QStringLiteral("playlist.txt"));

    EXPECT_EQ(resolved.servers,
              QStringList({QStringLiteral("file:///music/song.ogg"), QStringLiteral("fd://0")}));
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ(resolved.playable, (QList<bool>{true, false}));
}

}  // namespace
