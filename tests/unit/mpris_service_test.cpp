#include "app/MprisAdaptors.h"
#include "app/MprisService.h"
#include "fakes/FakeMediaControl.h"
#include "support/CaseName.h"
#include "support/DesktopSession.h"
#include "support/PrivateBus.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusConnectionInterface>

#include <limits>
#include <memory>

namespace {

// Handed to the service and expected back unchanged as the DesktopEntry property.
const QString kDesktopEntry = QStringLiteral("org.orvanta.Orvanta");
// playerctl names a player by what follows "org.mpris.MediaPlayer2." in its bus name. Naming it
// keeps the commands aimed at the service under test.
const QString kPlayerArg = QStringLiteral("--player=orvanta");

MediaState playing(const QString& station, const QString& artist, const QString& title,
                   const QString& url) {
    MediaState state;
    state.wantedPlaying = true;
    state.stationName = station;
    state.artist = artist;
    state.title = title;
    state.url = url;
    state.volume = 0.5;
    // A station in the middle of the list: Next and Previous both play.
    state.canGoNext = true;
    state.canGoPrevious = true;
    return state;
}

class MprisServiceTest : public ::testing::Test {
protected:
    // A fatal assertion here makes GoogleTest skip the test body, so no test uses a null service
    // or a bus that did not start.
    void SetUp() override {
        ASSERT_TRUE(m_bus.error().isEmpty()) << m_bus.error().toStdString();
        m_service = std::make_unique<MprisService>(m_control.control(), m_bus.bus(), kDesktopEntry);
        ASSERT_TRUE(m_service->isRegistered());
    }

    PrivateBus::Result playerctl(const QStringList& arguments) {
        return m_bus.run(QStringLiteral("playerctl"), QStringList{kPlayerArg} + arguments);
    }

    // The arguments must come last: gdbus takes what follows the method name as the values of the
    // call, written in GVariant text.
    PrivateBus::Result gdbusCall(const QString& method, const QStringList& arguments = {}) {
        return m_bus.run(QStringLiteral("gdbus"),
                         QStringList{QStringLiteral("call"), QStringLiteral("--session"),
                                     QStringLiteral("--dest"), MprisService::kServiceName,
                                     QStringLiteral("--object-path"), MprisService::kObjectPath,
                                     QStringLiteral("--method"), method} +
                             arguments);
    }

    // The reply is printed as a tuple holding one variant, so a volume of 0.75 reads "(<0.75>,)".
    // Expected values in the tests are written in that form.
    PrivateBus::Result getProperty(const QString& interface, const QString& name) {
        return gdbusCall(QStringLiteral("org.freedesktop.DBus.Properties.Get"), {interface, name});
    }

    // Returns true once at least this many calls are recorded. More would pass too, so the caller
    // compares the full list afterwards.
    bool waitForCalls(qsizetype count) {
        return DesktopSession::waitFor([&] { return m_control.calls.size() >= count; });
    }

