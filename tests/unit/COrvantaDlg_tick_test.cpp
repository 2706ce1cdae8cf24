/*
 * Runs the main window's timer tick against a faked player, downloader, command inbox, serial
 * device and message boxes, and checks the order in which commands, polls and boxes interleave. A
 * test sets up its files and fakes, calls f.init() to build the window, posts commands into
 * f.inbox, then spins the event loop until the fakes have recorded the expected effect. The counts
 * taken from the fakes are compared as differences or after a clear, because starting the window
 * leaves traces in them too. The later tests cover suspend and resume, quitting, and a failing
 * player.
 */
#include "config/ConfigurationManager.h"
#include "support/WindowFixture.h"

#include <gtest/gtest.h>
#include <QTest>
#include <QTimer>

namespace {

const QString kOne = QStringLiteral("http://127.0.0.1:9/one.pls");
const QString kTwo = QStringLiteral("http://127.0.0.1:9/two.pls");
const QString kThree = QStringLiteral("http://127.0.0.1:9/three.pls");

class WindowTickTest : public ::testing::Test {
protected:
    // Both files must be in place before a test calls f.init(). The 1 that opens the settings is
    // the row selected at start, counted from zero, so every test here begins on station Two.
    void SetUp() override {
        writeFile("Stations.settings", "One\r\n" + kOne.toLatin1() + "\r\nTwo\r\n" +
                                           kTwo.toLatin1() + "\r\nThree\r\n" + kThree.toLatin1() +
                                           "\r\n");
        writeFile("Settings.settings",
                  "1\r\nStopped\r\n\r\nStart Normally\r\n"
                  "Not Extended Stop\r\nTime Only\r\n");
    }

    static void writeFile(const char* name, const QByteArray& bytes) {
        QFile file(QString::fromLatin1(name));
        // ASSERT_TRUE needs a function returning void and leaves just this helper when it fails,
        // so SetUp would still go on. The QFile destructor closes the file and flushes the bytes
        // on return.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Counts playState reads, one for each poll. Starting the window may poll as well, so tests
    // compare against a count taken beforehand.
    int polls() const { return f.player.reads().count(QStringLiteral("playState")); }

    WindowFixture f;
};

class TickOrderTest : public WindowTickTest, public ::testing::WithParamInterface<bool> {};

// One tick takes the slot's command, then polls the player, then takes the
// command file: when the slot's command starts a download, the poll and the
// file step wait for its end and run right after it.
TEST_P(TickOrderTest, SlotCommandThenPollThenCommandFile) {
    COrvantaDlg& dlg = f.init();
    ASSERT_EQ(stationsList(dlg).GetCurSel(), 1);
    f.worker.onAThread = GetParam();
    // Holds the poll count at the moment each download is requested, which shows where the poll
    // falls between the two commands.
    QList<int> pollsAtRequest;
    f.downloader.onDownload = [&](const QString&) { pollsAtRequest << polls(); };

    f.inbox.post(CommandChannel::SharedSlot, kCommandNext);
    f.inbox.post(CommandChannel::CommandFile, kCommandPrev);
    f.inbox.takes.clear();
    const int before = polls();
    dlg.OnTimer(0);
    // Two requests alone are not enough: the second download may still be resolving, and in the
    // worker case it ends after OnTimer has returned.
    ASSERT_TRUE(WindowFixture::spinUntil(
        [&] { return f.downloader.requests.size() == 2 && !dlg.tuner().resolving(); }));

    // From row 1, Next goes to row 2 and requests Three, then Previous goes back to row 1 and
    // requests Two. The first request sees no new poll and the second sees exactly one, hence
    // before and before + 1.
    EXPECT_EQ(f.downloader.requests, (QStringList{kThree, kTwo}));
    EXPECT_EQ(pollsAtRequest, (QList<int>{before, before + 1}));
    // Guards the two index reads below. Further ticks may add more takes while the loop spins, so
    // the size is a lower bound.
    ASSERT_GE(f.inbox.takes.size(), 2u);
    EXPECT_EQ(f.inbox.takes[0], CommandChannel::SharedSlot);
    EXPECT_EQ(f.inbox.takes[1], CommandChannel::CommandFile);
    EXPECT_EQ(f.inbox.waiting(CommandChannel::SharedSlot), 0u);
    EXPECT_EQ(f.inbox.waiting(CommandChannel::CommandFile), 0u);
}

INSTANTIATE_TEST_SUITE_P(Downloads, TickOrderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OnTheWorkerThread" : "Inline");
                         });

// A command whose message box stays open: the timer keeps polling inside the
// box, and a later command is carried out there too, once.
TEST_F(WindowTickTest, CommandsGoOnInsideABoxOpenedByACommand) {
    ConfigurationManager(f.registry).savePortNameString(QStringLiteral("/dev/ttyDISPLAY"));
    // Three alone gets a playlist body. Play on Two therefore fails and opens the box, while Next
    // to Three succeeds inside it without opening a second one.
    f.downloader.bodies.insert(kThree, "[playlist]\nFile1=http://127.0.0.1:9/three\n");
    COrvantaDlg& dlg = f.init();
    int pollsInsideBox = 0;
    qsizetype clockReturnsInsideBox = 0;
    QStringList urlsInsideBox;
    f.modal.answerNext([&](QDialog*) {
        f.inbox.post(CommandChannel::SharedSlot, kCommandNext);
        const int before = polls();
        const qsizetype sent = f.serialDevice.bytes.size();
        WindowFixture::spinUntil([&] {
            return polls() >= before + 5 && f.inbox.waiting(CommandChannel::SharedSlot) == 0;
        });
        // The results are copied out while the box is still open, since ticks go on after it
        // closes and would blur what happened inside.
        pollsInsideBox = polls() - before;
        clockReturnsInsideBox = f.serialDevice.bytes.mid(sent).count('\r');
        urlsInsideBox = f.player.calls().filter(QStringLiteral("setUrl"));
        return IDOK;
    });

    f.inbox.post(CommandChannel::SharedSlot, kCommandPlay);  // station Two has no playlist
    // The depth is also 0 before the box opens, so waiting for that alone would succeed at once.
    // The first wait proves the box came up, the second that it closed.
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return f.modal.boxes.size() == 1; }));
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return f.modal.depth == 0; }));

    EXPECT_EQ(f.modal.boxes[0].caption, QStringLiteral("Error!"));
    EXPECT_GE(pollsInsideBox, 5);
    EXPECT_GE(clockReturnsInsideBox, 5) << "the clock line is rewritten at every tick";
    EXPECT_EQ(urlsInsideBox, QStringList{QStringLiteral("setUrl http://127.0.0.1:9/three")});
    EXPECT_EQ(f.downloader.requests, (QStringList{kTwo, kThree}));
    EXPECT_EQ(stationsList(dlg).GetCurSel(), 2);
    EXPECT_EQ(f.modal.maxDepth, 1);
}

