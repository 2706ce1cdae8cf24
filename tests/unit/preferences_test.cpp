/*
 * Tests settings kept in an INI file: what is accepted from hand-written text, what survives a
 * save and reload, how a change from outside is noticed, and where the file lives. The
 * parameterised cases load a text from a temporary file and compare the full set of values, so a
 * rejected entry must leave its default and disturb nothing else. The round-trip tests destroy one
 * Preferences object before a second reads the same path, so the results come from the disk.
 */
#include "config/Preferences.h"

#include "support/CaseName.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

struct FileCase {
    const char* name;
    const char* text;
    Preferences::Values expected;
};

Preferences::Values defaults() {
    return {};
}

// Starts from the defaults and lets the callback alter them, so a case names just the fields its
// text should change and still checks the rest.
Preferences::Values with(auto change) {
    Preferences::Values v;
    change(v);
    return v;
}

class PreferencesFileTest : public testing::TestWithParam<FileCase> {};

// An empty text still creates a file, of zero bytes. The folder passed to the constructor does not
// show up in values(): the cases expect plain defaults although it is set.
TEST_P(PreferencesFileTest, ReadsCheckedValues) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("orvanta.conf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().text);
    file.close();
    const Preferences prefs(path, QStringLiteral("/music/Orvanta"));
    EXPECT_EQ(prefs.values(), GetParam().expected);
}

// A value out of range or of the wrong form gives the default, as with volume 101, 25:00 or port
// 65536, one above the largest 16-bit number. Days and window places stand or fall as a whole: day
// 8 discards the list it is in, and a missing height discards X, Y and width too. QSettings splits
// unquoted commas into a string list but hands the quoted "5,1" over as one string; both forms
// must work, and the days come out sorted.
INSTANTIATE_TEST_SUITE_P(
    Preferences, PreferencesFileTest,
    testing::Values(
        FileCase{"Missing", "", defaults()},
        FileCase{"Volume", "[Audio]\nVolume=42\n", with([](auto& v) { v.volume = 42; })},
        FileCase{"VolumeOutOfRange", "[Audio]\nVolume=101\n", defaults()},
        FileCase{"VolumeNotANumber", "[Audio]\nVolume=loud\n", defaults()},
        FileCase{"SleepTooLong", "[Sleep]\nMinutes=721\n", defaults()},
        FileCase{"BoolWords", "[Directory]\nCountClicks=false\nOffered=true\n", with([](auto& v) {
                     v.countClicks = false;
                     v.directoryOffered = true;
                 })},
        FileCase{"BoolOdd", "[Directory]\nCountClicks=maybe\n", defaults()},
        FileCase{"HandWrittenDays", "[Alarm]\nEnabled=true\nTime=06:45\nDays=1,2,3\n",
                 with([](auto& v) {
                     v.alarm.enabled = true;
                     v.alarm.time = QTime(6, 45);
                     v.alarm.days = {1, 2, 3};
                 })},
        FileCase{"QuotedDays", "[Alarm]\nDays=\"5,1\"\n", with([](auto& v) {
                     v.alarm.days = {1, 5};
                 })},
        FileCase{"BadDay", "[Alarm]\nDays=1,8\n", defaults()},
        FileCase{"BadTime", "[Alarm]\nTime=25:00\n", defaults()},
        FileCase{"Recording", "[Recording]\nFolder=/x/y\nMinimumSeconds=0\n", with([](auto& v) {
                     v.recordingFolder = QStringLiteral("/x/y");
                     v.recordingMinimumSeconds = 0;
                 })},
        FileCase{"WindowPlace", "[Window]\nX=-40\nY=30\nWidth=900\nHeight=600\n",
                 with([](auto& v) { v.windowGeometry = QRect(-40, 30, 900, 600); })},
        FileCase{"WindowWithoutHeight", "[Window]\nX=10\nY=30\nWidth=900\n", defaults()},
        FileCase{"WindowOfNoSize", "[Window]\nX=10\nY=30\nWidth=0\nHeight=600\n", defaults()},
        FileCase{"Snapcast",
                 "[Output]\nKind= Snapcast\nSnapcastHost=kitchen.lan\nSnapcastPort=4954\n"
                 "SnapcastFormat=44100:16:2\n",
                 with([](auto& v) {
                     v.outputKind = QStringLiteral("snapcast");
                     v.snapcastHost = QStringLiteral("kitchen.lan");
                     v.snapcastPort = 4954;
                     v.snapcastFormat = QStringLiteral("44100:16:2");
                 })},
        FileCase{"OutputUnknownAndPortOutOfRange",
                 "[Output]\nKind=radio\nSnapcastHost=\nSnapcastPort=65536\n", defaults()}),
    CaseName());

