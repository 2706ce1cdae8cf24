/*
 * Exercises the search in the station directory, the offer made at first start, and the import and
 * export of station lists, all through a fixture window driven by keys and clicks. Directory
 * answers are registered under their exact URL before a search is typed. The search tests share a
 * fixture that opens the dialog in its constructor; they type a name, wait for the table to settle
 * and then look at the rows, the status text, the window's list and the stations file. The
 * transfer tests build on that fixture, while the first-start tests set up a window for each case.
 */
#include "directory/StationFiles.h"
#include "support/CaseName.h"
#include "support/StationHelpers.h"
#include "support/WindowFixture.h"
#include "ui/FindStationsDlg.h"

#include <gtest/gtest.h>
#include <QFileDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

namespace {

const QString kBase = QStringLiteral("http://directory.test");

// Builds the address with directorySearchPath(), so that a registered answer matches the request
// for that name. The offset picks the page: 100 asks for what follows the first hundred entries.
QString searchUrl(const char* name, int offset = 0) {
    DirectoryQuery query;
    query.name = QString::fromUtf8(name);
    query.offset = offset;
    return kBase + directorySearchPath(query);
}

// A JSON answer of count stations numbered from 0, each using its name as its id and in its
// address. Votes fall from 100 by one per entry, so entry 2 has 98. A count of 0 gives an empty
// array.
QByteArray page(const QString& prefix, int count) {
    QByteArray json = "[";
    for (int i = 0; i < count; ++i) {
        const QByteArray n = (prefix + QString::number(i)).toUtf8();
        // The comma goes before each entry but the first, as JSON allows none after the last.
        json += (i > 0 ? "," : "") + QByteArray(R"({"stationuuid":")") + n + R"(","name":")" + n +
                R"(","url_resolved":"http://127.0.0.1:9/)" + n +
                R"(","countrycode":"DE","codec":"MP3","bitrate":128,"votes":)" +
                QByteArray::number(100 - i) + "}";
    }
    return json + "]";
}

// A window on two stations with "Find stations" open.
class FindStationsTest : public ::testing::Test {
protected:
    FindStationsTest() {
        // The files and playlists have to be there before init() starts the window.
        writeStationsFile(kTwo);
        saveFileAtomically(kSettingsFileName, encodeSettings({}));
        servePlaylists(f.downloader, kTwo);
        f.init();
        // Drops whatever messages the start brought up, so the tests see only boxes shown from
        // here on.
        f.modal.boxes.clear();
        // The window has to be active before Ctrl+F can reach its shortcut.
        f.window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
        QTest::keyClick(f.window.get(), Qt::Key_F, Qt::ControlModifier);
        f.spinUntil([this] { return dialog() != nullptr; });
        // A plain check, because GoogleTest's ASSERT macros return from the function and cannot be
        // used in a constructor.
        if (dialog() != nullptr) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog()));
        }
    }

    // Asked for anew on each call, since the dialog can close during a test and is then null. The
    // helpers that go through it need it open.
    FindStationsDlg* dialog() const { return f.window->findStationsDialog(); }
    QTableWidget* table() const { return dialog()->findChild<QTableWidget*>(); }
    // Compares the whole text including the mnemonic's ampersand, so "&More" finds the button and
    // "More" does not. Returns null if nothing matches.
    QPushButton* buttonNamed(const QString& text) const {
        for (QPushButton* button : dialog()->findChildren<QPushButton*>()) {
            if (button->text() == text) {
                return button;
            }
        }
        return nullptr;
    }

    // Types into whatever has the focus after checking that it is the search field, so each use
    // also tests the focus. Text already there stays: typing "slow" and later "jazz" searches for
    // "slowjazz". A failed ASSERT leaves only this helper, not the test.
    void type(const QString& text) {
        QWidget* field = dialog()->focusWidget();
        ASSERT_NE(field, nullptr);
        ASSERT_EQ(field->objectName(), QStringLiteral("search"));
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    // The row count alone may already be right before an answer arrives, so the status must have
    // left "Searching" as well. False means the wait ran out.
    bool searched(int rows) {
        return f.spinUntil([&] {
            return table()->rowCount() == rows && !dialog()->statusText().startsWith(u"Searching");
        });
    }

    const Stations kTwo = {{QStringLiteral("Alpha"), QStringLiteral("http://127.0.0.1:9/alpha")},
                           {QStringLiteral("Bravo"), QStringLiteral("http://127.0.0.1:9/bravo")}};
    WindowFixture f;
};

