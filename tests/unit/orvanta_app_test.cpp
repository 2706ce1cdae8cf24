/*
 * Tests how the program starts: as the first copy, which runs, or as a second one, which forwards
 * a command word through shared slots and ends. The fixture opens the same slots as the
 * application object, so a test can take the role of the running copy, fill or read the command
 * queue, and then call start() with arguments of its choice. The exit status tells the outcome: 42
 * comes from the run callback, 0 means handed over or nothing to do, and 1 or 2 a refusal. Message
 * boxes land in FakeModalHost.
 */
#include "app/COrvantaApp.h"

#include "fakes/FakeModalHost.h"
#include "session/RemoteCommand.h"
#include "stations/SettingsFile.h"
#include "stations/TextFile.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

const QString kInformation = QStringLiteral(
    "Orvanta is already running.\nYou can use command line to control Orvanta.\n"
    "STOP, NEXT, PREV, PLAY commands are available.");

// An empty argument still brings its separator, so "", "PLAY" gives " PLAY" with a leading blank,
// and a trailing blank inside an argument is kept. Both matter because the tail is later compared
// with the command words exactly. Bytes are read as UTF-8.
TEST(CommandLineTail, JoinsTheArgumentsAfterTheProgramsNameWithSingleBlanks) {
    struct Case {
        std::vector<const char*> argv;
        QString tail;
    };
    const Case cases[] = {
        {{"orvanta"}, QString()},
        {{"orvanta", "PLAY"}, QStringLiteral("PLAY")},
        {{"orvanta", "PLAY "}, QStringLiteral("PLAY ")},
        {{"/usr/bin/orvanta", "PLAY", "NOW"}, QStringLiteral("PLAY NOW")},
        {{"orvanta", "", "PLAY"}, QStringLiteral(" PLAY")},
        {{"orvanta", "\xc3\xa9t\xc3\xa9"}, QStringLiteral("\u00e9t\u00e9")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(commandLineTail(static_cast<int>(c.argv.size()), c.argv.data()), c.tail);
    }
}

// A named platform decides which variable counts: xcb needs DISPLAY, and the wayland names need
// WAYLAND_DISPLAY. What follows a colon is ignored, and in a list one usable entry is enough:
// "wayland;xcb" with DISPLAY set passes through xcb, while "wayland;offscreen" fails on both. With
// no platform named, either variable will do; eglfs and vnc need neither.
TEST(DisplayAvailable, NeedsAPlatformThatShowsWindowsToTheUser) {
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        bool available;
    };
    const Case cases[] = {
        {"", "", "", false},  // ssh, cron
        {"", ":0", "", true},
        {"", "", "wayland-0", true},
        {"offscreen", ":0", "wayland-0", false},
        {"minimal", ":0", "", false},
        {"xcb", "", "wayland-0", false},
        {"xcb", ":1", "", true},
        {"xcb:nograb", ":1", "", true},
        {"wayland", ":0", "", false},
        {"wayland-egl", "", "wayland-1", true},
        {"wayland;xcb", ":0", "", true},
        {"wayland;offscreen", ":0", "", false},
        {"eglfs", "", "", true},
        {"vnc:size=800x600", "", "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(COrvantaApp::displayAvailable(c.platform, c.display, c.wayland), c.available)
            << "QT_QPA_PLATFORM=" << c.platform << " DISPLAY=" << c.display
            << " WAYLAND_DISPLAY=" << c.wayland;
    }
}

// The test plays the copy that runs, or leaves the role free, and starts the
// application object with a command line of its choice.
class OrvantaAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name makes the path, and with it the slots, differ from test to test, so a
        // command left by one cannot reach another.
        executable = QDir::currentPath().toStdString() + "/exe-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // One check covers both calls: if creat fails it returns -1, and closing that fails as
        // well. The file has to exist, since slots for a missing executable cannot be opened.
        ASSERT_EQ(::close(::creat(executable.c_str(), 0700)), 0);
        SharedSlots::Opened opened = SharedSlots::open(std::getenv("XDG_RUNTIME_DIR"), executable);
        ASSERT_TRUE(opened.slots) << opened.error;
        slots = std::move(opened.slots);
    }

    // Runs one start of the program in this process and returns its exit status.
    int start(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "orvanta");
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            // These pointers lead into the strings of arguments, so that vector must not change
            // from here until InitInstance returns.
            argv.push_back(argument.data());
        }
        // A C argument vector ends with a null pointer that is not part of argc.
        argv.push_back(nullptr);
        int argc = static_cast<int>(arguments.size());
        COrvantaApp app(modal, executable, [this] { return display; });
        return app.InitInstance(argc, argv.data(), [this](CommandQueue* command) {
            ++runs;
            commandSeen = command;
            // Read during the run, because what the pointer leads to may be gone once InitInstance
            // has returned. Afterwards the pointer is just compared with null.
            commandAtStart = command->front();
            directoryAtRun = QDir::currentPath();
            return 42;
        });
    }

    std::string executable;
    // Stands for another copy of the program. After becomeRunningCopy() it holds the role, and
    // resetting it gives the role up as if that copy had quit.
    std::unique_ptr<SharedSlots> slots;
    FakeModalHost modal;
    bool display = true;
    int runs = 0;
    CommandQueue* commandSeen = nullptr;
    // -1 means no run took place, as distinct from 0, which means a run that found no command
    // waiting.
    std::int32_t commandAtStart = -1;
    QString directoryAtRun;
};