// Every station's playlist is missing, so each PLAY opens a box, and each box
// posts another PLAY: four boxes nest, the fifth command waits at its source
// until one closes, and every command is carried out exactly once.
TEST_F(WindowTickTest, CommandsNestInsideBoxesDownToFour) {
    f.init();
    // Indexed by box depth. Five queued answers can reach depth 5 at most, so six entries keep the
    // index in range even if the limit of four did not hold.
    std::vector<std::size_t> waitingAtDepth(6, 0);
    int posted = 1;
    const auto nest = [&](QDialog*) {
        const int depth = f.modal.depth;
        f.inbox.post(CommandChannel::SharedSlot, kCommandPlay);
        ++posted;
        const int before = polls();
        // Ends as soon as a deeper box has opened. At the fourth box none does, so three further
        // polls end the wait and the posted PLAY is still counted as waiting.
        WindowFixture::spinUntil([&] { return f.modal.maxDepth > depth || polls() >= before + 3; });
        waitingAtDepth[static_cast<std::size_t>(depth)] =
            f.inbox.waiting(CommandChannel::SharedSlot);
        return IDOK;
    };
    for (int i = 0; i < 5; ++i) {
        f.modal.answerNext(nest);
    }

    f.inbox.post(CommandChannel::SharedSlot, kCommandPlay);
    // Between two boxes the depth and the queue can both be 0 while a taken command is still
    // downloading. Comparing boxes with posted closes that gap: one PLAY from the test and one
    // from each of the five answers make six.
    ASSERT_TRUE(WindowFixture::spinUntil([&] {
        return f.modal.depth == 0 && f.inbox.waiting(CommandChannel::SharedSlot) == 0 &&
               static_cast<int>(f.modal.boxes.size()) == posted;
    }));

    EXPECT_EQ(f.modal.maxDepth, 4);
    EXPECT_EQ(waitingAtDepth[4], 1u) << "the fifth command stays untaken inside the fourth box";
    EXPECT_EQ(f.downloader.requests.size(), f.modal.boxes.size());
}

