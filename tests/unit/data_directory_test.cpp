#include "app/DataDirectory.h"

#include "stations/SettingsFile.h"
#include "stations/TextFile.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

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
    void TearDown() override { QDir::setCurrent(previous); }

    QString previous = QDir::currentPath();
    QTemporaryDir root;
};

TEST_F(EnterDataDirectoryTest, TheFirstUseCreatesAPrivateDirectoryWithDefaultFiles) {
    const QString path = root.filePath(QStringLiteral("share/orvanta"));
    QString error;
    ASSERT_TRUE(enterDataDirectory(path, &error)) << error.toStdString();

    EXPECT_EQ(QDir::currentPath(), QFileInfo(path).canonicalFilePath());
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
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
    const QString file = root.filePath(QStringLiteral("file"));
    ASSERT_TRUE(saveFileAtomically(file, "x"));
    QString error;
    EXPECT_FALSE(enterDataDirectory(file + QStringLiteral("/orvanta"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QDir::currentPath(), previous);

    EXPECT_FALSE(enterDataDirectory(QString(), &error));
}

}  // namespace