TEST_F(OrvantaAppTest, TheFirstCopyRunsWithTheSharedCommandSlotAndIgnoresItsWord) {
    // The fixture has opened the slots without taking the role, so the start below becomes the
    // first copy. It must find the queue empty: neither the old 3 nor its own STOP may be carried
    // out.
    slots->commands().post(3);  // left by a forwarding copy of a copy that died

    EXPECT_EQ(start({"STOP"}), 42);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(commandAtStart, 0);
    ASSERT_NE(commandSeen, nullptr);
    EXPECT_TRUE(modal.boxes.empty());
    // The role went with the running copy.
    EXPECT_TRUE(slots->becomeRunningCopy());
}

TEST_F(OrvantaAppTest, ASecondCopyForwardsEachWordAndEndsAtOnce) {
    ASSERT_TRUE(slots->becomeRunningCopy());
    const std::pair<const char*, std::int32_t> words[] = {
        {"STOP", 1}, {"PLAY", 2}, {"NEXT", 3}, {"PREV", 4}};
    for (const auto& [word, code] : words) {
        SCOPED_TRACE(word);
        // Empties the queue so that the front is the word of this round and not of the one before.
        slots->commands().clear();
        EXPECT_EQ(start({word}), 0);
        EXPECT_EQ(slots->commands().front(), code);
    }
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(modal.boxes.empty());
    EXPECT_EQ(slots->hWnd().load(), ::getpid());
}

// Starts in quick succession each hand over their word; none overwrites
// another before the running copy has taken it.
TEST_F(OrvantaAppTest, StartsInARowQueueTheirCommandsInOrder) {
    ASSERT_TRUE(slots->becomeRunningCopy());
    for (const char* word : {"NEXT", "NEXT", "PREV", "NEXT", "STOP"}) {
        EXPECT_EQ(start({word}), 0) << word;
    }
    // The queue is read without taking anything, and equal neighbours such as the two NEXT must
    // both be there.
    EXPECT_EQ(slots->commands().waiting(),
              (std::vector<std::int32_t>{kCommandNext, kCommandNext, kCommandPrev, kCommandNext,
                                         kCommandStop}));
    EXPECT_TRUE(modal.boxes.empty());
}

// A start that finds the queue full waits a while for the running copy to
// take one; when it does not, the start fails and says why.
TEST_F(OrvantaAppTest, AFullQueueWaitsThenFailsWithAReason) {
    struct Case {
        const char* name;
        bool takesOne;
        int status;
    };
    for (const Case& c : {Case{"NothingTaken", false, 1}, Case{"OneTakenMeanwhile", true, 0}}) {
        SCOPED_TRACE(c.name);
        // The second round asks for a role the fixture already holds, which must succeed as well.
        ASSERT_TRUE(slots->becomeRunningCopy());
        slots->commands().clear();
        for (std::size_t i = 0; i < CommandQueue::kCapacity; ++i) {
            ASSERT_TRUE(slots->commands().post(kCommandNext));
        }
        // start() blocks this thread while it waits for room, so the command has to be taken on
        // another one. The 200 ms must stay well below kQueueWait, or the second case would time
        // out too.
        std::thread taker([&] {
            if (c.takesOne) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                slots->commands().take();
            }
        });
        ::testing::internal::CaptureStderr();
        const auto began = std::chrono::steady_clock::now();
        const int status = start({"STOP"});
        const auto waited = std::chrono::steady_clock::now() - began;
        const std::string err = ::testing::internal::GetCapturedStderr();
        // The thread uses slots and c by reference and may still be changing the queue; join it
        // before reading either result.
        taker.join();

        EXPECT_EQ(status, c.status);
        const std::vector<std::int32_t> waiting = slots->commands().waiting();
        // Full in both cases: either nothing moved, or one command left and STOP took the free
        // place at the end.
        ASSERT_EQ(waiting.size(), CommandQueue::kCapacity);
        EXPECT_EQ(waiting.back() == kCommandStop, c.takesOne);
        if (c.takesOne) {
            EXPECT_EQ(err, "");
        } else {
            // The start must use up the whole waiting time before it gives up, then write a single
            // line that names the lost command.
            EXPECT_GE(waited, COrvantaApp::kQueueWait);
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find("STOP"), std::string::npos) << err;
        }
        EXPECT_TRUE(modal.boxes.empty());
    }
}

