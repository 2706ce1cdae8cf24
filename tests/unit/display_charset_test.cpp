#include "display/DisplayCharset.h"
#include "support/CaseName.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

struct CellCase {
    const char* name;
    QString text;
    QByteArray cells;
};

void PrintTo(const CellCase& c, std::ostream* os) {
    *os << c.name;
}

class DisplayCellsTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(DisplayCellsTest, EachCharacterBecomesCellsTheDisplayShows) {
    const QByteArray cells = displayCells(GetParam().text);
    EXPECT_EQ(cells, GetParam().cells);
    for (const char cell : cells) {
        const auto byte = static_cast<unsigned char>(cell);
        EXPECT_TRUE(byte >= 0x20 && (byte < 0x7F || byte >= 0xA0)) << "control byte " << int(byte);
    }
    // What went to the display once goes the same way again.
    EXPECT_EQ(displayCells(QString::fromLatin1(cells)), cells);
}

QString text(const char16_t* utf16) {
    return QString::fromUtf16(utf16);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, DisplayCellsTest,
    ::testing::Values(
        CellCase{"Ascii", text(u"Artist - Title 1/2 (Live) #3 ~"),
                 "Artist - Title 1/2 (Live) #3 ~"},
        CellCase{"Empty", QString(), ""},
        CellCase{"Latin1LettersStay", text(u"Caf\u00E9 Bj\u00F6rk \u00DF \u00FF \u00A9"),
                 "Caf\xE9 Bj\xF6rk \xDF \xFF \xA9"},
        CellCase{"Cyrillic", text(u"\u041A\u0438\u043D\u043E"), "Kino"},
        CellCase{"CyrillicTitle",
                 text(u"\u041A\u0438\u043D\u043E - \u0413\u0440\u0443\u043F\u043F\u0430 "
                      u"\u043A\u0440\u043E\u0432\u0438"),
                 "Kino - Gruppa krovi"},
        CellCase{"CzechLetterBeyondLatin1", text(u"\u010D"), "c"},
        // Czech letters that Latin-1 holds keep their byte.
        CellCase{"CzechTitle",
                 text(u"P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148"),
                 "Pr\xEDlis zlutouck\xFD kun"},
        CellCase{"Polish", text(u"\u0141\u00F3d\u017A \u0142"),
                 "L\xF3"
                 "dz l"},
        CellCase{"EnDash", text(u"A \u2013 B"), "A - B"},
        CellCase{"EmDash", text(u"A \u2014 B"), "A - B"},
        CellCase{"Han", text(u"\u6771\u4EAC"), "dong jing"},
        CellCase{"JapaneseTitle", text(u"\u6771\u4EAC\u4E8B\u5909 - \u7FA4\u9752\u65E5\u548C"),
                 "dong jing shi bian - qun qing ri he"},
        CellCase{"Kana", text(u"\u3053\u3093\u306B\u3061\u306F"), "kon'nichiha"},
        CellCase{"Hangul", text(u"\uC11C\uC6B8"), "seoul"}, CellCase{"Greek", text(u"\u03A9"), "O"},
        CellCase{"Quotes", text(u"\u201CHello\u201D \u2018x\u2019 \u2026"), "\"Hello\" 'x' ..."},
        // A letter and its combining accent are the Latin-1 letter.
        CellCase{"CombiningAccent", text(u"e\u0301t\u0065\u0301"), "\xE9t\xE9"},
        // Controls never reach the display: they are blanks there.
        CellCase{"Controls", text(u"A\r\nB\x1b[2J\a\x7f"), "A  B [2J  "},
        CellCase{"C1AndSeparators",
                 text(u"A\u0085"
                      u"B\u2028"
                      u"C\u2029"),
                 "A B C "},
        CellCase{"XoffFromTheLowByteOfAnEnDash", text(u"\u2013"), "-"},
        // What no transliteration writes in Latin letters is a question mark,
        // one per character, even beyond the 16-bit range.
        CellCase{"Emoji", text(u"\U0001F3B5 A"), "? A"}, CellCase{"Euro", text(u"5 \u20AC"), "5 ?"},
        CellCase{"LoneSurrogate", QString(QChar(0xD800)), "?"},
        // Characters that take no cell of their own leave none.
        CellCase{"InvisibleCharacters",
                 text(u"A\u200B"
                      u"B\uFEFF"),
                 "AB"}),
    CaseName());

}  // namespace
