/*
 * Checks how resolveAddress() turns an address into a list of playable servers, and what it does
 * to the playlist file it may be asked to keep. The first group uses a scripted downloader that
 * writes to the given path, to follow the file itself: scratch files, replacement, failure and an
 * unwritable directory. The later groups use a fake downloader with bodies, heads and redirects
 * stored by address, to follow how an answer is classified and its entries resolved. Several of
 * these tests share playlist.txt in the working directory, so they set or remove it first where
 * its content matters.
 */
#include "fakes/FakeDownloader.h"
#include "playback/Downloader.h"
#include "playback/PlaylistFetch.h"
#include "support/CaseName.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringEncoder>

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
        // Runs before the body is written, so a test can look at the directory in the middle of a
        // download.
        if (whileDownloading) {
            whileDownloading();
        }
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(body);
        }
        DownloadResult result;
        // The outcome depends on succeed alone, not on whether the file could be opened or
        // written. That lets a test combine a failure with data already on disk.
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

// A file that cannot be opened gives "<missing>" rather than an empty array, so a comparison can
// tell it from an empty file.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    // In a helper, a failed ASSERT leaves only the helper: the calling test is marked as failed
    // but goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

class PlaylistFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own directory, removed with all its content in TearDown(), so files
        // left by one test cannot change the listing seen by the next.
        ASSERT_TRUE(QDir::current().mkpath(QStringLiteral("fetch")));
        dir.setPath(QStringLiteral("fetch"));
    }
    void TearDown() override { dir.removeRecursively(); }
    bool fetch(const QString& path) {
        return resolveAddress(downloader, QStringLiteral("http://x/a.pls"), path).ok;
    }
    QStringList entries() const {
        // Hidden files are included because scratch names start with a dot; without that flag a
        // leftover would go unnoticed.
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
    EXPECT_EQ(entries(), QStringList{QStringLiteral("playlist.txt")});
    EXPECT_EQ(downloader.urls, QStringList{QStringLiteral("http://x/a.pls")});
}

TEST_F(PlaylistFetchTest, DownloadsNotIntoTheTarget) {
    writeFile(target, "old");
    downloader.body = "new";
    // Reads the target while the download is running: the old content must still be there, so a
    // reader never meets a half-written playlist.
    downloader.whileDownloading = [this] { EXPECT_EQ(readFile(target), "old"); };

    EXPECT_TRUE(fetch(target));

    ASSERT_EQ(downloader.paths.size(), 1);
    // Canonical paths are compared so that two spellings of one file would count as equal. For a
    // path that no longer exists the canonical path is empty, which also differs from the
    // target's.
    EXPECT_NE(QFileInfo(downloader.paths.front()).canonicalFilePath(),
              QFileInfo(target).canonicalFilePath());
}

// A process killed while it downloads leaves what is in the directory then.
TEST_F(PlaylistFetchTest, NothingNamedExistsWhileTheDownloadRuns) {
    // Asks the file system directly whether it can create a file without a name. Not all of them
    // support O_TMPFILE, and where it fails the test is skipped, since a named scratch file is
    // then to be expected.
    const int probe = ::open(QFile::encodeName(dir.absolutePath()).constData(),
                             O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (probe < 0) {
        GTEST_SKIP() << "the file system here has no unnamed files";
    }
    ::close(probe);
    writeFile(target, "old");
    downloader.body = "new";
    QStringList during;
    // Only the old playlist may be listed at this moment. A scratch file with a name would show up
    // here, and would stay behind if the process died now.
    downloader.whileDownloading = [&] { during = entries(); };

    EXPECT_TRUE(fetch(target));

    EXPECT_EQ(during, QStringList{QStringLiteral("playlist.txt")});
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("playlist.txt")});
}

