/*
 * Feeds playlist bodies to parseXspfServers and compares the returned addresses, including their
 * order, with the expected list. The cases cover which location elements count, how addresses are
 * resolved and decoded, and how much is kept of a damaged file. Input without usable tracks gives
 * an empty list.
 */
#include "playback/XspfParser.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace {

struct XspfCase {
    const char* name;
    // Raw bytes rather than a QString, because the encoding named in the XML declaration is part
    // of what is tested.
    QByteArray body;
    QStringList servers;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// XspfCase. Failure messages then show the case name.
void PrintTo(const XspfCase& c, std::ostream* os) {
    *os << c.name;
}

class XspfParserTest : public ::testing::TestWithParam<XspfCase> {};

TEST_P(XspfParserTest, ListsTheTrackLocations) {
    const QUrl base(QStringLiteral("https://h.example/lists/radio.xspf"));
    EXPECT_EQ(parseXspfServers(GetParam().body, base), GetParam().servers);
}

// The location directly under playlist is a decoy: it may not turn up in any result. The playlist
// element is left open, so each case adds its own ending, or breaks off on purpose.
const QByteArray kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
    "  <title>Radio</title><location>http://h.example/self.xspf</location>\n";

INSTANTIATE_TEST_SUITE_P(
    Files, XspfParserTest,
    ::testing::Values(
        XspfCase{"EveryLocationOfEveryTrack",
                 kHead + "  <trackList>\n"
                         "    <track><title>A</title>\n"
                         "      <location>\n  http://a.example/1 </location>\n"
                         "      <location>http://a.example/2</location></track>\n"
                         "    <track><location>http://b.example/3</location></track>\n"
                         "  </trackList>\n</playlist>\n",
                 {QStringLiteral("http://a.example/1"), QStringLiteral("http://a.example/2"),
                  QStringLiteral("http://b.example/3")}},
        XspfCase{"RelativeLocationsResolved",
                 kHead + "<trackList><track><location>live/mp3</location></track>"
                         "<track><location>/root</location></track></trackList></playlist>",
                 {QStringLiteral("https://h.example/lists/live/mp3"),
                  QStringLiteral("https://h.example/root")}},
        XspfCase{"CharacterReferencesDecoded",
                 kHead + "<trackList><track><location>http://a.example/?x=1&amp;y=2</location>"
                         "</track></trackList></playlist>",
                 {QStringLiteral("http://a.example/?x=1&y=2")}},
        XspfCase{"DeclaredLatin1",
                 "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><playlist><trackList><track>"
                 "<location>http://a.example/caf\xe9</location></track></trackList></playlist>",
                 {QStringLiteral("http://a.example/caf\u00e9")}},
        XspfCase{"OtherLocationsAreNoServers",
                 kHead + "<trackList><track><extension application=\"x\">"
                         "<location>http://x.example/</location></extension>"
                         "<location>http://a.example/1</location></track></trackList>"
                         "<location>http://y.example/</location></playlist>",
                 {QStringLiteral("http://a.example/1")}},
        XspfCase{"ElementNamesKeepTheirCase",
                 kHead + "<TrackList><Track><Location>http://a.example/1</Location></Track>"
                         "</TrackList></playlist>",
                 {}},
        XspfCase{"EmptyLocationSkipped",
                 kHead + "<trackList><track><location> </location></track></trackList>"
                         "</playlist>",
                 {}},
        XspfCase{"BrokenOffAfterTheFirstTrack",
                 kHead + "<trackList><track><location>http://a.example/1</location></track>"
                         "<track><location>http://b.exa",
                 {QStringLiteral("http://a.example/1")}},
        XspfCase{"MismatchedTagsStopTheReading",
                 kHead + "<trackList><track><location>http://a.example/1</location></track>"
                         "</tracklist><track><location>http://b.example/2</location></track>",
                 {QStringLiteral("http://a.example/1")}},
        XspfCase{"NoTrackList", kHead + "</playlist>", {}},
        XspfCase{"NotXml", "[playlist]\nFile1=http://a.example/1\n", {}},
        XspfCase{"EmptyFile", "", {}}),
    CaseName());

}  // namespace