TEST_F(FindStationsTest, EnterSearchesAndSelectsTheFirstResult) {
    f.directoryFetcher.answer(searchUrl("jazz"), page(QStringLiteral("j"), 3));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->windowTitle(), QStringLiteral("Find stations"));
    EXPECT_FALSE(dialog()->isModal());
    type(QStringLiteral("jazz"));
    ASSERT_TRUE(searched(3));
    EXPECT_EQ(table()->item(0, 0)->text(), QStringLiteral("j0"));
    EXPECT_EQ(table()->item(0, 3)->text(), QStringLiteral("128"));
    // Row 2 is the third entry, with 100 - 2 = 98 votes.
    EXPECT_EQ(table()->item(2, 5)->text(), QStringLiteral("98"));
    EXPECT_EQ(table()->currentRow(), 0);
    EXPECT_TRUE(dialog()->isVisible());
    EXPECT_TRUE(f.modal.boxes.empty());
    EXPECT_EQ(dialog()->statusText(), QStringLiteral("3 stations"));
}

TEST_F(FindStationsTest, ANewSearchCancelsTheOneInFlight) {
    // A held request gets no answer, which keeps the first search in flight. The second typing
    // appends to the first, hence the address for "slowjazz".
    f.directoryFetcher.hold(searchUrl("slow"));
    f.directoryFetcher.answer(searchUrl("slowjazz"), page(QStringLiteral("j"), 2));
    type(QStringLiteral("slow"));
    // The first request must have gone out before the next search, or there would be nothing to
    // cancel.
    ASSERT_TRUE(f.spinUntil([&] { return f.directoryFetcher.urls().size() == 1; }));
    // The window goes on ticking meanwhile.
    f.runTicks(3);
    type(QStringLiteral("jazz"));
    ASSERT_TRUE(searched(2));
    ASSERT_TRUE(f.spinUntil([&] { return f.directoryFetcher.cancelledAnswers() == 1; }));
    spinTimerPeriods(5, kSessionPeriod);  // room for an answer it might still hand on
    EXPECT_EQ(table()->rowCount(), 2);
    EXPECT_EQ(dialog()->statusText(), QStringLiteral("2 stations"));
}

TEST_F(FindStationsTest, ErrorsShowInsideTheDialog) {
    // No answer is registered for this name, so the search has to end in the error text.
    type(QStringLiteral("none"));
    // The table has no rows before the search either, so here the status text does the waiting.
    ASSERT_TRUE(searched(0));
    EXPECT_EQ(dialog()->statusText(), QStringLiteral("No directory server answered"));
    EXPECT_TRUE(f.modal.boxes.empty());
}

TEST_F(FindStationsTest, MoreAppendsTheNextPage) {
    // A hundred entries make a full page, so More is offered; the two that follow bring the table
    // to 102 rows.
    f.directoryFetcher.answer(searchUrl("rock"), page(QStringLiteral("a"), 100));
    f.directoryFetcher.answer(searchUrl("rock", 100), page(QStringLiteral("b"), 2));
    type(QStringLiteral("rock"));
    ASSERT_TRUE(searched(100));
    ASSERT_TRUE(buttonNamed(QStringLiteral("&More"))->isEnabled());
    // Alt+M is the mnemonic of "&More".
    QTest::keyClick(dialog(), Qt::Key_M, Qt::AltModifier);
    ASSERT_TRUE(searched(102));
    // Row 101 is the second entry of the second page, since 101 - 100 = 1.
    EXPECT_EQ(table()->item(101, 0)->text(), QStringLiteral("b1"));
    // Appending rows must not move the selection away from the first result.
    EXPECT_EQ(table()->currentRow(), 0);
    EXPECT_FALSE(buttonNamed(QStringLiteral("&More"))->isEnabled());
}