    // Members are destroyed in reverse order, so the service goes first, while the bus connection
    // and the control it was built with still exist. Keep it declared last.
    PrivateBus m_bus;
    FakeMediaControl m_control;
    std::unique_ptr<MprisService> m_service;
};

TEST_F(MprisServiceTest, TheNameAppearsWithTheInterfacesAndTypesOfTheStandard) {
    const PrivateBus::Result list = m_bus.run(QStringLiteral("playerctl"), {QStringLiteral("-l")});
    EXPECT_EQ(list.out.trimmed(), QStringLiteral("orvanta")) << list.err.toStdString();

    const PrivateBus::Result introspection = m_bus.run(
        QStringLiteral("gdbus"),
        {QStringLiteral("introspect"), QStringLiteral("--session"), QStringLiteral("--dest"),
         MprisService::kServiceName, QStringLiteral("--object-path"), MprisService::kObjectPath});
    ASSERT_EQ(introspection.exitCode, 0) << introspection.err.toStdString();
    // gdbus pads its listing into columns. Reducing each run of white space to one blank lets the
    // members below be written with single blanks.
    const QString text = introspection.out.simplified();
    // Each entry pins access and D-Bus type along with the name: b is a boolean, s a string, as a
    // list of strings, x a 64-bit integer, d a double, o an object path and a{sv} a map from names
    // to variants.
    for (const char* member : {
             "interface org.mpris.MediaPlayer2 {",
             "Raise();",
             "Quit();",
             "readonly b CanQuit",
             "readonly b CanRaise",
             "readonly b HasTrackList",
             "readonly s Identity",
             "readonly s DesktopEntry",
             "readonly as SupportedUriSchemes",
             "readonly as SupportedMimeTypes",
             "interface org.mpris.MediaPlayer2.Player {",
             "Next();",
             "Previous();",
             "Pause();",
             "PlayPause();",
             "Stop();",
             "Play();",
             "Seek(in x Offset);",
             "SetPosition(in o TrackId, in x Position);",
             "OpenUri(in s Uri);",
             "Seeked(x Position);",
             "readonly s PlaybackStatus",
             "readwrite d Rate",
             "readonly a{sv} Metadata",
             "readwrite d Volume",
             "readonly x Position",
             "readonly d MinimumRate",
             "readonly d MaximumRate",
             "readonly b CanGoNext",
             "readonly b CanGoPrevious",
             "readonly b CanPlay",
             "readonly b CanPause",
             "readonly b CanSeek",
             "readonly b CanControl",
         }) {
        // This is a substring match, so further members in the listing do not matter.
        EXPECT_TRUE(text.contains(QString::fromLatin1(member))) << member;
    }
}

TEST_F(MprisServiceTest, FixedPropertiesHaveTheirValues) {
    struct Case {
        const char* interface;
        const char* name;
        const char* value;
    } const cases[] = {
        {"org.mpris.MediaPlayer2", "Identity", "(<'Orvanta'>,)"},
        {"org.mpris.MediaPlayer2", "DesktopEntry", "(<'org.orvanta.Orvanta'>,)"},
        {"org.mpris.MediaPlayer2", "CanQuit", "(<true>,)"},
        {"org.mpris.MediaPlayer2", "CanRaise", "(<true>,)"},
        {"org.mpris.MediaPlayer2", "HasTrackList", "(<false>,)"},
        {"org.mpris.MediaPlayer2", "SupportedUriSchemes", "(<['http', 'https']>,)"},
        {"org.mpris.MediaPlayer2.Player", "PlaybackStatus", "(<'Stopped'>,)"},
        {"org.mpris.MediaPlayer2.Player", "Position", "(<int64 0>,)"},
        {"org.mpris.MediaPlayer2.Player", "Rate", "(<1.0>,)"},
        {"org.mpris.MediaPlayer2.Player", "MinimumRate", "(<1.0>,)"},
        {"org.mpris.MediaPlayer2.Player", "MaximumRate", "(<1.0>,)"},
        {"org.mpris.MediaPlayer2.Player", "CanSeek", "(<false>,)"},
        {"org.mpris.MediaPlayer2.Player", "CanControl", "(<true>,)"},
        {"org.mpris.MediaPlayer2.Player", "CanGoNext", "(<false>,)"},
        {"org.mpris.MediaPlayer2.Player", "CanGoPrevious", "(<false>,)"},
        {"org.mpris.MediaPlayer2.Player", "CanPause", "(<true>,)"},
        {"org.mpris.MediaPlayer2.Player", "Metadata",
         "(<{'mpris:trackid': <objectpath '/org/mpris/MediaPlayer2/TrackList/NoTrack'>}>,)"},
    };
    for (const Case& c : cases) {
        const PrivateBus::Result got =
            getProperty(QString::fromLatin1(c.interface), QString::fromLatin1(c.name));
        EXPECT_EQ(got.out.trimmed(), QString::fromLatin1(c.value))
            << c.name << ": " << got.err.toStdString();
    }
    const PrivateBus::Result mime =
        getProperty(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("SupportedMimeTypes"));
    EXPECT_TRUE(mime.out.contains(QLatin1String("'audio/x-scpls'"))) << mime.out.toStdString();
    EXPECT_TRUE(mime.out.contains(QLatin1String("'audio/mpeg'"))) << mime.out.toStdString();
}

// The address goes to every client of the bus: no user name, password or query.
TEST_F(MprisServiceTest, TheAddressKeepsItsSecrets) {
    m_control.change(playing(QStringLiteral("Radio One"), {}, QStringLiteral("Song"),
                             QStringLiteral("http://ann:pa55@127.0.0.1:8000/one?token=s3cret")));
    const PrivateBus::Result got =
        getProperty(QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Metadata"));
    EXPECT_TRUE(got.out.contains(QLatin1String("'xesam:url': <'http://127.0.0.1:8000/one'>")))
        << got.out.toStdString() << got.err.toStdString();
    for (const char* secret : {"ann", "pa55", "token", "s3cret"}) {
        EXPECT_FALSE(got.out.contains(QLatin1String(secret))) << secret;
    }
}

TEST_F(MprisServiceTest, MetadataFollowsTheMusicThroughChangeSignals) {
    QProcess& follower = m_bus.start(
        QStringLiteral("playerctl"),
        {kPlayerArg, QStringLiteral("--follow"), QStringLiteral("metadata"),
         QStringLiteral("--format"),
         QStringLiteral("[{{status}}|{{xesam:album}}|{{artist}}|{{title}}|{{xesam:url}}|{{mpris:"
                        "trackid}}]")});
    QProcess& monitor = m_bus.start(QStringLiteral("gdbus"),
                                    {QStringLiteral("monitor"), QStringLiteral("--session"),
                                     QStringLiteral("--dest"), MprisService::kServiceName});
    // Both print once they listen: the follower the current metadata, the
    // monitor the owner of the name.
    ASSERT_TRUE(DesktopSession::waitFor(
        [&] { return DesktopSession::output(follower).contains(QLatin1Char('\n')); }));
    ASSERT_TRUE(DesktopSession::waitFor(
        [&] { return DesktopSession::output(monitor).contains(QLatin1String("is owned by")); }));

    m_control.change(playing(QStringLiteral("Radio One"), QStringLiteral("The Band"),
                             QStringLiteral("First Song"),
                             QStringLiteral("http://127.0.0.1:8000/one")));
    const QString first = QStringLiteral(
        "[Playing|Radio One|The Band|First Song|http://127.0.0.1:8000/one|'/org/orvanta/Orvanta/"
        "Track/1']");
    EXPECT_TRUE(DesktopSession::waitFor([&] {
        return DesktopSession::output(follower).contains(first);
    })) << DesktopSession::output(follower).toStdString();

    // A new title on the same station keeps the track id; a new station changes it.
    m_control.change(playing(QStringLiteral("Radio One"), QStringLiteral("Other Band"),
                             QStringLiteral("Second Song"),
                             QStringLiteral("http://127.0.0.1:8000/one")));
    EXPECT_TRUE(DesktopSession::waitFor([&] {
        return DesktopSession::output(follower).contains(QStringLiteral(
            "[Playing|Radio One|Other Band|Second Song|http://127.0.0.1:8000/one|'/org/orvanta/"
            "Orvanta/Track/1']"));
    })) << DesktopSession::output(follower).toStdString();
    m_control.change(playing(QStringLiteral("Radio Two"), QStringLiteral("Them"),
                             QStringLiteral("Third"), QStringLiteral("http://127.0.0.1:8000/two")));
    EXPECT_TRUE(DesktopSession::waitFor([&] {
        return DesktopSession::output(follower).contains(QStringLiteral(
            "[Playing|Radio Two|Them|Third|http://127.0.0.1:8000/two|'/org/orvanta/Orvanta/"
            "Track/2']"));
    })) << DesktopSession::output(follower).toStdString();

    // The signals carry the types the standard asks for.
    EXPECT_TRUE(DesktopSession::waitFor([&] {
        const QString signals = DesktopSession::output(monitor);
        return signals.contains(QLatin1String("'xesam:artist': <['Them']>")) &&
               signals.contains(
                   QLatin1String("'mpris:trackid': <objectpath '/org/orvanta/Orvanta/Track/2'>")) &&
               signals.contains(QLatin1String("'PlaybackStatus': <'Playing'>"));
    })) << DesktopSession::output(monitor).toStdString();

    MediaState stopped = m_control.state;
    stopped.wantedPlaying = false;
    m_control.change(stopped);
    EXPECT_TRUE(DesktopSession::waitFor([&] {
        return DesktopSession::output(monitor).contains(
            QLatin1String("'PlaybackStatus': <'Stopped'>"));
    })) << DesktopSession::output(monitor).toStdString();

    // The last station chosen: Next would do nothing.
    MediaState last = m_control.state;
    last.canGoNext = false;
    m_control.change(last);
    EXPECT_TRUE(DesktopSession::waitFor([&] {
        return DesktopSession::output(monitor).contains(QLatin1String("'CanGoNext': <false>"));
    })) << DesktopSession::output(monitor).toStdString();
}

TEST_F(MprisServiceTest, TheStationsLogoIsTheArtAndGoesWithTheStation) {
    MediaState state = playing(QStringLiteral("Radio One"), QString(), QString(),
                               QStringLiteral("http://127.0.0.1:8000/one"));
    state.artUrl = QStringLiteral("file:///cache/orvanta/logos/1.png");
    m_control.change(state);
    const auto art = [this] {
        return playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:artUrl")})
            .out.trimmed();
    };
    EXPECT_EQ(art(), QStringLiteral("file:///cache/orvanta/logos/1.png"));
    state.stationName = QStringLiteral("Radio Two");
    state.artUrl.clear();
    m_control.change(state);
    EXPECT_EQ(art(), QString());
}

// One request from a client and the call it should cause. The state before the request is part of
// the case because play and play-pause depend on it.
struct Operation {
    const char* name;
    bool playing;        // the state the fake is in before the call
    QStringList client;  // playerctl arguments, or gdbus call method and arguments
    // Selects gdbus for requests such as Raise and Quit, for which playerctl has no command, and
    // for values a test wants to send exactly as written. The first element of client is then the
    // full method name.
    bool viaGdbus;
    const char* expectedCall;  // nullptr: nothing
};

// The bus fixture is an ordinary one, so the parameter is mixed in through WithParamInterface
// instead of TestWithParam, which would bring in a second testing::Test base.
class MprisOperationTest : public MprisServiceTest,
                           public ::testing::WithParamInterface<Operation> {};

TEST_P(MprisOperationTest, ReachesThePlayer) {
    const Operation& op = GetParam();
    MediaState state = playing(QStringLiteral("Radio One"), {}, {}, QStringLiteral("http://x"));
    state.wantedPlaying = op.playing;
    // The state must be in place before the request goes out, since the service decides from it
    // whether play has anything to do.
    m_control.change(state);

    // For gdbus the first element is the method and the rest its arguments; for playerctl the
    // whole list is the command line.
    const PrivateBus::Result result =
        op.viaGdbus ? gdbusCall(op.client.front(), op.client.mid(1)) : playerctl(op.client);
    // This holds for requests without effect too: a seek or an address of another scheme is
    // answered normally, not with a D-Bus error.
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // A later call runs after the one under test, so its absence shows too.
    const PrivateBus::Result sentinel = playerctl({QStringLiteral("next")});
    ASSERT_EQ(sentinel.exitCode, 0) << sentinel.err.toStdString();
    ASSERT_TRUE(
        DesktopSession::waitFor([&] { return m_control.calls.contains(QStringLiteral("next")); }));

    // Comparing the whole list catches a missing, repeated or extra call. Pause while playing must
    // give "stop", "next"; play while already playing must give "next" alone.
    QStringList expected;
    if (op.expectedCall) {
        expected << QString::fromLatin1(op.expectedCall);
    }
    expected << QStringLiteral("next");
    EXPECT_EQ(m_control.calls, expected);
}

// Both prefixes end in a dot so that a method name can be appended: kPlayer with "Seek" gives
// org.mpris.MediaPlayer2.Player.Seek.
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player.");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2.");

// Pause is expected to stop the player, and play-pause to choose between stop and playSelected by
// the state. Opening an http address passes the address on, while a file address is dropped, in
// line with the schemes the service lists. Seek is dropped because CanSeek is false.
INSTANTIATE_TEST_SUITE_P(
    Operations, MprisOperationTest,
    ::testing::Values(
        Operation{"PlayWhileStopped", false, {QStringLiteral("play")}, false, "playSelected"},
        Operation{"PlayWhilePlaying", true, {QStringLiteral("play")}, false, nullptr},
        Operation{"PlayPauseWhilePlaying", true, {QStringLiteral("play-pause")}, false, "stop"},
        Operation{
            "PlayPauseWhileStopped", false, {QStringLiteral("play-pause")}, false, "playSelected"},
        Operation{"PauseStops", true, {QStringLiteral("pause")}, false, "stop"},
        Operation{"Stop", true, {QStringLiteral("stop")}, false, "stop"},
        Operation{"Previous", true, {QStringLiteral("previous")}, false, "previous"},
        Operation{"OpenUri",
                  false,
                  {QStringLiteral("open"), QStringLiteral("http://127.0.0.1:8000/radio.pls")},
                  false,
                  "openUri http://127.0.0.1:8000/radio.pls"},
        Operation{"OpenUriOfAnotherScheme",
                  false,
                  {kPlayer + QStringLiteral("OpenUri"), QStringLiteral("file:///etc/passwd")},
                  true,
                  nullptr},
        Operation{"SeekDoesNothing",
                  true,
                  {kPlayer + QStringLiteral("Seek"), QStringLiteral("5000000")},
                  true,
                  nullptr},
        Operation{"Raise", false, {kRoot + QStringLiteral("Raise")}, true, "raise"},
        Operation{"Quit", false, {kRoot + QStringLiteral("Quit")}, true, "quit"}),
    CaseName());

TEST_F(MprisServiceTest, VolumeRoundTrips) {
    const PrivateBus::Result set = playerctl({QStringLiteral("volume"), QStringLiteral("0.25")});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(m_control.calls, QStringList{QStringLiteral("setVolume 0.25")});
    // Compared as a number, so the count of decimals that playerctl prints does not matter.
    EXPECT_EQ(playerctl({QStringLiteral("volume")}).out.trimmed().toDouble(), 0.25);

    // A change made elsewhere reads back and is announced.
    QProcess& monitor = m_bus.start(QStringLiteral("gdbus"),
                                    {QStringLiteral("monitor"), QStringLiteral("--session"),
                                     QStringLiteral("--dest"), MprisService::kServiceName});
    // The line about the owner shows that the monitor is listening; a change made earlier could go
    // unseen.
    ASSERT_TRUE(DesktopSession::waitFor(
        [&] { return DesktopSession::output(monitor).contains(QLatin1String("is owned by")); }));
    // Changing a copy of the current state leaves the other fields as they are, so volume is what
    // there is to announce.
    MediaState louder = m_control.state;
    louder.volume = 0.75;
    m_control.change(louder);
    EXPECT_TRUE(DesktopSession::waitFor([&] {
        return DesktopSession::output(monitor).contains(QLatin1String("'Volume': <0.75>"));
    })) << DesktopSession::output(monitor).toStdString();
    // 0.75 has an exact binary form, so it prints without rounding digits and can be compared as
    // text.
    EXPECT_EQ(getProperty(QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Volume"))
                  .out.trimmed(),
              QStringLiteral("(<0.75>,)"));

    // Out of range is held to the ends.
    m_control.calls.clear();
    // Properties.Set takes its value as a variant, which GVariant text writes in angle brackets.
    // The request for 1.5 must arrive at the player as 1.
    const PrivateBus::Result high = gdbusCall(QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                                              {QStringLiteral("org.mpris.MediaPlayer2.Player"),
                                               QStringLiteral("Volume"), QStringLiteral("<1.5>")});
    ASSERT_EQ(high.exitCode, 0) << high.err.toStdString();
    // No wait is needed here: gdbus exits with 0 after the service has answered, and by then the
    // call is recorded.
    EXPECT_EQ(m_control.calls, QStringList{QStringLiteral("setVolume 1")});

    // Not a number is refused: it would pass the clamp and be reported back.
    m_control.calls.clear();
    auto* adaptor = m_service->findChild<MprisPlayerAdaptor*>();
    ASSERT_NE(adaptor, nullptr);
    // Comparisons with NaN are false, so a clamp finds it neither below 0 nor above 1 and returns
    // it as it is. The setter therefore needs its own test for it, made before the player is
    // called.
    adaptor->setVolume(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(m_control.calls, QStringList());
}

// Uses two connections to one bus, because a name conflict needs two owners. The other connection
// must take the name before the service is built.
TEST(MprisServiceWithoutBusTest, ATakenNameLeavesTheServiceOffQuietly) {
    PrivateBus bus;
    ASSERT_TRUE(bus.error().isEmpty()) << bus.error().toStdString();
    QDBusConnection other = bus.bus(QStringLiteral("-other"));
    ASSERT_TRUE(other.registerService(MprisService::kServiceName));

    FakeMediaControl control;
    MprisService service(control.control(), bus.bus(), kDesktopEntry);
    EXPECT_FALSE(service.isRegistered());
    // A change must be harmless while the service is off.
    control.change(playing(QStringLiteral("Radio"), {}, {}, {}));
    // The owner is reported as the unique name of a connection, so this shows that the name stayed
    // with the other one.
    EXPECT_EQ(bus.bus().interface()->serviceOwner(MprisService::kServiceName).value(),
              other.baseService());
    // Nor is the object left behind on the service's own connection.
    EXPECT_TRUE(bus.bus().objectRegisteredAt(MprisService::kObjectPath) == nullptr);
}

TEST(MprisServiceWithoutBusTest, NoBusLeavesTheServiceOffQuietly) {
    FakeMediaControl control;
    // The socket path does not exist, so Qt returns a connection object that is not connected.
    const QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("mpris-no-bus"));
    ASSERT_FALSE(none.isConnected());
    {
        // The inner block ends the life of the service before the control, so that the check below
        // sees what its destructor left in the fake.
        MprisService service(control.control(), none, kDesktopEntry);
        EXPECT_FALSE(service.isRegistered());
        control.change(playing(QStringLiteral("Radio"), {}, {}, {}));
    }
    EXPECT_FALSE(control.listener) << "the service must not leave its listener behind";
    // Qt keeps named connections in a global table; this releases the name for later use in the
    // same process.
    QDBusConnection::disconnectFromBus(QStringLiteral("mpris-no-bus"));
}

}  // namespace