TEST_F(OrvantaAppTest, AnyOtherTailShowsTheInformationBoxAndForwardsNothing) {
    ASSERT_TRUE(slots->becomeRunningCopy());
    // Words must match exactly, so lower case, a trailing blank, quotes or a second word all count
    // as wrong. No arguments at all is treated the same way.
    const std::vector<std::vector<std::string>> tails = {
        {}, {"play"}, {"PLAY "}, {"\"PLAY\""}, {"PLAY", "NOW"}, {""}, {"STOPP"}};
    for (const auto& tail : tails) {
        // front() on an empty vector is undefined, hence the separate label.
        SCOPED_TRACE(tail.empty() ? "(none)" : tail.front());
        modal.boxes.clear();
        EXPECT_EQ(start(tail), 1);
        EXPECT_EQ(slots->commands().front(), 0);
        ASSERT_EQ(modal.boxes.size(), 1u);
        EXPECT_EQ(modal.boxes[0].caption, QStringLiteral("Information"));
        EXPECT_EQ(modal.boxes[0].text, kInformation);
        EXPECT_EQ(modal.boxes[0].style, unsigned(MB_OK | MB_ICONINFORMATION));
    }
    EXPECT_EQ(runs, 0);
}

TEST_F(OrvantaAppTest, APendingCommandEndsAWrongWordSilentlyAndALaterWordQueuesBehindIt) {
    ASSERT_TRUE(slots->becomeRunningCopy());
    // With a command pending, the wrong word gives status 0 and no box, and adds nothing. The
    // correct word then joins behind it, giving 4, 1.
    slots->commands().post(4);
    EXPECT_EQ(start({"play"}), 0);
    EXPECT_EQ(slots->commands().waiting(), std::vector<std::int32_t>{4});
    EXPECT_EQ(start({"STOP"}), 0);
    EXPECT_EQ(slots->commands().waiting(), (std::vector<std::int32_t>{4, 1}));
    EXPECT_TRUE(modal.boxes.empty());
}

TEST_F(OrvantaAppTest, WithoutADisplayTheTextGoesToStandardError) {
    ASSERT_TRUE(slots->becomeRunningCopy());
    // The application asks through the lambda made in start(), so this has to be set before the
    // start.
    display = false;
    ::testing::internal::CaptureStderr();
    const int status = start({"PLAY", "NOW"});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, kInformation.toStdString() + "\n");
    EXPECT_TRUE(modal.boxes.empty());
}

TEST_F(OrvantaAppTest, ANewStartRunsWhileAnEarlierForwardingCopyStillShowsItsBox) {
    ASSERT_TRUE(slots->becomeRunningCopy());
    int nestedStatus = -1;
    // Runs while the first start is still showing its box. Giving up the role here lets the nested
    // start become the first copy and return 42, which works only if a copy showing its box holds
    // no role itself. The outer start still ends with 1.
    modal.answerNext([&](QDialog*) {
        slots.reset();  // the running copy quits while the box is open
        nestedStatus = start({"PLAY"});
        return int(IDOK);
    });
    EXPECT_EQ(start({"hello"}), 1);
    EXPECT_EQ(nestedStatus, 42);
    EXPECT_EQ(runs, 1);
}

TEST_F(OrvantaAppTest, UnusableSlotsEndTheProgramWithAReason) {
    const std::string missing = executable + "-missing";
    // Built by hand because start() uses the path prepared by the fixture, which exists.
    COrvantaApp app(modal, missing, [] { return true; });
    int argc = 1;
    char name[] = "orvanta";
    char* argv[] = {name, nullptr};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(app.InitInstance(argc, argv, [](auto*) { return 0; }), 2);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(missing), std::string::npos);
}

TEST_F(OrvantaAppTest, HelpAndVersionPrintAndEndWithoutTouchingTheRunningCopy) {
    ASSERT_TRUE(slots->becomeRunningCopy());
    slots->commands().post(kCommandNext);
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(start({option}), 0);
        const std::string out = ::testing::internal::GetCapturedStdout();
        // Comparing with a std::string compares the characters; two plain pointers would compare
        // addresses.
        EXPECT_NE(
            out.find(option == std::string("--help") ? "--from-menu" : "orvanta " ORVANTA_VERSION),
            std::string::npos)
            << out;
        // The pending command has neither been taken nor replaced.
        EXPECT_EQ(slots->commands().front(), kCommandNext);
    }
    EXPECT_TRUE(modal.boxes.empty());
    EXPECT_EQ(runs, 0);

    // Also as the first copy: nothing runs.
    slots.reset();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(start({"--version"}), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(runs, 0);
    // With anything beside them they are an ordinary tail.
    ASSERT_EQ(start({"--version", "PLAY"}), 42);
}

