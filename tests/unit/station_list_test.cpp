/*
 * Checks the list of stations behind a view. The list does not keep the selection: the caller
 * passes it with an operation and gets back a StationChange that says whether to rebuild the view,
 * what to select, which address to play and whether to save. The table runs one operation per case
 * on a fresh list of three and compares both the list and the whole answer. The tests after it
 * cover the empty list and the names found for addresses.
 */
#include "stations/StationList.h"
#include "support/CaseName.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const Station kA{QStringLiteral("A"), QStringLiteral("http://127.0.0.1:9/a.pls")};
const Station kB{QStringLiteral("B"), QStringLiteral("http://127.0.0.1:9/b.pls")};
const Station kC{QStringLiteral("C"), QStringLiteral("http://127.0.0.1:9/c.pls")};
// Not in the starting list, so adding it or putting it in place of another is always a real
// change.
const Station kX{QStringLiteral("X"), QStringLiteral("http://127.0.0.1:9/x.pls")};

using Operation = std::function<StationChange(StationList&, int selection)>;

// One operation with the selection it is given, then the stations and the answer expected from it.
// A selection of -1 means that nothing is selected.
struct OperationCase {
    const char* name;
    int selection;
    Operation operation;
    Stations after;
    bool rebuild;
    int selectionAfter;
    // The address to start playing, or nullopt when playback is to be left alone.
    std::optional<QString> play;
    bool save;
};

void PrintTo(const OperationCase& c, std::ostream* os) {
    *os << c.name;
}

class StationListOperation : public ::testing::TestWithParam<OperationCase> {};

TEST_P(StationListOperation, AnswersWhatTheViewMustDo) {
    const OperationCase& c = GetParam();
    StationList list{kA, kB, kC};
    const StationChange change = c.operation(list, c.selection);
    EXPECT_EQ(list.stations(), c.after);
    EXPECT_EQ(change.rebuild, c.rebuild);
    EXPECT_EQ(change.selection, c.selectionAfter);
    EXPECT_EQ(change.play, c.play);
    EXPECT_EQ(change.save, c.save);
}

const Operation kMoveUp = [](StationList& l, int s) { return l.moveUp(s); };
const Operation kMoveDown = [](StationList& l, int s) { return l.moveDown(s); };
const Operation kPrevious = [](StationList& l, int s) { return l.previous(s); };
const Operation kNext = [](StationList& l, int s) { return l.next(s); };
const Operation kPlay = [](StationList& l, int s) { return l.playSelected(s); };

// The starting order, expected again wherever an operation must leave the list as it was. It
// copies the stations above, so it has to be defined after them.
const Stations kAbc{kA, kB, kC};

