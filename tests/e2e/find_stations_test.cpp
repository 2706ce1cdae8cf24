/*
 * Tests the station search in two forms: as a terminal command and as a dialog on a private
 * desktop. A loopback HTTP server plays the directory, and the ORVANTA_DIRECTORY variable, set
 * before the program starts, points the program at it. The command tests compare the exact output
 * and exit status. The dialog test carries one station from the search answer into the saved list,
 * then destroys the directory and starts a second copy from the files left behind.
 */
#include "support/DesktopSession.h"
#include "support/E2eHarness.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>

#include <memory>

namespace dp = displayProtocol;

namespace {

LoopbackHttpServer::Response json(const QByteArray& body) {
    LoopbackHttpServer::Response response;
    response.body = body;
    response.headers = {"Content-Type: application/json"};
    return response;
}

// orvanta --find: a terminal's search, with no display and no running copy.
class FindCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sandbox.error(), QString());
        // A GUI application would fail on this platform with no display.
        sandbox.setVariable(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        sandbox.setVariable(QStringLiteral("DISPLAY"), QString());
    }

    E2eSandbox sandbox;
};

TEST_F(FindCommandTest, PrintsOneTabSeparatedLineAStation) {
    LoopbackHttpServer directory;
    // The raw string keeps the backslashes, so the program itself has to decode the accented
    // letter and the tab from JSON.
    directory.route("/json/stations/search",
                    json(R"([{"stationuuid":"a","name":"Caf\u00e9\tJazz","countrycode":"FR",
                    "codec":"MP3","bitrate":128,"url_resolved":"http://127.0.0.1:9/jazz"},
                    {"stationuuid":"b","name":"Bare","url":"http://127.0.0.1:9/bare"}])"));
    sandbox.setVariable(QStringLiteral("ORVANTA_DIRECTORY"), directory.url(""));

    const E2eSandbox::Ended ended = sandbox.run(
        {QStringLiteral("--find"), QStringLiteral("caf\u00e9"), QStringLiteral("jazz")});

    ASSERT_TRUE(ended.finished);
    EXPECT_EQ(ended.status, 0) << ended.output.toStdString();
    // The tab inside the name comes out as a space, since a tab separates the fields. The second
    // station has no url_resolved, so its url is printed; its missing country and codec become
    // empty fields and its missing bitrate 0.
    EXPECT_EQ(ended.output, QStringLiteral("Caf\u00e9 Jazz\tFR\tMP3\t128\thttp://127.0.0.1:9/jazz\n"
                                           "Bare\t\t\t0\thttp://127.0.0.1:9/bare\n"));
    ASSERT_EQ(directory.requestedPaths().size(), 1);
    // The two arguments are joined by a space into one name, sent as %20, and the accented letter
    // goes out as its two UTF-8 bytes.
    EXPECT_TRUE(directory.requestedPaths().at(0).startsWith(
        "/json/stations/search?name=caf%C3%A9%20jazz&hidebroken=true"));
    // The newline in front ties the match to the start of a header line.
    EXPECT_TRUE(directory.requestHeads().at(0).contains("\nUser-Agent: Orvanta/"));
}

TEST_F(FindCommandTest, NoServerIsOneLineOnErrorAndStatusOne) {
    SilentListener silent;
    RefusingPort refusing;
    // The variable takes a comma-separated list. With two servers that give no answer, the program
    // must still end with a single message.
    sandbox.setVariable(QStringLiteral("ORVANTA_DIRECTORY"),
                        QStringLiteral("http://127.0.0.1:%1,http://127.0.0.1:%2")
                            .arg(refusing.port())
                            .arg(silent.port()));
    QElapsedTimer clock;
    clock.start();

    const E2eSandbox::Ended ended = sandbox.run({QStringLiteral("--find"), QStringLiteral("x")});

    ASSERT_TRUE(ended.finished);
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.output, QStringLiteral("orvanta: No directory server answered\n"));
    // Bounds the whole search at 20 seconds, including the time spent on the server that stays
    // silent.
    EXPECT_LT(clock.elapsed(), 20000);
}

