/*
 * Checks how the data directory's path is chosen and how the process moves into it. The path test
 * is a table of environment values and results. The entering tests work below a temporary root and
 * look at the effects: working directory, default files, permissions and error text. The last one
 * builds a place for each table row, enters it and compares the outcome with the row. Because
 * entering changes the working directory of the whole process, it has to be restored afterwards.
 */
#include "app/DataDirectory.h"

#include "common/AtomicFile.h"
#include "stations/SettingsFile.h"
#include "stations/TextFile.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>
#include <functional>

namespace {

// XDG_DATA_HOME wins when it is absolute, with or without a trailing slash; otherwise .local/share
// below HOME is used. With HOME=home and no XDG_DATA_HOME neither is absolute, so the result is
// empty and not a path relative to wherever the program was started.
TEST(DataDirectoryPath, FollowsTheBaseDirectoryRules) {
    struct Case {
        const char* xdgDataHome;
        const char* home;
        QString path;
    };
    const Case cases[] = {
        {"/data", "/home/ann", QStringLiteral("/data/orvanta")},
        {"/data/", "/home/ann", QStringLiteral("/data/orvanta")},
        {"", "/home/ann", QStringLiteral("/home/ann/.local/share/orvanta")},
        // A relative XDG_DATA_HOME is invalid and ignored.
        {"data", "/home/ann", QStringLiteral("/home/ann/.local/share/orvanta")},
        {"", "", QString()},
        {"", "home", QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dataDirectoryPath(c.xdgDataHome, c.home), c.path)
            << "XDG_DATA_HOME=" << c.xdgDataHome << " HOME=" << c.home;
    }
}

// Each case enters a directory; the working directory of the test process is
// put back afterwards.
class EnterDataDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }
    // Runs before root is destroyed, so the process has left the temporary directory by the time
    // it is removed.
    void TearDown() override { QDir::setCurrent(previous); }

    QString previous = QDir::currentPath();
    QTemporaryDir root;
};

TEST_F(EnterDataDirectoryTest, TheFirstUseCreatesAPrivateDirectoryWithDefaultFiles) {
    const QString path = root.filePath(QStringLiteral("share/orvanta"));
    QString error;
    ASSERT_TRUE(enterDataDirectory(path, &error)) << error.toStdString();

    // Compared in canonical form because the temporary path may itself pass through a symbolic
    // link.
    EXPECT_EQ(QDir::currentPath(), QFileInfo(path).canonicalFilePath());
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    // These names are relative, so the reads also depend on the working directory having changed.
    EXPECT_EQ(readWholeFile(QStringLiteral("Stations.settings")), QByteArray());
    EXPECT_EQ(readWholeFile(QStringLiteral("Settings.settings")), encodeSettings(SavedSettings{}));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("playlist.txt")));
}

TEST_F(EnterDataDirectoryTest, FilesAlreadyThereAreKept) {
    const QString path = root.filePath(QStringLiteral("orvanta"));
    ASSERT_TRUE(QDir().mkpath(path));
    const QByteArray stations = "Radio\r\nhttp://127.0.0.1/radio.pls\r\n";
    ASSERT_TRUE(saveFileAtomically(path + QStringLiteral("/Stations.settings"), stations));

    QString error;
    ASSERT_TRUE(enterDataDirectory(path, &error)) << error.toStdString();
    EXPECT_EQ(readWholeFile(QStringLiteral("Stations.settings")), stations);
    // A missing one is still made.
    EXPECT_EQ(readWholeFile(QStringLiteral("Settings.settings")), encodeSettings(SavedSettings{}));
}

