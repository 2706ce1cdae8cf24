#include "support/E2eHarness.h"
#include "support/LoopbackHttpServer.h"
#include "support/ToneStation.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QTemporaryDir>

namespace dp = displayProtocol;

namespace {

// A tone station on loopback whose stream carries the given title (none when
// empty), played by the program from start-up under the station name.
class TitledStation : public ::testing::Test {
protected:
    QProcess* start(const QString& stationName, const QString& title) {
        const QString error =
            serveToneStation(m_server, m_media.filePath(QStringLiteral("tone.ogg")), 30.0,
                             QString(), title, "/tone.ogg", "/station.pls");
        if (!error.isEmpty()) {
            ADD_FAILURE() << error.toStdString();
            return nullptr;
        }
        if (!m_sandbox.error().isEmpty() ||
            !m_sandbox.writeFile(
                QStringLiteral("Stations.settings"),
                E2eSandbox::stationsBytes({{stationName, m_server.url("/station.pls")}})) ||
            !m_sandbox.writeFile(QStringLiteral("Settings.settings"),
                                 E2eSandbox::settingsBytes(0, true, true))) {
            ADD_FAILURE() << m_sandbox.error().toStdString();
            return nullptr;
        }
        QProcess& process = m_sandbox.start();
        if (!m_sandbox.becomesRunningCopy(process)) {
            ADD_FAILURE() << m_sandbox.output(process).toStdString();
            return nullptr;
        }
        return &process;
    }

    bool displayShows(const QByteArray& lines) {
        return m_sandbox.waitForDisplay(
            0, [&](const QByteArray& bytes) { return bytes.contains(lines); }, kE2ePlayMs);
    }

    QByteArray displayBytes() { return m_sandbox.display().bytes(); }

private:
    QTemporaryDir m_media;
    LoopbackHttpServer m_server;
    E2eSandbox m_sandbox;
};

// Bytes of the line protocol that are neither a cell nor its CR or LF.
QByteArray controlBytes(const QByteArray& bytes) {
    QByteArray found;
    for (const char byte : bytes) {
        const auto cell = static_cast<unsigned char>(byte);
        if (cell < 0x20 && cell != '\r' && cell != '\n') {
            found.append(byte);
        }
    }
    return found;
}

}  // namespace

// A Cyrillic title with an en dash between artist and title reaches the
// display divided and in Latin letters; the dash's low byte would have been
// XOFF and the letters' low bytes control codes.
TEST_F(TitledStation, ACyrillicTitleReachesTheDisplayInLatinLetters) {
    QProcess* process = start(QStringLiteral("Station"),
                              QStringLiteral("\u041A\u0438\u043D\u043E \u2013 \u0413\u0440\u0443"
                                             "\u043F\u043F\u0430 \u043A\u0440\u043E\u0432\u0438"));
    ASSERT_NE(process, nullptr);

    const QByteArray lines = dp::nowPlaying(QStringLiteral("Kino - Gruppa krovi"));
    EXPECT_TRUE(displayShows(lines)) << dp::readable(displayBytes());
    EXPECT_EQ(controlBytes(displayBytes()), QByteArray()) << dp::readable(displayBytes());
    EXPECT_EQ(process->state(), QProcess::Running);
}

// A stream without titles shows its station's name, Latin-1 letters as they
// are, where the title goes once it plays.
TEST_F(TitledStation, AStreamWithoutTitlesShowsTheStationName) {
    const QString name = QStringLiteral("Radio Caf\u00E9");
    QProcess* process = start(name, QString());
    ASSERT_NE(process, nullptr);

    const QByteArray lines = "\r\n" + dp::centred(QString()) + "\r\n" + dp::centred(name);
    ASSERT_TRUE(displayShows(lines)) << dp::readable(displayBytes());
    EXPECT_TRUE(lines.endsWith("Radio Caf\xE9"));
    EXPECT_EQ(process->state(), QProcess::Running);
}
