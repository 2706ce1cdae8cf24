/*
 * Feeds playlist texts to parseAsxServers and compares the returned addresses with the expected
 * list, order included. The table goes from well-formed markup to sloppy and cut-off input, which
 * has to yield the addresses that are complete. One base address is shared by the cases, so that a
 * relative reference can be resolved.
 */
#include "playback/AsxParser.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace {

struct AsxCase {
    const char* name;
    // Bytes rather than a QString, since a file may hold a lone Latin-1 byte such as \xe9, which
    // is not valid UTF-8.
    QByteArray body;
    QStringList servers;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of a dump of the
// struct's bytes.
void PrintTo(const AsxCase& c, std::ostream* os) {
    *os << c.name;
}

class AsxParserTest : public ::testing::TestWithParam<AsxCase> {};

TEST_P(AsxParserTest, ListsEveryRefHref) {
    const QUrl base(QStringLiteral("http://h.example/asx/radio.asx"));
    EXPECT_EQ(parseAsxServers(GetParam().body, base), GetParam().servers);
}

// The text must end in a null character, as fromUtf16 is given no length.
QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

// In BareAmpersandAndReferences the second address has &amp; turned into &, &#50; into 2 and
// &#x33; into 3, while the unknown &bogus; stays as written. RelativeHrefResolved starts from
// /asx/radio.asx, so ../live climbs out of asx and becomes /live. A comment that is never closed
// hides the ref after it, and an address whose quote never closes is dropped.
INSTANTIATE_TEST_SUITE_P(
    Files, AsxParserTest,
    ::testing::Values(
        AsxCase{
            "WellFormed",
            "<asx version=\"3.0\">\n<title>Radio</title>\n"
            "<entry><ref href=\"http://a.example/1\"/><ref href=\"http://a.example/2\"/></entry>\n"
            "<entry><ref href=\"http://b.example/3\" /></entry>\n</asx>\n",
            {s(u"http://a.example/1"), s(u"http://a.example/2"), s(u"http://b.example/3")}},
        AsxCase{"NamesInAnyLetterCase",
                "<ASX VERSION=\"3.0\"><Entry><REF HREF=\"http://a.example/1\"></Ref></ENTRY>"
                "<entry><Ref Href = 'http://b.example/2' /></entry></Asx>",
                {s(u"http://a.example/1"), s(u"http://b.example/2")}},
        AsxCase{"BareAmpersandAndReferences",
                "<asx><entry><ref href=\"http://a.example/?x=1&y=2\"/>"
                "<ref href=\"http://b.example/?x=1&amp;y=&#50;&#x33;&bogus;\"/></entry></asx>",
                {s(u"http://a.example/?x=1&y=2"), s(u"http://b.example/?x=1&y=23&bogus;")}},
        AsxCase{"UnquotedValue",
                "<asx><entry><ref href=http://a.example/1></entry></asx>",
                {s(u"http://a.example/1")}},
        AsxCase{"RelativeHrefResolved",
                "<asx><entry><ref href=\"../live\"/></entry></asx>",
                {s(u"http://h.example/live")}},
        AsxCase{"OtherElementsAndAttributesIgnored",
                "<asx><entryref href=\"http://x.example/other.asx\"/>"
                "<moreinfo href=\"http://x.example/\"/><reference href=\"http://x.example/r\"/>"
                "<entry><ref title=\"no address\"/><ref xhref=\"http://x.example/x\" "
                "href=\"http://a.example/1\"/></entry></asx>",
                {s(u"http://a.example/1")}},
        AsxCase{"CommentedOutRefsIgnored",
                "<asx><!-- <ref href=\"http://x.example/old\"/> --><entry>"
                "<ref href=\"http://a.example/1\"/></entry><!-- unfinished <ref href=\"http://y/\"",
                {s(u"http://a.example/1")}},
        AsxCase{"Latin1Bytes",
                "<asx><entry><ref href=\"http://a.example/caf\xe9\"/></entry></asx>",
                {s(u"http://a.example/caf\u00e9")}},
        AsxCase{"BrokenOffInsideAValue",
                "<asx><entry><ref href=\"http://a.example/1\"/></entry><entry><ref href=\"http://b",
                {s(u"http://a.example/1")}},
        AsxCase{"EmptyHrefSkipped", "<asx><entry><ref href=\"\"/></entry></asx>", {}},
        AsxCase{"NotAsx", "[playlist]\nFile1=http://a.example/1\n", {}},
        AsxCase{"EmptyFile", "", {}}),
    CaseName());

}  // namespace
