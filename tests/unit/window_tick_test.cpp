/*
 * Checks what one timer tick does and in which order, and what happens to the serial display when
 * the machine suspends or the window goes away. SetUp writes the station and settings files, which
 * must be there before a test calls init. Tests then either call OnTimer by hand for an exact
 * number of ticks or spin the event loop and let the real timer run. Downloads, player reads and
 * serial bytes logged by the fixture serve as evidence.
 */
#include "display/ConfigurationManager.h"
#include "support/WindowFixture.h"

#include <gtest/gtest.h>
#include <QTest>

namespace {

const QString kOne = QStringLiteral("http://127.0.0.1:9/one.pls");
const QString kTwo = QStringLiteral("http://127.0.0.1:9/two.pls");
const QString kThree = QStringLiteral("http://127.0.0.1:9/three.pls");

class WindowTickTest : public ::testing::Test {
protected:
    // The tests rely on station Two, index 1, being selected after init. It has a neighbour on
    // both sides, so next leads to Three and previous to One.
    void SetUp() override {
        writeFile("Stations.settings", "One\r\n" + kOne.toLatin1() + "\r\nTwo\r\n" +
                                           kTwo.toLatin1() + "\r\nThree\r\n" + kThree.toLatin1() +
                                           "\r\n");
        writeFile("Settings.settings",
                  "1\r\nStopped\r\n\r\nStart Normally\r\n"
                  "Not Extended Stop\r\nTime Only\r\n");
    }

    // ASSERT macros need a function returning void, and a failure leaves only this helper, not the
    // calling test.
    static void writeFile(const char* name, const QByteArray& bytes) {
        QFile file(QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // A tick reads playState once, so this number serves as a tick counter.
    int polls() const { return f.player.reads().count(QStringLiteral("playState")); }

    WindowFixture f;
};

// One tick takes the slot's command, then polls the player, then takes the
// command file; both commands are taken before they are carried out.
TEST_F(WindowTickTest, SlotCommandThenPollThenCommandFile) {
    COrvantaDlg& dlg = f.init();
    ASSERT_EQ(dlg.m_listStations.GetCurSel(), 1);
    QList<int> pollsAtRequest;
    // Notes the poll count at the moment of each request, which shows on which side of the poll a
    // command was carried out.
    f.downloader.onDownload = [&](const QString&) { pollsAtRequest << polls(); };

    f.command = kCommandNext;
    writeFile("command", "PREV\r\n");
    const int before = polls();
    dlg.OnTimer(0);

    // From index 1 the slot's next goes to Three before the poll, with the count still at before.
    // The file's PREV then goes back to Two after it, at before + 1.
    EXPECT_EQ(f.downloader.requests, (QStringList{kThree, kTwo}));
    EXPECT_EQ(pollsAtRequest, (QList<int>{before, before + 1}));
    EXPECT_EQ(f.command.load(), kCommandNone);
    EXPECT_FALSE(QFile::exists(QStringLiteral("command")));
}

TEST_F(WindowTickTest, CommandFileWordsAreExact) {
    COrvantaDlg& dlg = f.init();
    // Lower case, a trailing space and quotes each make the word unknown. The file must be removed
    // all the same, or it would be read again at the next tick.
    for (const char* content : {"next\r\n", "NEXT \r\n", "\"NEXT\"\n"}) {
        SCOPED_TRACE(content);
        writeFile("command", content);
        dlg.OnTimer(0);
        EXPECT_FALSE(QFile::exists(QStringLiteral("command")));
        EXPECT_TRUE(f.downloader.requests.isEmpty());
    }
    // Getting Three, the neighbour of index 1, also shows that none of the rejected words moved
    // the selection. A bare line feed is accepted as line end.
    writeFile("command", "NEXT\n");
    dlg.OnTimer(0);
    EXPECT_EQ(f.downloader.requests, QStringList{kThree});
}

// A command whose message box stays open: the timer keeps polling inside the
// box, and a second command waits in the slot until the first has finished.
TEST_F(WindowTickTest, TicksGoOnInsideABoxOpenedByATick) {
    // Saved before init so that the window opens the display link when it starts.
    ConfigurationManager(f.registry).savePortNameString(QStringLiteral("/dev/ttyDISPLAY"));
    COrvantaDlg& dlg = f.init();
    int pollsInsideBox = 0;
    qsizetype clockReturnsInsideBox = 0;
    std::int32_t slotWhileBoxOpen = -1;
    // Runs while the box is open. OnTimer is not called by hand in this test, so the further polls
    // can come only from the running timer.
    f.modal.answerNext([&](QDialog*) {
        f.command = kCommandPrev;
        const int before = polls();
        const qsizetype sent = f.serialDevice.bytes.size();
        WindowFixture::spinUntil([&] { return polls() >= before + 5; });
        pollsInsideBox = polls() - before;
        clockReturnsInsideBox = f.serialDevice.bytes.mid(sent).count('\r');
        slotWhileBoxOpen = f.command.load();
        return IDOK;
    });

    f.command = kCommandPlay;  // station Two has no playlist: the "Error!" box opens
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return f.modal.boxes.size() == 1; }));
    // The second request is the waiting previous command: Play asks for Two, and from index 1
    // previous then asks for One.
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return f.downloader.requests.size() == 2; }));

    EXPECT_EQ(f.modal.boxes[0].caption, QStringLiteral("Error!"));
    EXPECT_GE(pollsInsideBox, 5);
    EXPECT_GE(clockReturnsInsideBox, 5) << "the clock line is rewritten at every tick";
    EXPECT_EQ(slotWhileBoxOpen, kCommandPrev) << "no command is taken while one runs";
    EXPECT_EQ(f.downloader.requests, (QStringList{kTwo, kOne}));
    EXPECT_EQ(dlg.m_listStations.GetCurSel(), 0);
    // A depth of 1 means no box was opened on top of another one.
    EXPECT_EQ(f.modal.maxDepth, 1);
}