// A start from the application menu runs in the data directory, which it
// prepares; the working directory of the test is put back afterwards.
class FromMenuTest : public OrvantaAppTest {
protected:
    // The base comes first, since it creates the executable and slots. Pointing XDG_DATA_HOME at a
    // temporary directory keeps the tests out of the user's real data.
    void SetUp() override {
        OrvantaAppTest::SetUp();
        ASSERT_TRUE(dataHome.isValid());
        previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    }
    // Runs before the members are destroyed, so the process has left the temporary directory by
    // the time that is removed. A variable that was unset comes back empty, which the XDG rules
    // treat alike.
    void TearDown() override {
        QDir::setCurrent(previousDirectory);
        qputenv("XDG_DATA_HOME", previousDataHome);
    }

    QTemporaryDir dataHome;
    QByteArray previousDataHome;
    // Taken when the fixture is constructed, before a start can change the directory.
    QString previousDirectory = QDir::currentPath();
};

TEST_F(FromMenuTest, TheFirstCopyRunsInTheDataDirectoryWithDefaultFiles) {
    EXPECT_EQ(start({"--from-menu"}), 42);
    EXPECT_EQ(runs, 1);
    const QString directory = QDir(dataHome.path()).filePath(QStringLiteral("orvanta"));
    // The current directory is reported with links resolved, while the temporary path may contain
    // one, so the canonical form is compared.
    EXPECT_EQ(directoryAtRun, QFileInfo(directory).canonicalFilePath());
    // The station list starts as an empty file, the settings as the encoded form of a default
    // SavedSettings.
    EXPECT_EQ(readWholeFile(directory + QStringLiteral("/Stations.settings")), QByteArray());
    EXPECT_EQ(readWholeFile(directory + QStringLiteral("/Settings.settings")),
              encodeSettings(SavedSettings{}));
    EXPECT_TRUE(modal.boxes.empty());
}

TEST_F(FromMenuTest, WhileACopyRunsItsWindowIsAskedToComeToTheFront) {
    ASSERT_TRUE(slots->becomeRunningCopy());
    EXPECT_EQ(start({"--from-menu"}), 0);
    EXPECT_EQ(slots->commands().front(), kCommandShow);
    EXPECT_TRUE(modal.boxes.empty());

    // A command still waiting is kept.
    slots->commands().clear();
    // With STOP waiting, the menu start still succeeds but must not put its own request in front
    // of it.
    slots->commands().post(kCommandStop);
    EXPECT_EQ(start({"--from-menu"}), 0);
    EXPECT_EQ(slots->commands().front(), kCommandStop);
    EXPECT_EQ(runs, 0);
}

// A data directory that is not ours alone stops the start with a box saying
// why; nothing runs in it, and no file is made there.
TEST_F(FromMenuTest, AnUnsafeDataDirectoryIsRefusedWithABox) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    // Qt's permission flags use one hexadecimal digit per class of user, so 0x7777 grants read,
    // write and execute to all of them.
    ASSERT_TRUE(QFile::setPermissions(elsewhere.path(), QFileDevice::Permissions(0x7777)));
    const QString link = QDir(dataHome.path()).filePath(QStringLiteral("orvanta"));
    // The data directory is thus a link, and it leads to a place that others can write to.
    ASSERT_TRUE(QFile::link(elsewhere.path(), link));

    EXPECT_EQ(start({"--from-menu"}), 1);

    EXPECT_EQ(runs, 0);
    // The refusal has to come before the change of directory, and the box must name the link,
    // which is the path the user knows.
    EXPECT_EQ(QDir::currentPath(), previousDirectory);
    ASSERT_EQ(modal.boxes.size(), 1u);
    EXPECT_EQ(modal.boxes[0].caption, QStringLiteral("Error!"));
    EXPECT_TRUE(modal.boxes[0].text.contains(link)) << modal.boxes[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("Stations.settings"))));
}

TEST_F(FromMenuTest, OnlyAsTheOnlyArgument) {
    ASSERT_TRUE(slots->becomeRunningCopy());
    // Together with another word the option loses its meaning: the tail "--from-menu PLAY" matches
    // no command, so the information box appears, nothing is queued and the directory stays as it
    // was.
    EXPECT_EQ(start({"--from-menu", "PLAY"}), 1);
    EXPECT_EQ(slots->commands().front(), kCommandNone);
    ASSERT_EQ(modal.boxes.size(), 1u);
    EXPECT_EQ(modal.boxes[0].caption, QStringLiteral("Information"));
    EXPECT_EQ(QDir::currentPath(), previousDirectory);
}

}  // namespace
