/*
 * Runs two text cleaners over one table of inputs and compares both results with the expected
 * ones. safeText merges a run of control characters and plain blanks into a single blank, while
 * controlsToSpaces puts one space in place of each control and leaves existing blanks alone.
 * Neither trims the ends. A row carries one input and two answers, so a new row must state both.
 */
#include "common/ControlText.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace {

struct SafeCase {
    const char* name;
    const char16_t* text;
    const char16_t* safe;
    const char16_t* controlsOnly;  // what controlsToSpaces gives
};

// googletest finds this by argument-dependent lookup and prints a failing row by its name instead
// of its raw bytes.
void PrintTo(const SafeCase& c, std::ostream* os) {
    *os << c.name;
}

class SafeTextTest : public ::testing::TestWithParam<SafeCase> {};

TEST_P(SafeTextTest, ControlsBecomeOneBlank) {
    const QString text = QString::fromUtf16(GetParam().text);
    EXPECT_EQ(safeText(text), QString::fromUtf16(GetParam().safe));
    EXPECT_EQ(controlsToSpaces(text), QString::fromUtf16(GetParam().controlsOnly));
}

// Three C1 controls in a row show the difference: safeText gives one blank, controlsToSpaces
// three. The literal is split after \x7f because a hex escape takes all hex digits that follow, so
// \x7fB would be read as one character.
INSTANTIATE_TEST_SUITE_P(
    Texts, SafeTextTest,
    ::testing::Values(SafeCase{"Plain", u"Artist - Title", u"Artist - Title", u"Artist - Title"},
                      SafeCase{"Empty", u"", u"", u""},
                      SafeCase{"LineBreaks", u"A\r\nB", u"A B", u"A  B"},
                      SafeCase{"TabAndBell", u"A\tB\aC", u"A B C", u"A B C"},
                      SafeCase{"EscapeSequence", u"A\x1b[2JB", u"A [2JB", u"A [2JB"},
                      SafeCase{"NulAndUnitSeparator", u"A\x01\x1f", u"A ", u"A  "},
                      SafeCase{"Delete",
                               u"A\x7f"
                               u"B",
                               u"A B", u"A B"},
                      SafeCase{"C1Controls",
                               u"A\u0080\u0085\u009f"
                               u"B",
                               u"A B", u"A   B"},
                      SafeCase{"LineAndParagraphSeparators",
                               u"A\u2028"
                               u"B\u2029"
                               u"C",
                               u"A B C", u"A B C"},
                      SafeCase{"RunsOfBlanks", u"A   -  B ", u"A - B ", u"A   -  B "},
                      SafeCase{"BlanksAroundAControl", u" \n ", u" ", u"   "},
                      // Printable characters of every script stay, the no-break space too.
                      SafeCase{"OtherScriptsStay",
                               u"\u041A\u0438\u043D\u043E \u6771\u4EAC \U0001F3B5",
                               u"\u041A\u0438\u043D\u043E \u6771\u4EAC \U0001F3B5",
                               u"\u041A\u0438\u043D\u043E \u6771\u4EAC \U0001F3B5"},
                      SafeCase{"NoBreakSpaceStays",
                               u"A\u00A0\u00A0"
                               u"B",
                               u"A\u00A0\u00A0"
                               u"B",
                               u"A\u00A0\u00A0"
                               u"B"}),
    CaseName());

}  // namespace
