/*
 * Runs the history window against the fakes of a WindowFixture. A test sets what the fake player
 * reports and lets one tick pass, then compares the lines of History.txt with the rows of the
 * dialog, which must agree whether the title came before or after the window was opened. SetUp has
 * a station playing before the test body starts, so the titles have a station to be filed under.
 * The times expected in the tests depend on the fake clock, which moves on a minute per played
 * title.
 */
#include "support/QtPrinters.h"
#include "support/WindowFixture.h"
#include "ui/CHistoryDlg.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// An index past the end gives a null item, so the loop never starts and the empty list fails the
// comparison instead of crashing.
QStringList row(const QTreeWidget* list, int index) {
    QStringList texts;
    const QTreeWidgetItem* item = list->topLevelItem(index);
    for (int column = 0; item != nullptr && column < list->columnCount(); ++column) {
        texts.append(item->text(column));
    }
    return texts;
}

class HistoryWindowTest : public ::testing::Test {
protected:
    // The zone is fixed before the window is built, so that a time shown as local and the UTC time
    // in the file read the same, such as 09:07:00 in both.
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        fixture.downloader.bodies[QStringLiteral("http://s.example/list.pls")] =
            "[playlist]\r\nNumberOfEntries=1\r\nFile1=http://s.example/stream\r\n";
        fixture.init();
        fixture.window->session().playAddress(QStringLiteral("http://s.example/list.pls"));
    }

    // The clock moves on after the tick, so a title is logged with the time before the step: the
    // first at 09:05, the second at 09:06, and a failure after them at 09:07.
    void plays(const char* artist, const char* title) {
        fixture.player.state = wmppsPlaying;
        fixture.player.online = true;
        fixture.player.artist = QString::fromUtf8(artist);
        fixture.player.title = QString::fromUtf8(title);
        fixture.runTicks(1);
        fixture.clock.time += 60;
    }

    WindowFixture fixture;
};

TEST_F(HistoryWindowTest, TitlesAndFailuresReachTheFileAndTheOpenWindow) {
    plays("Artist", "One");
    fixture.window->showHistory();
    CHistoryDlg* dialog = fixture.window->historyWindow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->list()->topLevelItemCount(), 1);

    plays("Artist", "Two");
    // A failure is logged with an empty artist and the player's error in the title column.
    fixture.player.state = wmppsReady;
    fixture.player.online = false;
    fixture.player.error = QStringLiteral("Connection refused");
    fixture.runTicks(1);

    EXPECT_EQ(readFile(QStringLiteral("History.txt")),
              "2009-03-07T09:05:00Z\tUser's station\tArtist\tOne\n"
              "2009-03-07T09:06:00Z\tUser's station\tArtist\tTwo\n"
              "2009-03-07T09:07:00Z\tUser's station\t\tFailed: Connection refused\n");
    // Newest first, updated while open.
    ASSERT_EQ(dialog->list()->topLevelItemCount(), 3);
    EXPECT_EQ(row(dialog->list(), 0),
              QStringList({QStringLiteral("2009-03-07 09:07:00"), QStringLiteral("User's station"),
                           QString(), QStringLiteral("Failed: Connection refused")}));
    EXPECT_EQ(row(dialog->list(), 2).at(3), QStringLiteral("One"));
}

TEST_F(HistoryWindowTest, AFailedPlaylistDownloadIsALine) {
    // The fake downloader has no body for this address and so answers 404. The check uses endsWith
    // to leave the time at the start of the line out of it.
    fixture.window->session().playAddress(QStringLiteral("http://s.example/missing.pls"));
    const QByteArray text = readFile(QStringLiteral("History.txt"));
    EXPECT_TRUE(text.endsWith("\tUser's station\t\tFailed: HTTP status 404 Not Found\n"))
        << text.toStdString();
}

TEST_F(HistoryWindowTest, APlaylistWithNothingToPlayIsALineUnderTheRequestedName) {
    fixture.downloader.bodies[QStringLiteral("http://s.example/empty.pls")] = "[playlist]\n";
    fixture.window->session().playAddress(QStringLiteral("http://s.example/empty.pls"),
                                          QStringLiteral("Empty FM"));
    const QByteArray text = readFile(QStringLiteral("History.txt"));
    EXPECT_TRUE(
        text.endsWith("\tEmpty FM\t\tFailed: The playlist names no server that can be played.\n"))
        << text.toStdString();
}

TEST_F(HistoryWindowTest, CtrlCCopiesTheSelectedRowsNewestFirst) {
    plays("Artist", "One");
    // With no artist the copied line must be the title alone, without a leading dash.
    plays("", "Band - Two");
    plays("Other", "Three");
    fixture.window->showHistory();
    QTreeWidget* list = fixture.window->historyWindow()->list();
    // Rows 0 and 1 are "Three" and "Two", as the newest stands on top; "One" stays unselected and
    // must be missing from the clipboard.
    list->topLevelItem(0)->setSelected(true);
    list->topLevelItem(1)->setSelected(true);
    list->setFocus();
    QGuiApplication::clipboard()->clear();

    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);

    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Other - Three\nBand - Two\n"));
}

TEST_F(HistoryWindowTest, ClearAsksFirst) {
    plays("Artist", "One");
    fixture.window->showHistory();
    CHistoryDlg* dialog = fixture.window->historyWindow();

    fixture.modal.answerNext(IDNO);
    dialog->clearHistory();
    EXPECT_EQ(dialog->list()->topLevelItemCount(), 1);
    ASSERT_FALSE(fixture.modal.boxes.empty());
    EXPECT_EQ(fixture.modal.boxes.back().style, MB_YESNO | MB_ICONQUESTION);

    fixture.modal.answerNext(IDYES);
    dialog->clearHistory();
    EXPECT_EQ(dialog->list()->topLevelItemCount(), 0);
    // An empty result means the file is still there but emptied, as readFile gives "<missing>" for
    // one it can't open.
    EXPECT_EQ(readFile(QStringLiteral("History.txt")), QByteArray());
}

TEST_F(HistoryWindowTest, CtrlHOpensTheWindow) {
    // The shortcut is sent to the window itself, which has to be active for Qt to match it.
    fixture.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fixture.window.get()));
    QTest::keyClick(fixture.window.get(), Qt::Key_H, Qt::ControlModifier);
    ASSERT_TRUE(
        WindowFixture::spinUntil([&] { return fixture.window->historyWindow() != nullptr; }));
    EXPECT_TRUE(fixture.window->historyWindow()->isVisible());
}

}  // namespace