// The real program on a private X display: a station found in the stand-in
// directory is added, and plays after a restart with the directory gone.
class FindStationsE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(desktop.error(), QString());
        ASSERT_EQ(station.error(), QString());
        ASSERT_EQ(sandbox.error(), QString());
    }

    // Declared before the sandbox, which holds its address: members are built in this order and
    // destroyed in reverse, so the desktop outlives its user.
    DesktopSession desktop;
    LocalStation& station = LocalStation::shared();
    E2eSandbox sandbox{&desktop};
};

TEST_F(FindStationsE2eTest, FoundStationIsAddedKeptAndPlaysWithoutTheDirectory) {
    // Held by pointer so that the test can destroy the server halfway through.
    auto directory = std::make_unique<LoopbackHttpServer>();
    const QByteArray address = station.value(QStringLiteral("PLS_MP3")).toUtf8();
    directory->route("/json/stations/search",
                     json(R"([{"stationuuid":"e2e-1","name":"Loopback Found","url_resolved":")" +
                          address + R"(","codec":"MP3","bitrate":128,"votes":3}])"));
    // The test later expects a request to this path, built from the station's uuid, once the
    // station has been added.
    directory->route("/json/url/e2e-1", json("{}"));
    sandbox.setVariable(QStringLiteral("ORVANTA_DIRECTORY"), directory->url(""));
    // An empty list on a first start: the dialog opens by itself.
    QProcess* first = sandbox.startRunningCopy({}, E2eSandbox::settingsBytes(0, false, false));
    ASSERT_NE(first, nullptr);
    const QString find = sandbox.findWindow(QStringLiteral("Find stations"));
    ASSERT_FALSE(find.isEmpty()) << sandbox.output(*first).toStdString();
    sandbox.typeText(find, QStringLiteral("Loopback"));
    sandbox.pressKey(find, QStringLiteral("Return"));
    ASSERT_TRUE(
        E2eSandbox::waitFor([&] { return !directory->requestedPaths().isEmpty(); }, kE2eStartMs));
    // The first row is selected once the answer is shown; a press that came
    // before it did nothing, so Alt+A is tried again after a while.
    const auto added = [&] {
        return sandbox.readFile(QStringLiteral("Stations.settings")).contains("Loopback Found");
    };
    // Twelve tries of five seconds give the answer about a minute. The file is checked before
    // another press, so the loop stops pressing once the station is in the list.
    for (int attempt = 0; attempt < 12 && !added(); ++attempt) {
        sandbox.pressKey(find, QStringLiteral("alt+a"));
        E2eSandbox::waitFor(added, 5000);
    }
    ASSERT_TRUE(added());
    EXPECT_TRUE(E2eSandbox::waitFor(
        [&] { return directory->requestedPaths().contains("/json/url/e2e-1"); }, kE2eStartMs));
    const QString window = sandbox.findMainWindow();
    ASSERT_FALSE(window.isEmpty());
    sandbox.pressKey(window, QStringLiteral("ctrl+q"));
    ASSERT_TRUE(first->waitForFinished(kE2eStartMs)) << "Ctrl+Q did not quit";
    // Compares the whole file after the exit, so a station added twice would fail as well.
    EXPECT_EQ(sandbox.readFile(QStringLiteral("Stations.settings")),
              E2eSandbox::stationsBytes(
                  {{QStringLiteral("Loopback Found"), QString::fromUtf8(address)}}));

    directory.reset();
    // Written once the first copy has ended, so that its save on quitting cannot replace these
    // settings. No key or command follows, so playing has to come from them.
    ASSERT_TRUE(sandbox.writeFile(QStringLiteral("Settings.settings"),
                                  E2eSandbox::settingsBytes(0, true, false)));
    // Both copies write to the same captured display, so the mark keeps output of the first from
    // counting for the second.
    const qsizetype mark = sandbox.display().size();
    QProcess* second = sandbox.startRunningCopy();
    ASSERT_NE(second, nullptr);
    const QStringList tracks = station.titles(QStringLiteral("MP3_TITLES"));
    EXPECT_TRUE(sandbox.waitForDisplay(
        mark, [&](const QByteArray& bytes) { return dp::trackShown(bytes, tracks).has_value(); },
        kE2ePlayMs))
        << dp::readable(sandbox.display().bytesFrom(mark));
}

}  // namespace
