/*
 * Checks how several starts of the program deal with each other through shared slots. The fixture
 * opens the same slots as the binary under test, so a test can act as the running copy and read
 * what a second start posts, or watch real processes take that role. The run helper starts a
 * process and waits for its end, while start leaves it running for the test to handle. TearDown
 * ends whatever is still alive, so one test's copy does not hold the role in the next.
 */
#include "app/SharedSlots.h"
#include "support/E2eSandbox.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <memory>

namespace {

const char kInformation[] =
    "Orvanta is already running.\nYou can use command line to control Orvanta.\n"
    "STOP, NEXT, PREV, PLAY commands are available.\n";

// The real program started as a second copy, or as the first, with no display
// to show a box on. The test reaches the slots of that binary in its own
// runtime directory, and may play the running copy itself.
class ForwardingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The slots are looked up by runtime directory and binary path. Both must match those of
        // the started processes, or the test would watch slots that they do not use.
        SharedSlots::Opened opened =
            SharedSlots::open(std::getenv("XDG_RUNTIME_DIR"), ORVANTA_BINARY);
        ASSERT_TRUE(opened.slots) << opened.error;
        slots = std::move(opened.slots);
    }
    void TearDown() override {
        for (const auto& process : started) {
            if (process->state() != QProcess::NotRunning) {
                // Killed rather than asked to quit, then waited for, so the process is gone before
                // the next test begins.
                process->kill();
                process->waitForFinished(30000);
            }
        }
    }

    QProcess& start(const QStringList& arguments) {
        // Each process is held by pointer, so a reference returned earlier stays valid when the
        // vector grows. Tests that start two copies depend on this.
        started.push_back(std::make_unique<QProcess>());
        QProcess& process = *started.back();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(ORVANTA_BINARY), arguments);
        EXPECT_TRUE(process.waitForStarted(30000)) << process.errorString().toStdString();
        return process;
    }

    // Filled by position in braces, so the order matters: exit status, then standard error, then
    // standard output.
    struct Ended {
        int status;
        std::string err;
        std::string out;
    };
    Ended run(const QStringList& arguments) {
        QProcess& process = start(arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), process.readAllStandardError().toStdString(),
                process.readAllStandardOutput().toStdString()};
    }

    // The leading colons reach the free function; without them the name would find this member,
    // which takes a single argument.
    bool becomesRunningCopy(QProcess& process) { return ::becomesRunningCopy(process, *slots); }

    std::unique_ptr<SharedSlots> slots;
    std::vector<std::unique_ptr<QProcess>> started;
};

TEST_F(ForwardingTest, ASecondCopyForwardsEachWordAndExitsWithZero) {
    // The test itself takes the role of the running copy, so the words below have somewhere to go
    // and nothing removes them from the queue.
    ASSERT_TRUE(slots->becomeRunningCopy());
    const std::pair<const char*, std::int32_t> words[] = {
        {"STOP", 1}, {"PLAY", 2}, {"NEXT", 3}, {"PREV", 4}};
    for (const auto& [word, code] : words) {
        SCOPED_TRACE(word);
        // Without this, the code left by the previous word would still be at the front and could
        // hide a word that was not forwarded.
        slots->commands().clear();
        const Ended ended = run({QString::fromLatin1(word)});
        EXPECT_EQ(ended.status, 0);
        EXPECT_EQ(ended.err, "");
        EXPECT_EQ(slots->commands().front(), code);
    }
}

TEST_F(ForwardingTest, AnyOtherTailWithoutADisplayPrintsTheInformationAndFails) {
    ASSERT_TRUE(slots->becomeRunningCopy());
    // The match is exact: lower case, a trailing space or a second word each make the tail wrong,
    // as does no word at all.
    const QStringList tails[] = {{},
                                 {QStringLiteral("play")},
                                 {QStringLiteral("PLAY ")},
                                 {QStringLiteral("PLAY"), QStringLiteral("NOW")}};
    for (const QStringList& tail : tails) {
        SCOPED_TRACE(tail.join(QLatin1Char('|')).toStdString());
        const Ended ended = run(tail);
        EXPECT_NE(ended.status, 0);
        EXPECT_EQ(ended.err, kInformation);
        // A front of 0 means that nothing is waiting, so the wrong tail was not forwarded.
        EXPECT_EQ(slots->commands().front(), 0);
    }
}

