/*
 * Checks how a body of a known kind is turned into server addresses, with no download involved.
 * Each case gives playlistServers() the same requested address and the same final address, and
 * compares the list it returns. Stream and HLS bodies yield the requested address itself; the
 * other kinds yield their entries, made absolute against the final address.
 */
#include "playback/PlaylistServers.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace {

const QString kAddress = QStringLiteral("http://h.example/radio");
// Host and directory both differ from kAddress, so a result shows which address was used.
const QUrl kFinal(QStringLiteral("http://cdn.example/lists/radio"));

struct DispatchCase {
    const char* name;
    AddressKind kind;
    QByteArray body;
    QStringList servers;
};

void PrintTo(const DispatchCase& c, std::ostream* os) {
    *os << c.name;
}

class PlaylistServersTest : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(PlaylistServersTest, ReadsTheBodyByItsKind) {
    const DispatchCase& c = GetParam();
    EXPECT_EQ(playlistServers(c.kind, kAddress, c.body, "", kFinal), c.servers);
}

// In the Pls case blanks around a value are dropped, and file2 and File2 both count, in file
// order. The UTF-16 body holds zero bytes and so needs its length: 2 for the mark plus 19
// characters of 2 bytes make 40.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PlaylistServersTest,
    ::testing::Values(
        DispatchCase{"StreamIsItsOwnServer", AddressKind::Stream, "ID3", {kAddress}},
        DispatchCase{"HlsIsItsOwnServer", AddressKind::Hls, "#EXTM3U\nseg.ts\n", {kAddress}},
        // Relative entries resolve against where the playlist came from after redirects.
        DispatchCase{
            "M3u", AddressKind::M3u, "one\n", {QStringLiteral("http://cdn.example/lists/one")}},
        DispatchCase{"Xspf",
                     AddressKind::Xspf,
                     "<playlist><trackList><track><location>two</location></track></trackList>"
                     "</playlist>",
                     {QStringLiteral("http://cdn.example/lists/two")}},
        DispatchCase{"Asx",
                     AddressKind::Asx,
                     "<asx><entry><ref href=\"three\"/></entry></asx>",
                     {QStringLiteral("http://cdn.example/lists/three")}},
        DispatchCase{
            "Pls",
            AddressKind::Pls,
            "[playlist]\nFile1= relative \nfile2=x\nFile2=http://a.example/s\n",
            {QStringLiteral("http://cdn.example/lists/relative"),
             QStringLiteral("http://cdn.example/lists/x"), QStringLiteral("http://a.example/s")}},
        DispatchCase{
            "Utf16Asx",
            AddressKind::Asx,
            QByteArray("\xFF\xFE<\0a\0s\0x\0>\0<\0r\0e\0f\0 \0h\0r\0e\0f\0=\0f\0 \0/\0>\0", 40),
            {QStringLiteral("http://cdn.example/lists/f")}}),
    CaseName());

}  // namespace
