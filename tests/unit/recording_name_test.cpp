/*
 * Checks how a recorded piece is turned into a file name and a station into a folder name. Tables
 * of inputs and exact results cover the wording, the replaced characters and the fallbacks; a
 * second table builds titles far over the limit and checks the length in UTF-8 bytes. The last
 * test covers the layer above, which asks a callback whether a name is taken and raises the copy
 * number until one is free.
 */
#include "playback/RecordingName.h"
#include "support/CaseName.h"
#include "support/QtPrinters.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

QString str(const char* text) {
    return QString::fromUtf8(text);
}

// Fixed so that the dated names can be stated exactly. They show 03-07 for 03:07:59: the seconds
// are dropped, not rounded, and no colon is used.
const QDateTime kStart = QDateTime::fromString(QStringLiteral("2026-12-14T03:07:59"), Qt::ISODate);

struct NameCase {
    const char* name;
    const char* station;
    const char* artist;
    const char* title;
    bool incomplete;
    // Copy 1 adds nothing to the name; from 2 on the number follows in brackets, after the
    // incomplete mark if there is one.
    int copy;
    const char* expected;
};

class RecordingNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(RecordingNameTest, NameFollowsTheRules) {
    const NameCase& c = GetParam();
    const RecordingPiece piece{str(c.station), str(c.artist),         str(c.title),
                               kStart,         QStringLiteral("mp3"), c.incomplete};
    EXPECT_EQ(recordingFileName(piece, c.copy), str(c.expected));
}

// Each slash or control character becomes one underscore, while quotes, colons, question marks and
// asterisks stay. Blanks at the ends are trimmed before a name of dots is judged, so " . " gives
// "_" just as ".." does. The date appears only when both artist and title are empty. The literal
// with \x01 is split because D is a hex digit and would otherwise be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Names, RecordingNameTest,
    ::testing::Values(
        NameCase{"ArtistAndTitle", "R", "Artist", "Title", false, 1, "Artist - Title.mp3"},
        NameCase{"NoArtist", "R", "", "Title", false, 1, "Title.mp3"},
        NameCase{"NoTitle", "R", "Artist", "", false, 1, "Artist.mp3"},
        NameCase{"NoTitles", "Radio One", "", "", false, 1, "Radio One 2026-12-14 03-07.mp3"},
        NameCase{"NoTitlesNoStation", "", "", "", false, 1, "Unnamed station 2026-12-14 03-07.mp3"},
        NameCase{"Incomplete", "R", "A", "T", true, 1, "A - T (incomplete).mp3"},
        NameCase{"SecondCopy", "R", "A", "T", false, 2, "A - T (2).mp3"},
        NameCase{"IncompleteThirdCopy", "R", "A", "T", true, 3, "A - T (incomplete) (3).mp3"},
        NameCase{"Slashes", "R", "AC/DC", "Back/In", false, 1, "AC_DC - Back_In.mp3"},
        NameCase{"ControlCharacters", "R", "A\tB",
                 "C\x01"
                 "D\x7f",
                 false, 1, "A_B - C_D_.mp3"},
        NameCase{"Dots", "R", "", "..", false, 1, "_.mp3"},
        NameCase{"Dot", "R", "", " . ", false, 1, "_.mp3"},
        NameCase{"Blanks", "R", "  A ", " T  ", false, 1, "A - T.mp3"},
        NameCase{"SpecialCharactersKept", "R", "Señora Lumen", "Crème: \"Brûlée\"? *", false, 1,
                 "Señora Lumen - Crème: \"Brûlée\"? *.mp3"}),
    CaseName());

struct FolderCase {
    const char* name;
    const char* station;
    const char* expected;
};

class RecordingFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(RecordingFolderTest, FolderNameFollowsTheRules) {
    EXPECT_EQ(recordingFolderName(str(GetParam().station)), str(GetParam().expected));
}

// A blank station counts as an empty one and gets the fallback name. Two dots must not survive, as
// they would name the parent folder.
INSTANTIATE_TEST_SUITE_P(Folders, RecordingFolderTest,
                         ::testing::Values(FolderCase{"Plain", "Radio One", "Radio One"},
                                           FolderCase{"Empty", "", "Unnamed station"},
                                           FolderCase{"Blank", "  ", "Unnamed station"},
                                           FolderCase{"DotDot", "..", "_"},
                                           FolderCase{"Slash", "a/b", "a_b"},
                                           FolderCase{"Newline", "a\nb", "a_b"}),
                         CaseName());

// Long names are cut at a character boundary so that the name and ".part"
// fit 255 bytes, keeping every suffix.
struct LengthCase {
    const char* name;
    const char* unit;  // repeated to make the title
    bool incomplete;
    int copy;
};

class RecordingNameLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(RecordingNameLengthTest, FitsTwoHundredFiftyFiveBytesWithPart) {
    const LengthCase& c = GetParam();
    // Even the shortest unit gives 300 bytes, and the mixed one 10 bytes times 300, so every case
    // has to be cut.
    const QString title = str(c.unit).repeated(300);
    const RecordingPiece piece{str("R"),    QString(), title, kStart, QStringLiteral("mp3"),
                               c.incomplete};
    const QString name = recordingFileName(piece, c.copy);
    const QByteArray bytes = (name + kPartSuffix).toUtf8();
    EXPECT_LE(bytes.size(), 255);
    // The longest UTF-8 character has 4 bytes, so a cut at the last boundary that fits leaves at
    // most 3 bytes unused: 252 to 255 are accepted.
    EXPECT_GT(bytes.size(), 255 - 4);  // cut no more than one character short
    // Half a surrogate pair cannot be encoded, so a cut inside one would not survive the way to
    // UTF-8 and back.
    EXPECT_EQ(QString::fromUtf8(bytes), name + kPartSuffix);  // no broken character
    EXPECT_TRUE(name.startsWith(title.left(8)));
    EXPECT_TRUE(name.endsWith(QStringLiteral(".mp3")));
    EXPECT_EQ(name.contains(QStringLiteral(" (incomplete)")), c.incomplete);
}

INSTANTIATE_TEST_SUITE_P(Lengths, RecordingNameLengthTest,
                         ::testing::Values(LengthCase{"Ascii", "a", false, 1},
                                           LengthCase{"TwoByte", "é", true, 1},
                                           LengthCase{"ThreeByte", "€", false, 12},
                                           LengthCase{"FourByte", "🎵", true, 2},
                                           LengthCase{"Mixed", "a€🎵é", false, 1}),
                         CaseName());

TEST(RecordingName, AnExistingFileIsNeverReused) {
    const RecordingPiece piece{str("R"), str("A"), str("T"), kStart, QStringLiteral("ogg"), false};
    QSet<QString> existing{str("A - T.ogg"), str("A - T (2).ogg")};
    // Captures the set by reference, so the second call below sees it emptied. In the first call
    // copies 1 and 2 are taken and 3 is the first free one.
    const auto taken = [&](const QString& name) { return existing.contains(name); };
    EXPECT_EQ(uniqueRecordingFileName(piece, taken), str("A - T (3).ogg"));
    existing.clear();
    EXPECT_EQ(uniqueRecordingFileName(piece, taken), str("A - T.ogg"));
}

}  // namespace