TEST_F(ForwardingTest, APendingCommandEndsAWrongWordSilently) {
    ASSERT_TRUE(slots->becomeRunningCopy());
    // With a command already waiting, the same kind of wrong word that fails in the test above
    // ends with status 0 and no message. The waiting 3 must stay as it was.
    slots->commands().post(3);
    const Ended ended = run({QStringLiteral("Play")});
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ended.err, "");
    EXPECT_EQ(slots->commands().front(), 3);
}

TEST_F(ForwardingTest, HelpAndVersionPrintAndExitWithoutTouchingAnyCopy) {
    // A start that became the running copy would change this value, so it is compared again after
    // the help text.
    const std::int32_t marker = slots->hWnd().load();
    const Ended help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("PLAY"), std::string::npos) << help.out;
    EXPECT_EQ(slots->hWnd().load(), marker) << "--help must not become the running copy";

    // The version is asked for while a running copy exists, so the empty queue below shows that
    // the option was not forwarded.
    ASSERT_TRUE(slots->becomeRunningCopy());
    slots->commands().clear();
    const Ended version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "orvanta " ORVANTA_VERSION "\n");
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(slots->commands().front(), 0);
}

TEST_F(ForwardingTest, AMenuStartRunsInTheDataDirectoryAndALaterOneCallsItsWindow) {
    QTemporaryDir dataHome;
    ASSERT_TRUE(dataHome.isValid());
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    // Set in the test's own environment, because start copies that into the process. It has to
    // stay in place until both copies have started.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    QProcess& first = start({QStringLiteral("--from-menu")});
    // The steps sit in a lambda that returns a failed result instead of asserting. An assertion
    // here would leave the test before the variable is restored, and later tests would inherit the
    // temporary directory.
    const Ended second = [&] {
        if (!becomesRunningCopy(first)) {
            return Ended{-1, first.readAllStandardError().toStdString(), {}};
        }
        return run({QStringLiteral("--from-menu")});
    }();
    qputenv("XDG_DATA_HOME", previous);

    const QString directory = dataHome.filePath(QStringLiteral("orvanta"));
    // The link under /proc names the directory the live process works in. Resolving both sides
    // keeps a symbolic link in the temporary path from making equal directories look different.
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/cwd").arg(first.processId())).canonicalFilePath(),
              QFileInfo(directory).canonicalFilePath());
    EXPECT_TRUE(QFileInfo::exists(directory + QStringLiteral("/Stations.settings")));
    EXPECT_TRUE(QFileInfo::exists(directory + QStringLiteral("/Settings.settings")));
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.err, "");
    // The running copy takes the request to show its window.
    EXPECT_TRUE(E2eSandbox::waitFor([&] { return slots->commands().front() == 0; }, kE2eStartMs));
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(ForwardingTest, TheNextStartRunsAfterTheRunningCopyWasKilled) {
    QProcess& first = start({});
    ASSERT_TRUE(becomesRunningCopy(first)) << first.readAllStandardError().toStdString();
    EXPECT_EQ(run({QStringLiteral("STOP")}).status, 0);

    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    // The killed copy has to be gone before the next start, which would otherwise find it still
    // holding the role.
    ASSERT_TRUE(first.waitForFinished(30000));
    slots->commands().post(2);  // forwarded to the killed copy, never taken

    // With no running copy left, a start with a command word becomes the running copy itself
    // instead of forwarding the word.
    QProcess& next = start({QStringLiteral("NEXT")});
    ASSERT_TRUE(becomesRunningCopy(next)) << next.readAllStandardError().toStdString();
    // The 2 left behind must have been dropped, or the new copy would carry out a command meant
    // for the dead one.
    EXPECT_EQ(slots->commands().front(), 0);
}

TEST_F(ForwardingTest, OfTwoCopiesStartedTogetherOneRunsAndTheOtherSaysSo) {
    QProcess& a = start({});
    QProcess& b = start({});
    ASSERT_TRUE(E2eSandbox::waitFor(
        [&] { return a.state() == QProcess::NotRunning || b.state() == QProcess::NotRunning; },
        kE2eStartMs))
        << "neither copy ended";
    // Either copy may win the race, so the roles are settled afterwards: the one found ended is
    // checked for the message, the other for running.
    QProcess* ended = a.state() == QProcess::NotRunning ? &a : &b;
    QProcess& running = ended == &a ? b : a;
    EXPECT_NE(ended->exitCode(), 0);
    EXPECT_EQ(ended->readAllStandardError().toStdString(), kInformation);
    EXPECT_TRUE(becomesRunningCopy(running));
}

}  // namespace
