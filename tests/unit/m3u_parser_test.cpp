#include "playback/M3uParser.h"
#include "support/CaseName.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct M3uCase {
    const char* name;
    QByteArray body;
    QByteArray contentType;
    QStringList servers;
};

// GoogleTest finds this overload by argument type and prints the name instead of dumping the bytes
// of the struct.
void PrintTo(const M3uCase& c, std::ostream* os) {
    *os << c.name;
}

class M3uParserTest : public ::testing::TestWithParam<M3uCase> {};

// The last path segment is the playlist itself, so relative entries resolve against /dir/.
const QUrl kBase(QStringLiteral("http://h.example/dir/list.m3u"));

TEST_P(M3uParserTest, ListsTheEntriesInFileOrder) {
    EXPECT_EQ(parseM3uServers(GetParam().body, GetParam().contentType, kBase), GetParam().servers);
}

QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Resolution follows the URL rules: from /dir/list.m3u, "../up.mp3" becomes /up.mp3, and a blank
// in a relative entry becomes %20. An absolute entry keeps its spelling, even an upper-case
// scheme, and file and udp entries pass through as well. For the encoding, a lone byte E9 is not
// valid UTF-8, so it is read as Latin-1 and gives U+00E9; when the content type declares UTF-8 the
// same byte becomes the replacement character U+FFFD. A carriage return alone also ends a line.
INSTANTIATE_TEST_SUITE_P(
    Files, M3uParserTest,
    ::testing::Values(
        M3uCase{"ExtendedM3u",
                "#EXTM3U\n#EXTINF:-1,One\nhttp://a.example/1\n#EXTINF:-1,Two\nhttp://b.example/2\n",
                "audio/x-mpegurl",
                {s(u"http://a.example/1"), s(u"http://b.example/2")}},
        M3uCase{"RelativeEntriesResolvedAgainstThePlaylist",
                "a.mp3\n/root.mp3\n../up.mp3\nsub/b c.mp3\n//other.example/x\n",
                "",
                {s(u"http://h.example/dir/a.mp3"), s(u"http://h.example/root.mp3"),
                 s(u"http://h.example/up.mp3"), s(u"http://h.example/dir/sub/b%20c.mp3"),
                 s(u"http://other.example/x")}},
        M3uCase{"AbsoluteEntriesStayAsWritten",
                "HTTP://A.example/Live?x=1&y=2\nfile:///etc/passwd\nudp://0.0.0.0:5004\n",
                "",
                {s(u"HTTP://A.example/Live?x=1&y=2"), s(u"file:///etc/passwd"),
                 s(u"udp://0.0.0.0:5004")}},
        M3uCase{"LineEndsOfEveryKindAndBlankLines",
                "\r\nhttp://a.example/1\r\n\r\n  http://b.example/2  \rhttp://c.example/3",
                "",
                {s(u"http://a.example/1"), s(u"http://b.example/2"), s(u"http://c.example/3")}},
        M3uCase{"ValidUtf8IsUtf8",
                "http://a.example/caf\xc3\xa9\n",
                "",
                {s(u"http://a.example/caf\u00e9")}},
        M3uCase{"OtherBytesAreLatin1",
                "http://a.example/caf\xe9\n",
                "audio/x-mpegurl",
                {s(u"http://a.example/caf\u00e9")}},
        M3uCase{"DeclaredUtf8StaysUtf8",
                "http://a.example/caf\xe9\n",
                "audio/x-mpegurl; charset=\"UTF-8\"",
                {s(u"http://a.example/caf\ufffd")}},
        M3uCase{"ByteOrderMarkDropped",
                "\xEF\xBB\xBFhttp://a.example/1\n",
                "",
                {s(u"http://a.example/1")}},
        M3uCase{"CommentsInAnyCaseAreSkipped",
                "#extm3u\n#EXTINF:1,x\n# note\nhttp://a/\n",
                "",
                {s(u"http://a/")}},
        M3uCase{"OnlyComments", "#EXTM3U\n#EXTINF:-1,Nothing\n", "", {}},
        M3uCase{"EmptyFile", "", "", {}}),
    CaseName());

struct TitleCase {
    const char* name;
    QByteArray extinf;
    const char16_t* title;
};

void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.name;
}

class M3uTitleTest : public ::testing::TestWithParam<TitleCase> {};

// The title is what follows the attributes, whatever the quotes in them.
TEST_P(M3uTitleTest, TheTitleFollowsTheAttributes) {
    const QByteArray body = "#EXTM3U\n" + GetParam().extinf + "\nhttp://a.example/s\n";
    const QList<PlaylistEntry> entries = parseM3uEntries(body, "", kBase);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.front().title, s(GetParam().title));
}

INSTANTIATE_TEST_SUITE_P(
    Extinf, M3uTitleTest,
    ::testing::Values(
        TitleCase{"Plain", "#EXTINF:-1,Radio One", u"Radio One"},
        TitleCase{"QuotedCommaInAnAttribute", "#EXTINF:-1 tvg-name=\"One, Two\",Radio One",
                  u"Radio One"},
        TitleCase{"CommaInTheTitle", "#EXTINF:-1 group-title=\"News\",Radio, One", u"Radio, One"},
        TitleCase{"UnclosedQuoteBeforeAnotherAttribute",
                  "#EXTINF:-1 tvg-logo=\"logo.png group-title=\"News\",Radio One", u"Radio One"},
        TitleCase{"QuoteNeverClosed", "#EXTINF:-1 tvg-name=\"Radio,Radio One", u"Radio One"},
        TitleCase{"QuoteInsideTheTitle", "#EXTINF:-1,Radio \"One\" FM", u"Radio \"One\" FM"}),
    CaseName());

// A relative name replaces radio.m3u in the path, while a name with a leading slash replaces the
// whole path; both keep the file scheme of the base.
TEST(M3uLocalPlaylist, EntriesResolveToLocalFiles) {
    const QUrl base(QStringLiteral("file:///music/lists/radio.m3u"));
    EXPECT_EQ(parseM3uServers("song.ogg\n/srv/fifo\n", "", base),
              QStringList({QStringLiteral("file:///music/lists/song.ogg"),
                           QStringLiteral("file:///srv/fifo")}));
}

}  // namespace
