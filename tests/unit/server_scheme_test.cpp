/*
 * Pins down which addresses count as playable servers and which playlist addresses count as local.
 * Each row of one table goes through isPlayableServer twice, once with the flag false and once
 * with it true, so the two answers for an address stand side by side. Two more addresses of each
 * kind then check isLocalPlaylist on its own.
 */
#include "playback/ServerScheme.h"

#include <gtest/gtest.h>

namespace {

struct SchemeCase {
    const char* server;
    bool fromDownloaded;  // playable when the playlist was downloaded
    bool fromLocal;       // playable when the user named the playlist as a local file
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SchemeCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const SchemeCase& c, std::ostream* os) {
    *os << c.server;
}

class ServerSchemeTest : public ::testing::TestWithParam<SchemeCase> {};

TEST_P(ServerSchemeTest, OnlyStreamServersPlay) {
    const QString server = QString::fromUtf8(GetParam().server);
    EXPECT_EQ(isPlayableServer(server, false), GetParam().fromDownloaded);
    EXPECT_EQ(isPlayableServer(server, true), GetParam().fromLocal);
}

INSTANTIATE_TEST_SUITE_P(Entries, ServerSchemeTest,
                         ::testing::Values(SchemeCase{"http://a.example/s", true, true},
                                           SchemeCase{"HTTPS://a.example:8443/s?x=1", true, true},
                                           SchemeCase{"file:///srv/music/a.ogg", false, true},
                                           SchemeCase{"FILE:///srv/radio/pipe", false, true},
                                           SchemeCase{"fd://0", false, false},
                                           SchemeCase{"udp://0.0.0.0:5004", false, false},
                                           SchemeCase{"rtsp://a.example/s", false, false},
                                           SchemeCase{"v4l2:///dev/video0", false, false},
                                           SchemeCase{"alsasrc://", false, false},
                                           SchemeCase{"ftp://a.example/s.mp3", false, false},
                                           SchemeCase{"/srv/music/a.ogg", false, false},
                                           SchemeCase{"a.example/s", false, false},
                                           SchemeCase{"http:///no-host", false, false},
                                           SchemeCase{"", false, false}));

// A bare path is not local, even though it names a file.
TEST(LocalPlaylist, OnlyAFileAddressIsLocal) {
    EXPECT_TRUE(isLocalPlaylist(QStringLiteral("file:///home/u/radio.m3u")));
    EXPECT_TRUE(isLocalPlaylist(QStringLiteral("File:///home/u/radio.pls")));
    EXPECT_FALSE(isLocalPlaylist(QStringLiteral("http://a.example/file.pls")));
    EXPECT_FALSE(isLocalPlaylist(QStringLiteral("/home/u/radio.m3u")));
}

}  // namespace