// Repeats the directory sent are left out, but the page was full: more may
// follow, and More stays offered.
TEST_F(FindStationsTest, MoreIsOfferedAfterAFullPageWithRepeats) {
    QByteArray full = page(QStringLiteral("a"), 100);
    // The last two entries play what the first two play.
    for (const char* n : {"a98", "a99"}) {
        // The third character picks the replacement: "a98" gets the address of a0 and "a99" that
        // of a1. Names and ids stay distinct because the pattern includes the start of the
        // address. Of the 100 entries 98 remain.
        full.replace(QByteArray("http://127.0.0.1:9/") + n,
                     QByteArray("http://127.0.0.1:9/a") + (n[2] == '8' ? "0" : "1"));
    }
    f.directoryFetcher.answer(searchUrl("rock"), full);
    // The next page is asked for at offset 100, the number received, not at the 98 shown. The page
    // at 200 repeats the one before it and so adds no rows.
    f.directoryFetcher.answer(searchUrl("rock", 100), page(QStringLiteral("b"), 100));
    f.directoryFetcher.answer(searchUrl("rock", 200), page(QStringLiteral("b"), 100));
    type(QStringLiteral("rock"));
    ASSERT_TRUE(searched(98));
    EXPECT_EQ(dialog()->statusText(), QStringLiteral("98 stations"));
    ASSERT_TRUE(buttonNamed(QStringLiteral("&More"))->isEnabled());
    buttonNamed(QStringLiteral("&More"))->click();
    ASSERT_TRUE(searched(198));
    // A whole page of repeats is still a full page.
    ASSERT_TRUE(buttonNamed(QStringLiteral("&More"))->isEnabled());
    buttonNamed(QStringLiteral("&More"))->click();
    // The third page leaves the count at 198, so waiting for rows would succeed too early; the
    // third request has to be seen first.
    ASSERT_TRUE(f.spinUntil([&] { return f.directoryFetcher.urls().size() == 3; }));
    ASSERT_TRUE(searched(198));
    EXPECT_TRUE(buttonNamed(QStringLiteral("&More"))->isEnabled());
}

// Adding a station that is listed already selects it instead, and says so.
TEST_F(FindStationsTest, AddOfAListedAddressSelectsThatStation) {
    QByteArray json = page(QStringLiteral("j"), 2);
    // The second result now has Alpha's address under another name, so only the address can reveal
    // the repeat.
    json.replace("http://127.0.0.1:9/j1", kTwo[0].address.toUtf8());
    f.directoryFetcher.answer(searchUrl("jazz"), json);
    type(QStringLiteral("jazz"));
    ASSERT_TRUE(searched(2));
    // Bravo is selected first, so the move to row 0 is visible.
    stationsList(*f.window).SetCurSel(1);
    table()->selectRow(1);
    // With the file gone, any save would bring it back; the check below relies on that.
    QFile::remove(kStationsFileName);
    QTest::keyClick(dialog(), Qt::Key_A, Qt::AltModifier);
    ASSERT_TRUE(f.spinUntil([&] { return stationsList(*f.window).GetCurSel() == 0; }));
    EXPECT_EQ(f.window->stations().stations(), kTwo);
    EXPECT_FALSE(QFile::exists(kStationsFileName));
    EXPECT_EQ(dialog()->statusText(),
              QStringLiteral("\"Alpha\" is in the list already and is selected there."));

    // The first result is new to the list, so the same key now adds it as the third station.
    table()->selectRow(0);
    QTest::keyClick(dialog(), Qt::Key_A, Qt::AltModifier);
    ASSERT_TRUE(f.spinUntil([&] { return f.window->stations().count() == 3; }));
    EXPECT_EQ(dialog()->statusText(), QStringLiteral("\"j0\" added to the list."));
}