TEST(PreferencesTest, WritesThroughAndReadsBack) {
    QTemporaryDir dir;
    // The directory sub does not exist yet, so saving has to create it.
    const QString path = dir.filePath(QStringLiteral("sub/orvanta.conf"));
    {
        Preferences prefs(path, QString());
        prefs.setVolume(35);
        AlarmSettings alarm;
        alarm.enabled = true;
        alarm.time = QTime(7, 30);
        alarm.days = {6, 7};
        alarm.station = QStringLiteral("http://example.org/a.pls");
        alarm.volume = 80;
        prefs.setAlarm(alarm);
        prefs.setAlarm(alarm);
        // Differs from the stored alarm only in its days, so the save must notice a change in the
        // list alone; a single day must also come back as a list.
        AlarmSettings once = alarm;
        once.days = {3};
        prefs.setAlarm(once);
        EXPECT_EQ(prefs.alarm().days, QList<int>{3});
        prefs.setWindowGeometry(QRect(12, 34, 800, 500));
    }
    const Preferences again(path, QStringLiteral("/m"));
    EXPECT_EQ(again.volume(), 35);
    EXPECT_EQ(again.alarm().days, QList<int>{3});
    EXPECT_EQ(again.alarm().station, QStringLiteral("http://example.org/a.pls"));
    // No folder was set, so this is the second object's own fallback; the first must not have
    // written its empty one to the file.
    EXPECT_EQ(again.recordingFolder(), QStringLiteral("/m"));
    EXPECT_EQ(again.windowGeometry(), QRect(12, 34, 800, 500));
}

// QSettings takes slashes in a key as group separators and merges double ones, so an address used
// as a key unchanged would not come back whole. Setting a logo again replaces it, and an empty one
// removes it: the size of 1 shows that the entry for b is gone, not merely blank.
TEST(PreferencesTest, StationLogosSurviveAddressesWithSlashesAndForget) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("orvanta.conf"));
    const QString a = QStringLiteral("http://a.example/listen.pls?x=1&y=2");
    const QString b = QStringLiteral("https://b.example/live");
    {
        Preferences prefs(path, QString());
        prefs.setStationLogo(a, QStringLiteral("https://a.example/logo.png"));
        prefs.setStationLogo(b, QStringLiteral(" http://b.example/b.ico "));
        prefs.setStationLogo(a, QStringLiteral("https://a.example/new.svg"));
        prefs.setStationLogo(b, QString());
    }
    const Preferences again(path, QString());
    EXPECT_EQ(again.stationLogo(a), QStringLiteral("https://a.example/new.svg"));
    EXPECT_EQ(again.stationLogo(b), QString());
    EXPECT_EQ(again.values().stationLogos.size(), 1);
}

TEST(PreferencesTest, NoticesARenameIntoPlace) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("orvanta.conf"));
    Preferences prefs(path, QString());
    prefs.setVolume(20);
    QSignalSpy changed(&prefs, &Preferences::changed);
    const QString other = dir.filePath(QStringLiteral("new.conf"));
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // QSettings reads a file again when its size or time stamp changed; a
    // file of the same size written within the file system's clock tick
    // would look unchanged to it.
    file.write("[Audio]\nVolume=7\n");
    file.close();
    // The rename puts a different file at the old path in one step, so a watch tied to the old
    // file alone would lose sight of the settings.
    ASSERT_EQ(
        std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    EXPECT_TRUE(changed.wait(5000));
    EXPECT_EQ(prefs.volume(), 7);
}

// Only an absolute config directory is used; an empty or relative one, such as "rel", gives way to
// .config under the home directory.
TEST(PreferencesTest, DefaultFilePathFollowsXdg) {
    EXPECT_EQ(Preferences::defaultFilePath(QStringLiteral("/c"), QStringLiteral("/h")),
              QStringLiteral("/c/orvanta/orvanta.conf"));
    EXPECT_EQ(Preferences::defaultFilePath(QString(), QStringLiteral("/h")),
              QStringLiteral("/h/.config/orvanta/orvanta.conf"));
    EXPECT_EQ(Preferences::defaultFilePath(QStringLiteral("rel"), QStringLiteral("/h")),
              QStringLiteral("/h/.config/orvanta/orvanta.conf"));
}

}  // namespace