TEST_F(PlaylistFetchTest, ScratchFilesOfAKilledFetchAreRemovedAndNothingElse) {
    // A scratch name is a dot, the target's name, another dot and six letters or digits. Both of
    // these fit, the bare XXXXXX included.
    const QStringList stale = {QStringLiteral(".playlist.txt.a1B2c3"),
                               QStringLiteral(".playlist.txt.XXXXXX")};
    // Each name misses the pattern in one way: eight characters instead of six, characters other
    // than letters and digits, no scratch form at all, and the scratch form of a different target.
    const QStringList kept = {QStringLiteral(".playlist.txt.toolong7"),
                              QStringLiteral(".playlist.txt.ab-d_f"), QStringLiteral("notes.txt"),
                              QStringLiteral(".other.txt.a1B2c3")};
    for (const QString& name : stale + kept) {
        writeFile(dir.filePath(name), "left");
    }
    // With a failing download no new playlist.txt appears, so the listing shows the cleanup alone.
    // It also shows that stale files go even when the fetch fails.
    downloader.succeed = false;

    EXPECT_FALSE(fetch(target));

    QStringList expected = kept;
    // The directory listing comes back sorted by name, so the expected names must be in order too.
    expected.sort();
    EXPECT_EQ(entries(), expected);
}

TEST_F(PlaylistFetchTest, FailureKeepsTheOldFileAndLeavesNoScratch) {
    writeFile(target, "old");
    // The downloader still writes this to the path it was given, so the test would notice if
    // partial data reached the target or stayed behind.
    downloader.body = "partial";
    downloader.succeed = false;

    EXPECT_FALSE(fetch(target));

    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("playlist.txt")});
}

TEST_F(PlaylistFetchTest, FailureWithoutAnOldFileCreatesNone) {
    downloader.succeed = false;

    EXPECT_FALSE(fetch(target));

    EXPECT_TRUE(entries().isEmpty());
}

// A read-only directory must not keep a station from playing.
TEST_F(PlaylistFetchTest, WithoutAWritableDirectoryThePlaylistIsReadFromMemory) {
    downloader.body = "[playlist]\nFile1=http://a.example/s\n";

    // The parent directory does not exist, so neither a scratch file nor the target can be created
    // there. The result must still be ok and hold the servers, with the file problem reported
    // apart in notKept.
    const ResolvedAddress resolved = resolveAddress(downloader, QStringLiteral("http://x/a.pls"),
                                                    QStringLiteral("no-such-dir/playlist.txt"));

    EXPECT_TRUE(resolved.ok) << resolved.failure.toStdString();
    EXPECT_EQ(resolved.servers, QStringList{QStringLiteral("http://a.example/s")});
    // Only the start of the message is compared; the reason inside the brackets is left open.
    EXPECT_TRUE(resolved.notKept.contains(u"no-such-dir/playlist.txt could not be written ("))
        << resolved.notKept.toStdString();
    // The missing directory must not be created as a side effect.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("no-such-dir")));
}

TEST_F(PlaylistFetchTest, NoPathTouchesNoFile) {
    // Other tests leave a playlist.txt in the working directory, which would make the last check
    // fail for no reason of its own.
    QFile::remove(QStringLiteral("playlist.txt"));
    downloader.body = "[playlist]\nFile1=http://a.example/s\n";

    const ResolvedAddress resolved =
        resolveAddress(downloader, QStringLiteral("http://x/a.pls"), QString());

    EXPECT_EQ(resolved.servers, QStringList{QStringLiteral("http://a.example/s")});
    // Nothing was asked to be kept, so an empty path must not be reported as a failed write.
    EXPECT_TRUE(resolved.notKept.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("playlist.txt")));
}

// One answer to kAddress and what must come of it. servers and playable run in parallel: the flag
// at an index belongs to the server at that index, and an entry that may not be played stays in
// the list with false.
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

// Googletest finds this overload by the argument's type and prints the case name; without it, a
// failure would show the raw bytes of the struct.
void PrintTo(const ResolveCase& c, std::ostream* os) {
    *os << c.name;
}

class ResolveAddressTest : public ::testing::TestWithParam<ResolveCase> {};

const QString kAddress = QStringLiteral("http://h.example/radio");