TEST_F(FindStationsTest, EnterOnAResultPlaysItAndTabLeavesTheTable) {
    f.directoryFetcher.answer(searchUrl("jazz"), page(QStringLiteral("j"), 3));
    // Playing a result fetches its address as a playlist, so j1 needs a body that names a stream.
    f.downloader.bodies[QStringLiteral("http://127.0.0.1:9/j1")] =
        "[playlist]\r\nFile1=http://127.0.0.1:9/j1/stream\r\n";
    type(QStringLiteral("jazz"));
    ASSERT_TRUE(searched(3));
    table()->setFocus();
    // The search left row 0 current, so one step down reaches j1.
    QTest::keyClick(table(), Qt::Key_Down);
    ASSERT_EQ(table()->currentRow(), 1);
    QTest::keyClick(table(), Qt::Key_Return);
    ASSERT_TRUE(f.spinUntil([&] { return f.window->tuner().stationName() == u"j1"; }));
    // Playing a result must not add it to the list.
    EXPECT_EQ(f.window->stations().count(), 2);

    // From the table Tab goes on to the buttons (More is not offered after a short page).
    QStringList reached;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
        // A question mark records a stop that is not a button, so a wrong Tab order shows up in
        // the comparison instead of a null access.
        reached << (button ? button->text() : QStringLiteral("?"));
    }
    EXPECT_EQ(reached, (QStringList{QStringLiteral("&Play"), QStringLiteral("&Add"),
                                    QStringLiteral("Close")}));
}

TEST_F(FindStationsTest, AddAppendsSelectsSavesAndCountsAClick) {
    f.directoryFetcher.answer(searchUrl("jazz"), page(QStringLiteral("j"), 3));
    type(QStringLiteral("jazz"));
    ASSERT_TRUE(searched(3));
    table()->selectRow(1);
    // Removed so that the stations decoded below can only come from the save made by Add.
    QFile::remove(kStationsFileName);
    QTest::keyClick(dialog(), Qt::Key_A, Qt::AltModifier);
    ASSERT_TRUE(f.spinUntil([&] { return f.window->stations().count() == 3; }));
    EXPECT_EQ(f.window->stations().at(2),
              Station({QStringLiteral("j1"), QStringLiteral("http://127.0.0.1:9/j1")}));
    EXPECT_EQ(stationsList(*f.window).GetCurSel(), 2);
    EXPECT_EQ(decodeStations(fileBytes(kStationsFileName)), f.window->stations().stations());
    // The click is reported under the station's id, which page() sets to its name. It may follow
    // the adding, hence the wait.
    EXPECT_TRUE(f.spinUntil([&] {
        return f.directoryFetcher.urls().contains(kBase + QStringLiteral("/json/url/j1"));
    }));
}

TEST_F(FindStationsTest, PlayShowsTheResultsNameAndKeepsNothing) {
    f.directoryFetcher.answer(searchUrl("jazz"), page(QStringLiteral("j"), 1));
    f.downloader.bodies[QStringLiteral("http://127.0.0.1:9/j0")] =
        "[playlist]\r\nFile1=http://127.0.0.1:9/j0/stream\r\n";
    // Switched off before Play, so that no click request may follow.
    f.preferences.setCountClicks(false);
    type(QStringLiteral("jazz"));
    ASSERT_TRUE(searched(1));
    buttonNamed(QStringLiteral("&Play"))->click();
    ASSERT_TRUE(f.spinUntil([&] { return f.window->tuner().stationName() == u"j0"; }));
    EXPECT_EQ(f.window->stations().count(), 2);
    spinTimerPeriods(5, kSessionPeriod);  // room for a click it must not send
    // The search itself is among the requests, so the list is filtered for click addresses instead
    // of being expected empty.
    EXPECT_EQ(f.directoryFetcher.urls().filter(QStringLiteral("/json/url/")), QStringList());
}

TEST_F(FindStationsTest, EscapeClosesOnlyTheDialog) {
    QTest::keyClick(dialog(), Qt::Key_Escape);
    // Checked without waiting: the dialog must be gone as soon as the key has been handled.
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(f.window->isRunning());
}

// One way of starting and whether the dialog must open by itself. The emptyList field matters only
// when there is a stations file.
struct FirstStartCase {
    const char* name;
    bool stationsFile;
    bool emptyList;
    bool offered;
    bool minimized;
    bool opens;
};