TEST_F(EnterDataDirectoryTest, APlaceThatCannotBeADirectoryIsReported) {
    // A regular file stands where the parent directory should be, so nothing can be created below
    // it; the call must fail, explain itself and leave the working directory alone.
    const QString file = root.filePath(QStringLiteral("file"));
    ASSERT_TRUE(saveFileAtomically(file, "x"));
    QString error;
    EXPECT_FALSE(enterDataDirectory(file + QStringLiteral("/orvanta"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QDir::currentPath(), previous);

    // An empty path, as dataDirectoryPath gives when neither variable is usable, must fail as
    // well.
    EXPECT_FALSE(enterDataDirectory(QString(), &error));
}

// Where a menu start keeps its files must be ours alone: a link into another
// user's directory or a directory others can write to would hand them our
// stations list or give us theirs.
struct PlaceCase {
    const char* name;
    bool needsAnotherUser;
    // Makes the place under root; returns the data directory's path.
    std::function<QString(const QString& root)> make;
    bool entered;
    bool refused;
    // 0 means there is nothing to stat, as with the dangling link.
    mode_t mode;  // of the directory entered or refused, afterwards
};

constexpr uid_t kNobody = 65534;

// chmod follows mkpath because a mode given at creation is cut by the umask: 0777 under umask 022
// would come out as 0755. The group argument of -1 leaves the group as it is. On failure the empty
// result travels, through makeLink where there is one, to the test's check on path.
QString makeDirectory(const QString& path, mode_t mode, uid_t owner = ::geteuid()) {
    const QByteArray name = QFile::encodeName(path);
    if (!QDir().mkpath(path) || ::chmod(name.constData(), mode) != 0 ||
        ::chown(name.constData(), owner, static_cast<gid_t>(-1)) != 0) {
        return {};
    }
    return path;
}

// An empty target means makeDirectory failed and is passed on. The target need not exist, which is
// how LinkToNothing gets its dangling link.
QString makeLink(const QString& root, const QString& target) {
    const QString link = root + QStringLiteral("/orvanta");
    return !target.isEmpty() && QFile::link(target, link) ? link : QString();
}

QString targetOf(const QString& root) {
    return root + QStringLiteral("/target");
}

// A directory of ours that others can write is tightened and entered: 0777 and 0770 both become
// 0700, while 0750 gives others no write bit and stays. Behind a link the same 0777 is refused and
// left unchanged. Another user's directory is refused whether reached directly or through a link.
const PlaceCase kPlaces[] = {
    {"Absent", false, [](const QString& r) { return r + QStringLiteral("/share/orvanta"); }, true,
     false, 0700},
    {"OursAndPrivate", false,
     [](const QString& r) { return makeDirectory(r + QStringLiteral("/orvanta"), 0750); }, true,
     false, 0750},
    {"OursAndWorldWritable", false,
     [](const QString& r) { return makeDirectory(r + QStringLiteral("/orvanta"), 0777); }, true,
     false, 0700},
    {"OursAndGroupWritable", false,
     [](const QString& r) { return makeDirectory(r + QStringLiteral("/orvanta"), 0770); }, true,
     false, 0700},
    {"LinkToOursAndPrivate", false,
     [](const QString& r) { return makeLink(r, makeDirectory(targetOf(r), 0700)); }, true, false,
     0700},
    {"LinkToOursAndWritable", false,
     [](const QString& r) { return makeLink(r, makeDirectory(targetOf(r), 0777)); }, false, true,
     0777},
    {"LinkToNothing", false, [](const QString& r) { return makeLink(r, targetOf(r)); }, false, true,
     0},
    {"AnotherUsersDirectory", true,
     [](const QString& r) { return makeDirectory(r + QStringLiteral("/orvanta"), 0700, kNobody); },
     false, true, 0700},
    {"AnotherUsersWritableDirectory", true,
     [](const QString& r) { return makeDirectory(r + QStringLiteral("/orvanta"), 0777, kNobody); },
     false, true, 0777},
    {"LinkToAnotherUsersDirectory", true,
     [](const QString& r) { return makeLink(r, makeDirectory(targetOf(r), 0755, kNobody)); }, false,
     true, 0755},
};

TEST_F(EnterDataDirectoryTest, OnlyAPlaceOfOursThatNoOneElseCanWriteIsEntered) {
    for (const PlaceCase& c : kPlaces) {
        SCOPED_TRACE(c.name);
        if (c.needsAnotherUser && ::geteuid() != 0) {
            continue;  // only root can give a directory to another user
        }
        // A fresh directory for each row, since the rows reuse the names orvanta and target.
        QTemporaryDir caseRoot(root.filePath(QStringLiteral("case")));
        ASSERT_TRUE(caseRoot.isValid());
        const QString path = c.make(caseRoot.path());
        ASSERT_FALSE(path.isEmpty());
        if (c.needsAnotherUser) {
            // Their stations, which must never become ours.
            ASSERT_TRUE(QDir::setCurrent(path));
            ASSERT_TRUE(saveFileAtomically(QStringLiteral("Stations.settings"), "Theirs\r\nx\r\n"));
            // Back out again, so that a refusal can be recognised by an unchanged working
            // directory.
            ASSERT_TRUE(QDir::setCurrent(previous));
        }

        QString error;
        // Starts as the wrong answer, so the check fails if the call does not write it.
        bool refused = !c.refused;
        EXPECT_EQ(enterDataDirectory(path, &error, &refused), c.entered) << error.toStdString();

        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(error.isEmpty(), c.entered) << error.toStdString();
        struct stat status {};
        if (c.mode != 0) {
            // stat follows links, so for a link this is the mode of its target.
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, c.mode);
        }
        if (c.entered) {
            EXPECT_EQ(QDir::currentPath(), QFileInfo(path).canonicalFilePath());
        } else {
            EXPECT_EQ(QDir::currentPath(), previous);
        }
        // Leaves caseRoot before it is removed at the end of the iteration.
        QDir::setCurrent(previous);
    }
}

}  // namespace