TEST_P(ResolveAddressTest, GivesTheServersOfWhatTheAddressTurnsOutToBe) {
    const ResolveCase& c = GetParam();
    // Known old content makes both outcomes visible: a playlist must replace it with the exact
    // body, and a stream must leave it alone.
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
                      ResolveCase{"StreamAtItsFinalAddress",
                                  {"audio/mpeg", true},
                                  "",
                                  QStringLiteral("http://cdn.example/live?token=1"),
                                  AddressKind::Stream,
                                  {QStringLiteral("http://cdn.example/live?token=1")},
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
    // The downloader's text must come through unchanged as the failure, with no server listed.
    downloader.failures.insert(kAddress, QStringLiteral("HTTP status 403 Forbidden"));

    const ResolvedAddress resolved =
        resolveAddress(downloader, kAddress, QStringLiteral("playlist.txt"));

    EXPECT_FALSE(resolved.ok);
    EXPECT_EQ(resolved.failure, QStringLiteral("HTTP status 403 Forbidden"));
    EXPECT_TRUE(resolved.servers.isEmpty());
    EXPECT_EQ(readFile(QStringLiteral("playlist.txt")), "old");
}

// Each level a playlist whose entry reference leads one level deeper.
TEST(ResolveAddress, AsxEntryReferencesAreFollowedThreeLevelsDeep) {
    FakeDownloader downloader;
    // Playlist 0 lists server 0 and refers to 1.asx, and so on up to playlist 5. Playlists exist
    // beyond the expected stop, so it is the depth limit that ends the walk and not a missing
    // document.
    for (int level = 0; level <= 5; ++level) {
        downloader.bodies.insert(
            QStringLiteral("http://h.example/%1.asx").arg(level),
            QStringLiteral("<ASX><Entry><Ref href=\"http://s.example/%1\"/></Entry>"
                           "<EntryRef HREF=\"%2.asx\"/></ASX>")
                .arg(level)
                .arg(level + 1)
                .toUtf8());
    }

    const ResolvedAddress resolved =
        resolveAddress(downloader, QStringLiteral("http://h.example/0.asx"), QString());

    // Servers 0 to 3 are the first list plus three levels of references, each list's own entry
    // coming before what its reference adds.
    EXPECT_EQ(
        resolved.servers,
        QStringList({QStringLiteral("http://s.example/0"), QStringLiteral("http://s.example/1"),
                     QStringLiteral("http://s.example/2"), QStringLiteral("http://s.example/3")}));
    // One request for the first list and one for each level followed: nothing is fetched twice,
    // and nothing past the limit is fetched at all.
    EXPECT_EQ(downloader.requests.size(), 1 + kMaxAsxReferenceDepth);
}

TEST(ResolveAddress, AnAsxReferenceThatFailsOrIsAStreamStillLeavesTheOthers) {
    FakeDownloader downloader;
    const QString list = QStringLiteral("http://h.example/radio.asx");
    // No body is stored for gone.asx, so that reference fails. live is a stream and stands for
    // itself, page is HTML and adds nothing, and the plain entry follows. The result keeps the
    // order of the document, and one bad reference does not spoil the whole list.
    downloader.bodies.insert(list,
                             "<asx><entryref href=\"gone.asx\"/><entryref href=\"live\"/>"
                             "<entryref href=\"page\"/><entry><ref href=\"http://a.example/s\"/>"
                             "</entry></asx>");
    downloader.bodies.insert(QStringLiteral("http://h.example/live"), "\xFF\xFB\x90\x64");
    downloader.heads.insert(QStringLiteral("http://h.example/live"), {"audio/mpeg", false});
    downloader.bodies.insert(QStringLiteral("http://h.example/page"), "<html>no</html>");

    const ResolvedAddress resolved = resolveAddress(downloader, list, QString());

    EXPECT_TRUE(resolved.ok);
    EXPECT_EQ(resolved.servers, QStringList({QStringLiteral("http://h.example/live"),
                                             QStringLiteral("http://a.example/s")}));
}

TEST(ResolveAddress, ALocalPlaylistMayListLocalFiles) {
    const QString list = QStringLiteral("file:///music/local.m3u");
    FakeDownloader downloader;
    downloader.bodies.insert(list, "#EXTM3U\nsong.ogg\nfd://0\n");

    const ResolvedAddress resolved =
        resolveAddress(downloader, list, QStringLiteral("playlist.txt"));

    EXPECT_EQ(resolved.servers,
              QStringList({QStringLiteral("file:///music/song.ogg"), QStringLiteral("fd://0")}));
    EXPECT_EQ(resolved.playable, (QList<bool>{true, false}));
}

// Playlists as stations publish them, one rule a case.
struct WorldCase {
    const char* name;
    QString address;
    QByteArray contentType;
    QByteArray body;
    QStringList servers;
    QMap<QString, QByteArray> more{};  // further addresses the playlist leads to
};

void PrintTo(const WorldCase& c, std::ostream* os) {
    *os << c.name;
}

// The encoder writes no byte order mark unless told to, so the caller supplies the one that
// matches the encoding. It is read as a C string and so must not contain a zero byte.
QByteArray utf16(const QString& text, QStringConverter::Encoding encoding, const char* bom) {
    QStringEncoder encode(encoding);
    return QByteArray(bom) + QByteArray(encode(text));
}

// The first bytes of an ASF file: its header object's GUID, then a size.
const QByteArray kAsfHeader(
    "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"
    "\x9E\x13\x00\x00\x00\x00\x00\x00",
    24);

const QString kRadio = QStringLiteral("http://h.example/radio/list");
const QString kA = QStringLiteral("http://a.example/s");
const QString kB = QStringLiteral("http://b.example/s");

class WorldPlaylistTest : public ::testing::TestWithParam<WorldCase> {};

TEST_P(WorldPlaylistTest, GivesTheServersTheStationMeant) {
    const WorldCase& c = GetParam();
    FakeDownloader downloader;
    downloader.bodies.insert(c.address, c.body);
    downloader.heads.insert(c.address, {c.contentType, false});
    // These further addresses get a body but no head, so the playlist behind a reference has to be
    // recognised without a declared type.
    for (auto it = c.more.cbegin(); it != c.more.cend(); ++it) {
        downloader.bodies.insert(it.key(), it.value());
    }

    const ResolvedAddress resolved =
        resolveAddress(downloader, c.address, QStringLiteral("playlist.txt"));

    EXPECT_TRUE(resolved.ok) << resolved.failure.toStdString();
    EXPECT_EQ(resolved.servers, c.servers);
}

// The body outranks the declared type: three bodies sent as video/x-ms-asf are an ASX list, a
// [Reference] list and a stream, told apart by content. An HLS type or an .m3u8 address is not
// enough to make a list HLS: without #EXT-X tags its lines are read as plain entries, while
// #EXT-X-TARGETDURATION makes the list its own server. An entry such as /top/live.ogg starts at
// the root of the host. A byte order mark is dropped before the text is read.
INSTANTIATE_TEST_SUITE_P(
    Rules, WorldPlaylistTest,
    ::testing::Values(
        WorldCase{"PlsKeysInLowerCase",
                  kRadio,
                  "audio/x-scpls",
                  "[playlist]\nnumberofentries=1\nfile1=http://a.example/s\ntitle1=A\n",
                  {kA}},
        WorldCase{"PlsSectionInUpperCaseServedAsAudio",
                  kRadio,
                  "audio/mpeg",
                  "[PLAYLIST]\r\nFILE1=http://a.example/s\r\n",
                  {kA}},
        WorldCase{"PlsBlanksAroundTheEqualsSign",
                  kRadio,
                  "audio/x-scpls",
                  "[playlist]\nFile1 = http://a.example/s\nFile2\t=\thttp://b.example/s\n",
                  {kA, kB}},
        WorldCase{"PlsRelativeEntries",
                  kRadio,
                  "audio/x-scpls",
                  "[playlist]\nFile1=live.mp3\nFile2=/top/live.ogg\n",
                  {QStringLiteral("http://h.example/radio/live.mp3"),
                   QStringLiteral("http://h.example/top/live.ogg")}},
        WorldCase{"HlsTypeWithoutHlsTags",
                  kRadio,
                  "application/vnd.apple.mpegurl",
                  "#EXTM3U\n#EXTINF:-1,Radio\nhttp://a.example/s\n",
                  {kA}},
        WorldCase{"M3u8AddressWithoutHlsTags",
                  QStringLiteral("http://h.example/radio/list.m3u8"),
                  "application/octet-stream",
                  "#EXTINF:-1,Radio\nlive.mp3\n",
                  {QStringLiteral("http://h.example/radio/live.mp3")}},
        WorldCase{"HeaderlessM3u8AddressWithoutHlsTags",
                  QStringLiteral("http://h.example/radio/list.m3u8"),
                  "text/plain",
                  "live.mp3\n",
                  {QStringLiteral("http://h.example/radio/live.mp3")}},
        WorldCase{
            "AsxEntryRefFollowed",
            kRadio,
            "video/x-ms-asf",
            "<asx version=\"3.0\"><entry><ref href=\"http://a.example/s\"/></entry>"
            "<entryref href=\"more.asx\"/></asx>",
            {kA, kB},
            {{QStringLiteral("http://h.example/radio/more.asx"),
              "<asx version=\"3.0\"><entry><ref href=\"http://b.example/s\"/></entry></asx>"}}},
        WorldCase{
            "ReferenceForm",
            kRadio,
            "video/x-ms-asf",
            "[Reference]\r\nRef1=http://a.example/s?MSWMExt=.asf\r\nRef2=http://b.example/s\r\n",
            {QStringLiteral("http://a.example/s?MSWMExt=.asf"), kB}},
        WorldCase{"ReferenceFormInOtherCase",
                  kRadio,
                  "text/plain",
                  "[reference]\nref1 = http://a.example/s\n",
                  {kA}},
        WorldCase{
            "AsfHeaderIsAStream", kRadio, "video/x-ms-asf", kAsfHeader + "\x01\x02", {kRadio}},
        WorldCase{"Utf16LittleEndianWithBom",
                  kRadio,
                  "audio/x-scpls",
                  utf16(QStringLiteral("[playlist]\r\nFile1=http://a.example/s\r\n"),
                        QStringConverter::Utf16LE, "\xFF\xFE"),
                  {kA}},
        WorldCase{"Utf16BigEndianWithBom",
                  kRadio,
                  "audio/x-mpegurl",
                  utf16(QStringLiteral("#EXTM3U\nhttp://a.example/s\n"), QStringConverter::Utf16BE,
                        "\xFE\xFF"),
                  {kA}},
        WorldCase{"Utf8PlsWithBom",
                  kRadio,
                  "audio/x-scpls",
                  "\xEF\xBB\xBF[playlist]\nFile1=http://a.example/caf\xC3\xA9\n",
                  {QStringLiteral("http://a.example/caf\u00e9")}},
        WorldCase{"BodyBeginningWithExtinf",
                  kRadio,
                  "audio/x-scpls",
                  "#EXTINF:-1,Radio\nhttp://a.example/s\n",
                  {kA}},
        WorldCase{"ExtM3uAfterAComment",
                  kRadio,
                  "application/octet-stream",
                  "# made by the station\n#EXTM3U\nlive.mp3\n",
                  {QStringLiteral("http://h.example/radio/live.mp3")}},
        WorldCase{"FirstLineAnAddressWhateverTheType",
                  kRadio,
                  "application/vnd.apple.mpegurl",
                  "\nhttp://a.example/s\nhttp://b.example/s\n",
                  {kA, kB}},
        WorldCase{"HeaderlessM3uAsOctets",
                  kRadio,
                  "application/octet-stream",
                  "http://a.example/s\r\n",
                  {kA}},
        WorldCase{"HeaderlessHlsAsOctets",
                  kRadio,
                  "application/octet-stream",
                  "#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nseg1.ts\n",
                  {kRadio}}),
    CaseName());

}  // namespace