// GoogleTest finds this through the argument's namespace and prints the case's name in a failure
// instead of its raw bytes.
void PrintTo(const FirstStartCase& c, std::ostream* os) {
    *os << c.name;
}

class FirstStartTest : public ::testing::TestWithParam<FirstStartCase> {};

TEST_P(FirstStartTest, OffersTheDirectoryOnce) {
    const FirstStartCase& c = GetParam();
    WindowFixture f;
    f.preferences.setDirectoryOffered(c.offered);
    // A missing file and a file with an empty list are separate cases, and both lead to the offer.
    if (c.stationsFile) {
        writeStationsFile(
            c.emptyList ? Stations{} : Stations{{QStringLiteral("A"), QStringLiteral("http://a")}});
    }
    SavedSettings settings;
    settings.startMinimized = c.minimized;
    saveFileAtomically(kSettingsFileName, encodeSettings(settings));
    f.init();
    spinTimerPeriods(5, kSessionPeriod);  // the offer comes after the start
    EXPECT_EQ(f.window->findStationsDialog() != nullptr, c.opens);
    // The offer counts as made only once the dialog has opened. A start that is minimized leaves
    // the flag unset, so it does not use up the offer.
    EXPECT_EQ(f.preferences.directoryOffered(), c.offered || c.opens);
    // Opening the dialog must not contact the directory; only a search does.
    EXPECT_TRUE(f.directoryFetcher.urls().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Starts, FirstStartTest,
    ::testing::Values(FirstStartCase{"NoStationsFile", false, true, false, false, true},
                      FirstStartCase{"EmptyList", true, true, false, false, true},
                      FirstStartCase{"StationsKept", true, false, false, false, false},
                      FirstStartCase{"OfferedBefore", false, true, true, false, false},
                      FirstStartCase{"StartedMinimized", false, true, false, true, false}),
    CaseName());

// Import and export through the window's file dialogs.
class StationTransferTest : public FindStationsTest {
protected:
    void choose(const QString& path) {
        // Registered before the key that opens the file dialog. The path is captured by value
        // because the answer runs after choose() has returned.
        f.modal.answerNext([path](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            files->selectFile(path);
            return files ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
    }
};

TEST_F(StationTransferTest, ImportAppendsNewStationsSavesOnceAndSays) {
    // The first entry has Alpha's address and is skipped despite its new title; the other two are
    // added, which makes "2 stations added, 1 skipped."
    saveFileAtomically(QStringLiteral("in.pls"),
                       "[playlist]\nFile1=http://127.0.0.1:9/alpha\nTitle1=Again\n"
                       "File2=http://new\nTitle2=New\nFile3=http://bare\n");
    choose(QDir::current().absoluteFilePath(QStringLiteral("in.pls")));
    QFile::remove(kStationsFileName);
    QTest::keyClick(f.window.get(), Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(f.spinUntil([&] { return !f.modal.boxes.empty(); }));
    EXPECT_EQ(f.modal.dialogTitles, QStringList({QStringLiteral("Import stations")}));
    EXPECT_EQ(f.modal.boxes.back().text, QStringLiteral("2 stations added, 1 skipped."));
    // New stations go behind the existing ones, and one without a title takes its address as its
    // name.
    const Stations expected = {kTwo[0],
                               kTwo[1],
                               {QStringLiteral("New"), QStringLiteral("http://new")},
                               {QStringLiteral("http://bare"), QStringLiteral("http://bare")}};
    EXPECT_EQ(f.window->stations().stations(), expected);
    EXPECT_EQ(decodeStations(fileBytes(kStationsFileName)), expected);
}

TEST_F(StationTransferTest, ExportWritesTheListAsTheEndingSays) {
    // The ending chooses the format, and the same path is handed to the decoder below so that it
    // reads the file accordingly.
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("out.xspf"));
    choose(path);
    QTest::keyClick(f.window.get(), Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(f.spinUntil([&] { return QFile::exists(path); }));
    EXPECT_EQ(
        decodeStationPlaylist(fileBytes(path), path),
        QList<PlaylistEntry>({{kTwo[0].name, kTwo[0].address}, {kTwo[1].name, kTwo[1].address}}));
}

}  // namespace