// Operations that change the list ask for both a rebuild and a save; those that only select or
// play ask for neither. A move takes the selection along: moving up from 1 gives 0. Add, replace
// and remove answer -1 even if another station was selected, while addOrSelect answers the new
// index, 3. An operation that cannot act returns the selection it was given, even one out of
// range, such as 3 in a list of three.
INSTANTIATE_TEST_SUITE_P(
    Operations, StationListOperation,
    ::testing::Values(
        OperationCase{"AddAppendsUnselected",
                      1,
                      [](StationList& l, int) { return l.add(kX); },
                      {kA, kB, kC, kX},
                      true,
                      -1,
                      std::nullopt,
                      true},
        OperationCase{"AddOrSelectAppendsSelected",
                      1,
                      [](StationList& l, int) { return l.addOrSelect(kX); },
                      {kA, kB, kC, kX},
                      true,
                      3,
                      std::nullopt,
                      true},
        // Another name makes no other station: the address is what plays.
        OperationCase{"AddOrSelectOfAListedAddressSelectsIt", 0,
                      [](StationList& l, int) {
                          // The listed name stays: the list must still equal kAbc, and the answer
                          // is only index 2.
                          return l.addOrSelect({QStringLiteral("Other name"), kC.address});
                      },
                      kAbc, false, 2, std::nullopt, false},
        OperationCase{"ReplaceTheNotedIndex",
                      2,
                      [](StationList& l, int s) { return l.replace(0, kX, s); },
                      {kX, kB, kC},
                      true,
                      -1,
                      std::nullopt,
                      true},
        OperationCase{"ReplaceAGoneIndexDoesNothing", 2,
                      [](StationList& l, int s) { return l.replace(3, kX, s); }, kAbc, false, 2,
                      std::nullopt, false},
        OperationCase{"RemoveTheNotedIndex",
                      2,
                      [](StationList& l, int s) { return l.remove(1, s); },
                      {kA, kC},
                      true,
                      -1,
                      std::nullopt,
                      true},
        OperationCase{"RemoveAGoneIndexDoesNothing", -1,
                      [](StationList& l, int s) { return l.remove(-1, s); }, kAbc, false, -1,
                      std::nullopt, false},
        OperationCase{
            "MoveUpFollowsTheStation", 1, kMoveUp, {kB, kA, kC}, true, 0, std::nullopt, true},
        OperationCase{"MoveUpAtTheTop", 0, kMoveUp, kAbc, false, 0, std::nullopt, false},
        OperationCase{"MoveUpWithoutSelection", -1, kMoveUp, kAbc, false, -1, std::nullopt, false},
        OperationCase{
            "MoveDownFollowsTheStation", 1, kMoveDown, {kA, kC, kB}, true, 2, std::nullopt, true},
        OperationCase{"MoveDownAtTheBottom", 2, kMoveDown, kAbc, false, 2, std::nullopt, false},
        OperationCase{"PreviousPlaysAndSelects", 2, kPrevious, kAbc, false, 1, kB.address, false},
        OperationCase{"PreviousAtTheTopDoesNotWrap", 0, kPrevious, kAbc, false, 0, std::nullopt,
                      false},
        OperationCase{"NextPlaysAndSelects", 0, kNext, kAbc, false, 1, kB.address, false},
        OperationCase{"NextAtTheBottomDoesNotWrap", 2, kNext, kAbc, false, 2, std::nullopt, false},
        OperationCase{"NextWithoutSelection", -1, kNext, kAbc, false, -1, std::nullopt, false},
        OperationCase{"PlaySelected", 1, kPlay, kAbc, false, 1, kB.address, false},
        OperationCase{"PlayWithoutSelection", -1, kPlay, kAbc, false, -1, std::nullopt, false},
        OperationCase{"PlayPastTheEnd", 3, kPlay, kAbc, false, 3, std::nullopt, false}),
    CaseName());

TEST(StationList, AnEmptyListDoesNothingButAdd) {
    StationList list;
    for (const Operation& operation : {kMoveUp, kMoveDown, kPrevious, kNext, kPlay}) {
        // Index 0 is already past the end of an empty list, so each operation has to check the
        // range before it touches a station.
        const StationChange change = operation(list, 0);
        EXPECT_FALSE(change.rebuild || change.save || change.play);
    }
    // add does not look at what it is given: a station with neither name nor address is appended
    // and saved too.
    EXPECT_TRUE(list.add({}).save);
    EXPECT_EQ(list.stations(), Stations{Station{}});
}

TEST(StationList, ARequestIsNamedByTheLastExactAddressMatch) {
    const StationList list{{QStringLiteral("First"), kA.address},
                           {QStringLiteral("Other"), kB.address},
                           {QStringLiteral("Second"), kA.address}};
    // The address of kA is listed at index 0 and at index 2, and the later one gives the name. The
    // upper-case form of kB's address matches nothing, so it gets the fallback name, as an empty
    // address does.
    EXPECT_EQ(list.nameForAddress(kA.address), QStringLiteral("Second"));
    EXPECT_EQ(list.nameForAddress(kB.address.toUpper()), QStringLiteral("User's station"));
    EXPECT_EQ(list.nameForAddress(QString()), QStringLiteral("User's station"));
}

TEST(StationList, AStationWithoutANameIsNamedByItsAddress) {
    const StationList list{{QString(), kA.address}, {QStringLiteral(" "), kB.address}};
    EXPECT_EQ(list.at(0).shownName(), kA.address);
    EXPECT_EQ(list.nameForAddress(kA.address), kA.address);
    // A name of blanks counts as no name when shown, but the stored name keeps its blank, as the
    // next check confirms.
    EXPECT_EQ(list.at(1).shownName(), kB.address);
    EXPECT_EQ(list.at(1).name, QStringLiteral(" "));
}

}  // namespace