TEST_F(WindowTickTest, SuspendClearsAndClosesTheDisplayResumeReopensIt) {
    ConfigurationManager(f.registry).savePortNameString(QStringLiteral("/dev/ttyDISPLAY"));
    COrvantaDlg& dlg = f.init();
    ASSERT_TRUE(f.serialDevice.isOpen);
    ASSERT_TRUE(dlg.m_serial.isOpen());
    f.serialDevice.bytes.clear();

    f.power.suspend();
    EXPECT_EQ(f.serialDevice.bytes, QByteArray(4, '\n'));
    EXPECT_FALSE(f.serialDevice.isOpen);
    EXPECT_EQ(f.power.handled, 1);

    // Changing the saved name while suspended shows that resuming reads the setting again instead
    // of reusing the old port.
    ConfigurationManager(f.registry).savePortNameString(QStringLiteral("/dev/ttyOTHER"));
    f.power.resume();
    EXPECT_TRUE(f.serialDevice.isOpen);
    EXPECT_EQ(f.serialDevice.portName, QStringLiteral("/dev/ttyOTHER"));
    // One open by init and one by resume.
    EXPECT_EQ(f.serialDevice.openCalls, 2);
    EXPECT_TRUE(f.player.calls().filter(QStringLiteral("stop")).isEmpty());
}

TEST_F(WindowTickTest, QuitSendsFourLineFeedsAndClosesTheLinkEscapeDoesNot) {
    ConfigurationManager(f.registry).savePortNameString(QStringLiteral("/dev/ttyDISPLAY"));
    {
        COrvantaDlg& dlg = f.init();
        f.serialDevice.bytes.clear();
        dlg.OnBnClickedOk();
        EXPECT_EQ(f.serialDevice.bytes, QByteArray(4, '\n'));
        EXPECT_FALSE(f.serialDevice.isOpen);
    }
    {
        COrvantaDlg& dlg = f.init();
        f.serialDevice.bytes.clear();
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_TRUE(f.serialDevice.bytes.isEmpty());
        // Destroys the window, so dlg must not be used after this line.
        f.window.reset();
        EXPECT_FALSE(f.serialDevice.isOpen) << "the window's destructor closes the link";
    }
}

TEST_F(WindowTickTest, APlayerFailureInAHandlerLeavesTheProgramRunning) {
    COrvantaDlg& dlg = f.init();
    // Makes the player's stop fail inside the command handler. dispatch must still return true,
    // close must not be called, and the next tick must poll as usual.
    f.player.fail.stop = true;
    ASSERT_TRUE(dlg.dispatch(COrvantaDlg::Notification::Command, 1003));
    EXPECT_TRUE(dlg.m_currentServer.isEmpty());
    EXPECT_TRUE(f.player.calls().filter(QStringLiteral("close")).isEmpty());
    const int before = polls();
    dlg.OnTimer(0);
    EXPECT_EQ(polls(), before + 1);
    EXPECT_TRUE(dlg.isRunning());
}

}  // namespace
