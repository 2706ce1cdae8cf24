/*
 * Tests how an answer from a server is judged by its content type, its ICY flag, its bytes and, as
 * a last resort, the name in its address. Tables of cases feed three functions: classifyAddress
 * picks a kind for a whole body, isStreamResponse decides from the head and whatever bytes have
 * come, and isWebPage tells an HTML page from a playlist. The sample playlists are shared between
 * the tables, so changing one affects several suites.
 */
#include "playback/AddressKind.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <QString>

namespace {

struct KindCase {
    const char* name;
    QByteArray contentType;
    bool icy;
    // A plain literal put here ends at its first NUL, as QByteArray measures it like a C string;
    // bytes after a NUL need the constructor that takes a length.
    QByteArray body;
    AddressKind kind;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// KindCase; otherwise a failure would print the struct as raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

class AddressKindTest : public ::testing::TestWithParam<KindCase> {};

// Leaves out the address argument, so these cases are decided without any file name.
TEST_P(AddressKindTest, DecidesFromWhatTheServerSent) {
    const KindCase& c = GetParam();
    EXPECT_EQ(classifyAddress(c.contentType, c.icy, c.body), c.kind);
}

// Shares #EXTM3U and #EXTINF with the plain list below; only the #EXT-X- tags set it apart.
const QByteArray kHls = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:6\n#EXTINF:6,\nseg1.ts\n";
const QByteArray kM3u = "#EXTM3U\n#EXTINF:-1,Radio\nhttp://a.example/s\n";
// The declaration and the comment stand before the root element, so finding the root means getting
// past both.
const QByteArray kXspf =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- made by hand -->\n"
    "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList/></playlist>";
const QByteArray kPls = "[playlist]\nFile1=http://a.example/s\n";

// The cases fix an order of precedence. ICY headers win even over a PLS body; playlist text wins
// over an audio type; an audio type wins over bytes that say nothing. A declared playlist type
// keeps "ID3" from making a stream, yet #EXTINF under the PLS type still gives M3u. Pls is also
// the answer when nothing is recognised, as for an empty body or an HTML page, so it does not
// prove that a PLS list came.
INSTANTIATE_TEST_SUITE_P(
    Answers, AddressKindTest,
    ::testing::Values(
        KindCase{"AudioType", "audio/mpeg", false, "", AddressKind::Stream},
        KindCase{"AudioTypeWithParameters", " Audio/AAC ; rate=44100", false, "",
                 AddressKind::Stream},
        KindCase{"OggApplicationType", "application/ogg", false, "", AddressKind::Stream},
        KindCase{"PlsServedAsAudioIsThePlaylist", "audio/mpeg", false, kPls, AddressKind::Pls},
        KindCase{"M3uServedAsAudioIsThePlaylist", "audio/mpeg", false, kM3u, AddressKind::M3u},
        KindCase{"AudioTypeOverBinaryBody", "audio/mpeg", false, "\x12\x34\x56",
                 AddressKind::Stream},
        KindCase{"IcyHeadersWhateverTheType", "text/html", true, kPls, AddressKind::Stream},
        KindCase{"Id3TagWithoutType", "", false, "ID3\x04\x00", AddressKind::Stream},
        KindCase{"MpegFrameSyncAsOctets", "application/octet-stream", false, "\xFF\xFB\x90\x64",
                 AddressKind::Stream},
        KindCase{"AdtsFrameSync", "", false, "\xFF\xF1\x50\x80", AddressKind::Stream},
        KindCase{"OggPageAsText", "text/plain", false, "OggS\x00\x02", AddressKind::Stream},
        KindCase{"InvalidFrameHeaderIsNotAudio", "", false, "\xFF\xFF\xFF\xFF", AddressKind::Pls},
        KindCase{"PlaylistTypeIsNotSniffed", "audio/x-scpls", false, "ID3\x04", AddressKind::Pls},
        KindCase{"HlsByText", "", false, kHls, AddressKind::Hls},
        KindCase{"HlsByTextAsM3uType", "audio/x-mpegurl", false, kHls, AddressKind::Hls},
        KindCase{"HlsTypeWithoutTagsIsM3u", "application/vnd.apple.mpegurl", false, "seg.ts\n",
                 AddressKind::M3u},
        KindCase{"HeaderlessHls", "application/octet-stream", false,
                 "#EXT-X-TARGETDURATION:6\n#EXTINF:6,\nseg1.ts\n", AddressKind::Hls},
        KindCase{"ExtinfFirstWhateverTheType", "audio/x-scpls", false, "#EXTINF:-1,R\nr.mp3\n",
                 AddressKind::M3u},
        KindCase{"ExtM3uAfterComments", "", false, "# one\n\n# two\n#EXTM3U\nr.mp3\n",
                 AddressKind::M3u},
        KindCase{"CommentsAloneAreNoM3u", "", false, "# one\n# two\n", AddressKind::Pls},
        KindCase{"ReferenceForm", "text/plain", false, "[Reference]\r\nRef1=http://a/\r\n",
                 AddressKind::Asx},
        KindCase{"ExtendedM3uByText", "text/plain", false, kM3u, AddressKind::M3u},
        KindCase{"PlainM3uByType", "audio/x-mpegurl", false, "stream.mp3\n", AddressKind::M3u},
        KindCase{"BareAddressLineIsM3u", "", false, "\r\n  http://a.example/s\r\n",
                 AddressKind::M3u},
        KindCase{"M3uWithByteOrderMark", "", false, "\xEF\xBB\xBF" + kM3u, AddressKind::M3u},
        KindCase{"XspfByText", "application/xml", false, kXspf, AddressKind::Xspf},
        KindCase{"XspfByType", "application/xspf+xml", false, "", AddressKind::Xspf},
        KindCase{"AsxInOddCase", "", false, "<Asx Version=\"3.0\"><Entry/></Asx>",
                 AddressKind::Asx},
        KindCase{"AsxAfterDeclaration", "text/xml", false, "<?xml version=\"1.0\"?>\n<ASX>",
                 AddressKind::Asx},
        KindCase{"AsxByType", "video/x-ms-asf", false, "", AddressKind::Asx},
        KindCase{"PlsByType", "audio/x-scpls", false, kPls, AddressKind::Pls},
        KindCase{"PlsByText", "text/plain", false, kPls, AddressKind::Pls},
        KindCase{"PlsWithoutHeader", "", false, "File1=http://a.example/s\n", AddressKind::Pls},
        KindCase{"HtmlPage", "text/html", false, "<html><body>moved</body></html>",
                 AddressKind::Pls},
        KindCase{"EmptyAnswer", "", false, "", AddressKind::Pls},
        KindCase{"OtherXmlRoot", "", false, "<?xml version=\"1.0\"?><rss/>", AddressKind::Pls},
        KindCase{"UnfinishedXmlDeclaration", "", false, "<?xml version=", AddressKind::Pls}),
    CaseName());

// The file name counts only where nothing else tells.
TEST(AddressKindByName, AnM3u8AddressMakesOtherTextM3u) {
    // Mixed case and a query string, so the extension has to be found in the path regardless of
    // both. The same "live.mp3" text is M3u with this address and Pls without it.
    const QString list = QStringLiteral("http://h.example/live/List.M3U8?t=1");
    EXPECT_EQ(classifyAddress("text/plain", false, "live.mp3\n", list), AddressKind::M3u);
    EXPECT_EQ(classifyAddress("text/plain", false, "live.mp3\n"), AddressKind::Pls);
    EXPECT_EQ(classifyAddress("text/plain", false, kPls, list), AddressKind::Pls);
    EXPECT_EQ(classifyAddress("text/html", false, "<p>gone</p>", list), AddressKind::Pls);
    EXPECT_EQ(classifyAddress("", false, kHls, list), AddressKind::Hls);
}

struct HeadCase {
    const char* name;
    QByteArray contentType;
    bool icy;
    QByteArray firstBytes;
    // False covers both "not a stream" and "cannot tell yet", as with no bytes or just "ID".
    bool stream;
};

void PrintTo(const HeadCase& c, std::ostream* os) {
    *os << c.name;
}

class StreamDecisionTest : public ::testing::TestWithParam<HeadCase> {};

// The download stops on this answer, often before any body byte came.
TEST_P(StreamDecisionTest, TellsAStreamFromTheHeadAndFirstBytes) {
    const HeadCase& c = GetParam();
    EXPECT_EQ(isStreamResponse(c.contentType, c.icy, c.firstBytes), c.stream);
}

// An audio type alone is not enough here, though classifyAddress calls it a stream for an empty
// body: a playlist may still follow under that type. Twelve bytes that are no text settle it, even
// without a frame start. The last case gives its length, 16, because a NUL among the bytes would
// end a plain literal early.
INSTANTIATE_TEST_SUITE_P(
    Heads, StreamDecisionTest,
    ::testing::Values(
        HeadCase{"AudioTypeWaitsForTheBody", "audio/mpeg", false, "", false},
        HeadCase{"AudioTypeWithAFrame", "audio/mpeg", false, "\xFF\xFB\x90\x64", true},
        HeadCase{"AudioTypeMidFrame", "audio/mpeg", false,
                 "\x12\x9A\x05\x41\x77\x10\x02\xC3\x5E\x01\x99\x20", true},
        HeadCase{"AudioTypeOverPlsText", "audio/mpeg", false, "[playlist]\nFile1=http://a/", false},
        HeadCase{"AudioTypeOverM3uText", "audio/mpeg", false, "#EXTM3U\nhttp://a.example/s", false},
        HeadCase{"IcyAlone", "", true, "", true}, HeadCase{"NothingYet", "", false, "", false},
        HeadCase{"TooFewBytes", "", false, "ID", false},
        HeadCase{"OggPageAsOctets", "application/octet-stream", false, "OggS", true},
        HeadCase{"M3uTypeIsNoStream", "audio/x-mpegurl", false, "", false},
        HeadCase{"AsxTypeIsNoStream", "audio/x-ms-wax", false, "", false},
        HeadCase{"AsfHeaderUnderAnAsxType", "video/x-ms-asf", false,
                 QByteArray("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16),
                 true}),
    CaseName());

struct PageCase {
    const char* name;
    QByteArray contentType;
    QByteArray body;
    bool page;
};

class WebPageTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(WebPageTest, AWebPageIsToldFromAPlaylist) {
    const PageCase& c = GetParam();
    EXPECT_EQ(isWebPage(c.contentType, c.body), c.page);
}

// Playlist text overrules an HTML type, while an HTML root counts even without a type and behind
// an XML declaration. An empty answer is no page.
INSTANTIATE_TEST_SUITE_P(
    Pages, WebPageTest,
    ::testing::Values(PageCase{"HtmlType", "text/html; charset=utf-8", "<p>Not found</p>", true},
                      PageCase{"HtmlDocumentAsText", "text/plain",
                               "\n<!doctype HTML>\n<html></html>", true},
                      PageCase{"HtmlRootWithoutType", "", "<?xml version=\"1.0\"?><html/>", true},
                      PageCase{"XhtmlType", "application/xhtml+xml", "<x/>", true},
                      PageCase{"PlsServedAsHtml", "text/html", kPls, false},
                      PageCase{"M3uServedAsHtml", "text/html", kM3u, false},
                      PageCase{"PlainPls", "audio/x-scpls", kPls, false},
                      PageCase{"EmptyPls", "", "", false}),
    CaseName());

// MPEG-1 layer III frames of 128 kbit/s at 44.1 kHz (417 bytes each), joined
// mid-frame as a listener of a running mount is.
QByteArray midFrameMp3() {
    QByteArray frames;
    for (int i = 0; i < 12; ++i) {
        QByteArray frame(417, '\0');
        // The rest of the frame stays zero, so the only pattern to recognise is this header coming
        // back every 417 bytes.
        frame[0] = '\xFF';
        frame[1] = '\xFB';
        frame[2] = '\x90';
        frame[3] = '\x64';
        frames += frame;
    }
    // Twelve frames make 5004 bytes; dropping 150 leaves 4854, with the first whole header at
    // offset 267 (417 - 150).
    return frames.mid(150);
}

struct SniffCase {
    const char* name;
    QByteArray contentType;
    QByteArray body;
    bool stream;
};

class TypeFindTest : public ::testing::TestWithParam<SniffCase> {};

TEST_P(TypeFindTest, AudioIsKnownByItsFramesAnywhereInTheFirstBytes) {
    const SniffCase& c = GetParam();
    // The ICY flag is fixed at false, so a true result has to come from the type or the body.
    EXPECT_EQ(isStreamResponse(c.contentType, false, c.body), c.stream);
}

// The same frames must be found under a neutral, a wrong and a missing type. The 4096 equal bytes
// show that length without frames is not enough.
INSTANTIATE_TEST_SUITE_P(
    Bodies, TypeFindTest,
    ::testing::Values(
        SniffCase{"MidFrameAsOctets", "application/octet-stream", midFrameMp3(), true},
        SniffCase{"MidFrameAsHtml", "text/html", midFrameMp3(), true},
        SniffCase{"MidFrameWithoutType", "", midFrameMp3(), true},
        SniffCase{"BinaryNoise", "application/octet-stream", QByteArray(4096, '\x01'), false},
        SniffCase{"HtmlPage", "text/html", "<html><body>x</body></html>", false}),
    CaseName());

}  // namespace
