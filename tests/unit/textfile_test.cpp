/*
 * Checks how a text file's bytes become lines and how lines become bytes again. Two tables pin
 * each direction by itself, and the round-trip tests then chain the two functions: text must
 * survive encoding and decoding, and the bytes of a Latin-1 file must survive decoding and
 * encoding. A last test covers reading a file that does not exist.
 */
#include "stations/TextFile.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace {

// fromHex skips the spaces, which are there for the reader. Bytes above 7F and the UTF-8 mark are
// easier to check this way than as escapes in a literal.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    QStringList lines;
};

class DecodeTextLines : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTextLines, SplitsAsTheTextStreamDoes) {
    EXPECT_EQ(decodeTextLines(GetParam().bytes), GetParam().lines);
}

// An end closes a line and opens no further one, so "a\r\nb\r\n" and "a\r\nb" both give two lines.
// A CR belongs to the end only directly before LF: "b\r\r\n" keeps one. Bytes are Latin-1 unless
// the file starts with EF BB BF, which is dropped once; a second mark stays as U+FEFF.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeTextLines,
    ::testing::Values(
        DecodeCase{"Empty", QByteArray(), {}},
        DecodeCase{"CrLf", QByteArray("a\r\nb\r\n"), {"a", "b"}},
        DecodeCase{"LoneLf", QByteArray("a\nb\n"), {"a", "b"}},
        DecodeCase{"MixedEnds", QByteArray("a\r\nb\nc\r\n"), {"a", "b", "c"}},
        DecodeCase{"LastLineWithoutEnd", QByteArray("a\r\nb"), {"a", "b"}},
        DecodeCase{"BlankLines", QByteArray("\r\n\r\nx\r\n"), {"", "", "x"}},
        DecodeCase{"LoneCrStaysInTheLine", QByteArray("a\rb\r\r\n"), {"a\rb\r"}},
        DecodeCase{
            "Latin1HighBytes", hex("e9 ff 80 0d 0a"), {QString::fromUtf8("\u00e9\u00ff\u0080")}},
        DecodeCase{"Utf8BehindMark", hex("ef bb bf d0 a0 0d 0a"), {QString::fromUtf8("\u0420")}},
        DecodeCase{"MarkOnly", hex("ef bb bf"), {}},
        DecodeCase{"SecondMarkIsText",
                   hex("ef bb bf ef bb bf 41 0d 0a"),
                   {QChar(0xFEFF) + QStringLiteral("A")}},
        // Without the mark the same bytes are two Latin-1 characters.
        DecodeCase{
            "Utf8BytesWithoutMark", hex("d0 a0 0d 0a"), {QString::fromUtf8("\u00d0\u00a0")}}),
    CaseName());

struct EncodeCase {
    const char* name;
    QStringList lines;
    QByteArray bytes;
};

class EncodeTextLines : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTextLines, WritesTheExpectedBytes) {
    // Compared as spaced hex so that a failure shows CR, LF and high bytes legibly.
    EXPECT_EQ(encodeTextLines(GetParam().lines).toHex(' '), GetParam().bytes.toHex(' '));
}

// One encoding holds for the whole file: U+00E9 is the single byte e9 among Latin-1 text but
// becomes c3 a9 as soon as another line holds U+0416. An empty list gives no bytes at all, while
// an empty line gives a bare CR LF. An LF inside a line is written as a full line end, so that
// line reads back as two.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeTextLines,
    ::testing::Values(EncodeCase{"Nothing", {}, QByteArray()},
                      EncodeCase{"Ascii", {"ab", ""}, QByteArray("ab\r\n\r\n")},
                      EncodeCase{"Latin1OneBytePerCharacter",
                                 {QString::fromUtf8("Caf\u00e9 \u00ff\u0080")},
                                 hex("43 61 66 e9 20 ff 80 0d 0a")},
                      EncodeCase{"AboveLatin1MakesTheWholeFileUtf8",
                                 {QString::fromUtf8("\u00e9"), QString::fromUtf8("\u0416")},
                                 hex("ef bb bf c3 a9 0d 0a d0 96 0d 0a")},
                      EncodeCase{"LfInsideALine", {"a\nb"}, QByteArray("a\r\nb\r\n")},
                      // Latin-1 text that starts like the mark would otherwise read back as UTF-8.
                      EncodeCase{"Latin1StartingLikeTheMark",
                                 {QString::fromUtf8("\u00ef\u00bb\u00bfX")},
                                 hex("ef bb bf c3 af c2 bb c2 bf 58 0d 0a")}),
    CaseName());

TEST(TextLinesRoundTrip, KeepsEveryScript) {
    const QStringList texts = {
        QString::fromUtf8("\u0420\u0430\u0434\u0438\u043e \u0420\u043e\u0441\u0441\u0438\u0438"),
        QString::fromUtf8("\u5317\u4eac\u97f3\u4e50\u53f0"),
        QString::fromUtf8("\U0001F4FB emoji"),
        QString::fromUtf8("\u00ef\u00bb\u00bfX"),
        QString::fromUtf8("na\u00efve \u00a0"),
        // QString::fromUtf8 would drop the mark that starts these two.
        QChar(0xFEFF) + QStringLiteral("mark first"),
        QString(QChar(0xFEFF)),
        QString(),
    };
    for (const QString& text : texts) {
        // The text comes first because the mark matters only at the start of a file; the plain
        // second line shows whether the line count and what follows are intact.
        const QStringList lines = {text, QStringLiteral("http://127.0.0.1/x.pls")};
        EXPECT_EQ(decodeTextLines(encodeTextLines(lines)), lines) << text.toStdString();
    }
}

TEST(TextLinesRoundTrip, Latin1FileStaysByteExact) {
    // Byte-exact return needs CR LF at the end of every line, as here: a lone LF also decodes, but
    // is written back as CR LF.
    const QByteArray file = hex(
        "52 61 64 69 6f 20 4d fc 6e 63 68 65 6e 0d 0a 68 74 74 70 3a 2f 2f 78 2f a7 b5 0d 0a 0d 0a"
        "0d 0a 4f 20 fd ff 0d 0a 0d 0a");
    EXPECT_EQ(encodeTextLines(decodeTextLines(file)).toHex(' '), file.toHex(' '));
}

TEST(FileAccess, MissingFileReadsAsNothing) {
    // A relative name, so the test relies on no such file being where it runs.
    EXPECT_FALSE(readWholeFile(QStringLiteral("no-such-file")).has_value());
}

}  // namespace
