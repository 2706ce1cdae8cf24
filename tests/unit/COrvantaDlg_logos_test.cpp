/*
 * Follows a station's logo from the directory entry or the editor to the places that show it: the
 * icon of its row, the tray balloon and the media controls. The fake fetcher answers one address
 * with a red square, so a red pixel in the middle of an icon proves that the logo arrived, and the
 * fetcher's list of addresses proves how often it was asked for. Fetching goes on in the
 * background, so a test waits with settled() before it looks at the result. The logo's address is
 * kept in the preferences under the station's address, apart from the image itself.
 */
#include "app/SessionMediaControl.h"
#include "directory/DirectoryStation.h"
#include "support/StationHelpers.h"
#include "support/WindowFixture.h"

#include <QBuffer>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

const QString kLogo = QStringLiteral("https://logos.test/gamma.png");

// A plain colour survives scaling to the icon size, so one pixel is enough to recognise it.
QByteArray redSquare() {
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The colour in the middle of a row's icon, transparent for none.
QColor iconColour(const COrvantaDlg& window, int row) {
    const QListWidget* list = stationsList(window).widget();
    const QIcon icon = list->item(row)->icon();
    if (icon.isNull()) {
        return Qt::transparent;
    }
    // The pixmap may differ in size from the one asked for, on a scaled screen for instance, so
    // the middle is taken from the image that came back.
    const QImage image = icon.pixmap(list->iconSize()).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

class WindowLogoTest : public ::testing::Test {
protected:
    // The stations are members declared below the fixture, yet they are already set here, as
    // members are initialised before the constructor's body runs. The file and the answers are in
    // place before a test calls init().
    WindowLogoTest() {
        writeStationsFile(kTwo);
        servePlaylists(f.downloader, kTwo);
        f.downloader.bodies[kGamma.address] = "[playlist]\r\nFile1=http://127.0.0.1:9/g\r\n";
        f.logoFetcher.answer(kLogo, redSquare());
    }

    // Returns false when the logos are still busy at the end of spinUntil's wait, so callers
    // assert on it rather than go on with half a result.
    bool settled() {
        return WindowFixture::spinUntil([this] { return !f.logos.busy(); });
    }

    WindowFixture f;
    const Stations kTwo = {{QStringLiteral("Alpha"), QStringLiteral("http://127.0.0.1:9/alpha")},
                           {QStringLiteral("Beta"), QStringLiteral("http://127.0.0.1:9/beta")}};
    const DirectoryStation kGamma = [] {
        DirectoryStation s;
        s.name = QStringLiteral("Gamma");
        s.address = QStringLiteral("http://127.0.0.1:9/gamma");
        s.favicon = kLogo;
        return s;
    }();
};

TEST_F(WindowLogoTest, AnAddedStationsLogoIsFetchedOnceAndShownOnItsRow) {
    COrvantaDlg& window = f.init();
    EXPECT_EQ(iconColour(window, 0), QColor(Qt::transparent));
    window.addFoundStation(kGamma);
    ASSERT_TRUE(settled());
    ASSERT_EQ(stationsList(window).GetCount(), 3);
    EXPECT_EQ(iconColour(window, 2), QColor(Qt::red));
    // The rows without a logo keep their names in line with it.
    EXPECT_FALSE(stationsList(window).widget()->item(0)->icon().isNull());
    // The icon exists but is fully transparent: a blank of the logo's size that keeps the names
    // aligned.
    EXPECT_EQ(iconColour(window, 0).alpha(), 0);
    EXPECT_EQ(f.preferences.stationLogo(kGamma.address), kLogo);

    window.session().submit(Operation::playSelected());
    ASSERT_TRUE(settled());
    // Playing the station wants the same logo again, but the copy fetched on adding it serves, so
    // there is still one request.
    EXPECT_EQ(f.logoFetcher.urls(), QStringList{kLogo});
    // A new window, as after a restart, finds the logo in the cache.
    f.window.reset();
    EXPECT_EQ(iconColour(f.init(), 2), QColor(Qt::red));
    EXPECT_EQ(f.logoFetcher.urls().size(), 1);
}

TEST_F(WindowLogoTest, AStationWithoutALogoAsksForNone) {
    COrvantaDlg& window = f.init();
    // The same station with its favicon emptied, so the missing logo is the sole difference from
    // the other tests.
    DirectoryStation plain = kGamma;
    plain.favicon.clear();
    window.playFoundStation(plain);
    window.addFoundStation(plain);
    window.session().submit(Operation::playSelected());
    ASSERT_TRUE(settled());
    EXPECT_TRUE(f.logoFetcher.urls().isEmpty());
    EXPECT_TRUE(f.preferences.values().stationLogos.isEmpty());
}

TEST_F(WindowLogoTest, OnlyAStationInTheListKeepsItsLogoAddress) {
    COrvantaDlg& window = f.init();
    window.playFoundStation(kGamma);
    ASSERT_TRUE(settled());
    EXPECT_EQ(f.logoFetcher.urls(), QStringList{kLogo});
    // Playing a found station fetches its logo for display but stores no address for it, as the
    // station isn't in the list.
    EXPECT_TRUE(f.preferences.values().stationLogos.isEmpty());

    window.addFoundStation(kGamma);
    // Rows 2 and 3 now share one address under two names.
    window.session().applyStationChange(
        window.session().stations().add({QStringLiteral("Gamma again"), kGamma.address}));
    ASSERT_EQ(stationsList(window).GetCount(), 4);
    // The second row of the address still wants it; the last one gone, it is forgotten.
    for (const int row : {3, 2}) {
        EXPECT_EQ(f.preferences.stationLogo(kGamma.address), kLogo);
        // Row 3 goes first, so row 2 keeps its index for the second pass. The check above runs
        // before a removal, so on the second pass it shows that the logo's address outlived the
        // loss of one of its two rows.
        stationsList(window).SetCurSel(row);
        // Removing a station asks for confirmation, so the answer is queued before the button is
        // pressed.
        f.modal.answerNext(IDYES);
        window.OnBnClickedRemovestationbtn();
    }
    EXPECT_EQ(stationsList(window).GetCount(), 2);
    EXPECT_EQ(f.preferences.stationLogo(kGamma.address), QString());
}

TEST_F(WindowLogoTest, PlayingAStationOfAKnownLogoFetchesIt) {
    // Set before the window is built, to show that a known logo address alone causes no request at
    // start; the request comes with playing.
    f.preferences.setStationLogo(kTwo[1].address, kLogo);
    COrvantaDlg& window = f.init();
    EXPECT_TRUE(f.logoFetcher.urls().isEmpty());
    stationsList(window).SetCurSel(1);
    window.session().submit(Operation::playSelected());
    ASSERT_TRUE(settled());
    EXPECT_EQ(f.logoFetcher.urls(), QStringList{kLogo});
    EXPECT_EQ(iconColour(window, 1), QColor(Qt::red));
}

TEST_F(WindowLogoTest, TheNotificationAndTheMediaControlsShowThePlayingStationsLogo) {
    // The settings are written before init(), so the window finds them when it starts.
    QFile settings(QStringLiteral("Settings.settings"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(
        "0\r\nStopped\r\nShowBaloons\r\nStart Normally\r\nNot Extended Stop\r\n"
        "Time Only\r\n");
    settings.close();
    COrvantaDlg& window = f.init();
    SessionMediaControl control(window.session(), &f.logos);
    int changes = 0;
    control.setStateListener([&changes] { ++changes; });
    window.playFoundStation(kGamma);
    // The logo is still on its way, so the media state has no picture yet. The listener must fire
    // later, or whoever shows the state would keep the empty one.
    EXPECT_EQ(control.mediaState().artUrl, QString());
    ASSERT_TRUE(settled());
    const QString logo = f.logos.logoFile(kGamma.address);
    ASSERT_FALSE(logo.isEmpty());
    EXPECT_EQ(control.mediaState().artUrl, QUrl::fromLocalFile(logo).toString());
    // How many changes are reported is left open; what counts is that the arrival of the logo is
    // told at all.
    EXPECT_GT(changes, 0);

    // Cleared so that the last call found below comes from the tick that first sees the title.
    f.shellTray.calls.clear();
    f.player.state = wmppsPlaying;
    f.player.online = true;
    f.player.artist = QStringLiteral("Artist");
    f.player.title = QStringLiteral("Title");
    f.runTicks(1);
    const FakeShellTray::Call* balloon = f.shellTray.lastCall();
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(balloon->data.szInfoTitle, QStringLiteral("Now playing:"));
    EXPECT_EQ(balloon->data.infoImage, logo);
}

TEST_F(WindowLogoTest, TheEditorSetsALogoFromAFileAndKeepsItWithAnEditedAddress) {
    COrvantaDlg& window = f.init();
    // The content is a PNG under a .webp name; it is accepted all the same, so the name's ending
    // doesn't decide.
    QFile image(f.logosDir.filePath(QStringLiteral("picked.webp")));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(redSquare());
    image.close();
    stationsList(window).SetCurSel(0);
    // The lambda acts as the user inside the editor, so it has to be queued before the button
    // opens the dialog.
    f.modal.answerNext(editorAnswer([&image](CEditStationDlg& d) {
        d.setLogoFile(image.fileName());
        dialogControlAs<QPushButton>(d, res::IDOK)->click();
    }));
    window.OnBnClickedEditstationbtn();
    EXPECT_EQ(iconColour(window, 0), QColor(Qt::red));

    const QString moved = QStringLiteral("http://127.0.0.1:9/alpha-new");
    f.modal.answerNext(editorAnswer([&moved](CEditStationDlg& d) {
        // The editor opens with the logo set a moment ago. This edit changes the address alone,
        // and the logo must follow to the new one.
        EXPECT_FALSE(d.m_btnLogo->icon().isNull());
        d.m_editAddress->setText(moved);
        dialogControlAs<QPushButton>(d, res::IDOK)->click();
    }));
    stationsList(window).SetCurSel(0);
    window.OnBnClickedEditstationbtn();
    EXPECT_EQ(window.stations().at(0).address, moved);
    EXPECT_FALSE(f.logos.logoFile(moved).isEmpty());
    EXPECT_EQ(iconColour(window, 0), QColor(Qt::red));

    // A file chosen and then cancelled is not taken.
    f.modal.answerNext(editorAnswer([&image](CEditStationDlg& d) {
        d.setLogoFile(image.fileName());
        dialogControlAs<QPushButton>(d, res::IDCANCEL)->click();
    }));
    // The stored logo is removed first, so that a file found afterwards could have come from
    // nowhere but the cancelled choice.
    QFile::remove(f.logos.logoFile(moved));
    stationsList(window).SetCurSel(0);
    window.OnBnClickedEditstationbtn();
    EXPECT_EQ(f.logos.logoFile(moved), QString());

    // A file that is no image leaves the logo as it was and says why.
    QFile text(f.logosDir.filePath(QStringLiteral("readme.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    f.modal.boxes.clear();
    f.modal.answerNext(editorAnswer([&text](CEditStationDlg& d) {
        d.setLogoFile(text.fileName());
        dialogControlAs<QPushButton>(d, res::IDOK)->click();
    }));
    stationsList(window).SetCurSel(0);
    window.OnBnClickedEditstationbtn();
    ASSERT_EQ(f.modal.boxes.size(), 1u);
    EXPECT_EQ(f.modal.boxes[0].caption, QStringLiteral("Station logo"));
    // Still empty since the removal above, so the refused file has left nothing behind.
    EXPECT_EQ(f.logos.logoFile(moved), QString());
    EXPECT_TRUE(f.logoFetcher.urls().isEmpty());
}

}  // namespace