// A second command arrives while the first one's download runs; both
// playlists are missing, so each opens a box, the second inside the first.
// Inside the top box the timer still polls and a STOP is still carried out.
TEST_F(WindowTickTest, TicksGoOnInsideBoxesOfCommandsWhoseDownloadsOverlapped) {
    f.init();
    f.downloader.onDownload = [this](const QString&) {
        // The request is already recorded when this hook runs, so size 1 means the first download.
        // Without the check Three's download would post yet another Next.
        if (f.downloader.requests.size() == 1) {
            f.inbox.post(CommandChannel::SharedSlot, kCommandNext);
        }
    };
    int pollsInsideTopBox = 0;
    QStringList callsInsideTopBox;
    f.modal.answerNext([&](QDialog*) {
        // Keeps the first box open until the second has opened and closed again: two boxes seen,
        // depth back to 1.
        WindowFixture::spinUntil([&] { return f.modal.boxes.size() == 2 && f.modal.depth == 1; },
                                 10000);
        return IDOK;
    });
    f.modal.answerNext([&](QDialog*) {
        // Emptied so that the log read below holds just what happened inside the top box: the
        // STOP's stop and close.
        f.player.clearLog();
        const int before = polls();
        f.inbox.post(CommandChannel::SharedSlot, kCommandStop);
        WindowFixture::spinUntil([&] {
            return polls() >= before + 5 && f.player.calls().contains(QStringLiteral("stop"));
        });
        pollsInsideTopBox = polls() - before;
        callsInsideTopBox = f.player.calls();
        return IDOK;
    });

    f.inbox.post(CommandChannel::SharedSlot, kCommandPlay);  // station Two
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return f.modal.boxes.size() == 2; }));
    ASSERT_TRUE(WindowFixture::spinUntil([&] { return f.modal.depth == 0; }, 10000));

    EXPECT_EQ(f.downloader.requests, (QStringList{kTwo, kThree}));
    EXPECT_EQ(f.modal.maxDepth, 2);
    EXPECT_GE(pollsInsideTopBox, 5);
    EXPECT_EQ(callsInsideTopBox, (QStringList{QStringLiteral("stop"), QStringLiteral("close")}));
}

TEST_F(WindowTickTest, SuspendClearsAndClosesTheDisplayResumeReopensIt) {
    ConfigurationManager(f.registry).savePortNameString(QStringLiteral("/dev/ttyDISPLAY"));
    COrvantaDlg& dlg = f.init();
    ASSERT_TRUE(f.serialDevice.isOpen);
    ASSERT_TRUE(dlg.serial().isOpen());
    f.serialDevice.bytes.clear();

    f.power.suspend();
    EXPECT_EQ(f.serialDevice.bytes, QByteArray(4, '\n'));
    EXPECT_FALSE(f.serialDevice.isOpen);
    EXPECT_EQ(f.power.handled, 1);

    // The port changes while the display link is closed. Resume has to read the setting again to
    // open ttyOTHER, which makes the second open call after the one at start.
    ConfigurationManager(f.registry).savePortNameString(QStringLiteral("/dev/ttyOTHER"));
    f.power.resume();
    EXPECT_TRUE(f.serialDevice.isOpen);
    EXPECT_EQ(f.serialDevice.portName, QStringLiteral("/dev/ttyOTHER"));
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
        // Escape only hides the window: the display goes on.
        COrvantaDlg& dlg = f.init();
        f.serialDevice.bytes.clear();
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_TRUE(dlg.isHidden());
        // Ticks may write clock text after the clear, so the bytes cannot be expected empty. What
        // must be absent is the closing run of four line feeds.
        EXPECT_FALSE(f.serialDevice.bytes.endsWith(QByteArray(4, '\n')));
        EXPECT_TRUE(f.serialDevice.isOpen);
        // Destroys the window, so dlg dangles from here on and the last check goes through the
        // fixture.
        f.window.reset();
        EXPECT_FALSE(f.serialDevice.isOpen) << "the window's destructor closes the link";
    }
}

TEST_F(WindowTickTest, APlayerFailureInAHandlerLeavesTheProgramRunning) {
    COrvantaDlg& dlg = f.init();
    f.player.fail.stop = true;
    ASSERT_TRUE(dlg.dispatch(COrvantaDlg::Notification::Command, 1003));
    EXPECT_TRUE(dlg.tuner().currentServer().isEmpty());
    // A normal stop is followed by close, as the STOP in the box test shows. Here the failing stop
    // ends the handler before close, yet the server name is cleared and the next tick polls
    // exactly once.
    EXPECT_TRUE(f.player.calls().filter(QStringLiteral("close")).isEmpty());
    const int before = polls();
    dlg.OnTimer(0);
    EXPECT_EQ(polls(), before + 1);
    EXPECT_TRUE(dlg.isRunning());
}

}  // namespace
