#include "stations/SongHistory.h"
#include "support/E2eHarness.h"
#include "support/LoopbackHttpServer.h"
#include "support/ToneFile.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QSettings>

namespace {

constexpr int kInterval = 1024;

// Cyrillic titles as a station sends them in Windows-1251, with their text.
const std::pair<QByteArray, const char*> kTitles[] = {
    {"\xca\xe8\xed\xee - \xc3\xf0\xf3\xef\xef\xe0 \xea\xf0\xee\xe2\xe8",
     "\u041a\u0438\u043d\u043e - \u0413\u0440\u0443\u043f\u043f\u0430 "
     "\u043a\u0440\u043e\u0432\u0438"},
    {"\xc7\xe5\xec\xf4\xe8\xf0\xe0 - \xc8\xf1\xea\xe0\xeb\xe0",
     "\u0417\u0435\u043c\u0444\u0438\u0440\u0430 - \u0418\u0441\u043a\u0430\u043b\u0430"},
    {"\xd1\xef\xeb\xe8\xed - \xc2\xfb\xf5\xee\xe4\xe0 \xed\xe5\xf2",
     "\u0421\u043f\u043b\u0438\u043d - \u0412\u044b\u0445\u043e\u0434\u0430 \u043d\u0435\u0442"},
    {"\xc4\xc4\xd2 - \xd7\xf2\xee \xf2\xe0\xea\xee\xe5 \xee\xf1\xe5\xed\xfc",
     "\u0414\u0414\u0422 - \u0427\u0442\u043e \u0442\u0430\u043a\u043e\u0435 "
     "\u043e\u0441\u0435\u043d\u044c"},
};

// The audio with a metadata block after every kInterval bytes; the titles
// follow one another, each for a quarter of the blocks.
QByteArray icyStream(const QByteArray& audio) {
    const qsizetype blocks = audio.size() / kInterval;
    const qsizetype each = std::max<qsizetype>(1, blocks / std::size(kTitles));
    QByteArray out;
    for (qsizetype i = 0; i < blocks; ++i) {
        const QByteArray& title =
            kTitles[std::min<qsizetype>(i / each, std::size(kTitles) - 1)].first;
        QByteArray metadata = "StreamTitle='" + title + "';";
        metadata.append((16 - metadata.size() % 16) % 16, '\0');
        out += audio.mid(i * kInterval, kInterval) + char(metadata.size() / 16) + metadata;
    }
    return out;
}

// What the history holds, as "Artist - Title".
QStringList historyTitles(const E2eSandbox& sandbox) {
    QStringList titles;
    for (const HistoryEntry& entry : decodeHistory(sandbox.readFile(kHistoryFileName))) {
        titles << (entry.artist.isEmpty() ? entry.title
                                          : entry.artist + QStringLiteral(" - ") + entry.title);
    }
    return titles;
}

// A station that sends Windows-1251 titles: once its third title has come,
// the program has guessed the encoding and keeps it, and from then on the
// titles read as Cyrillic everywhere, the history among them.
TEST(TitleEncodingProgram, Windows1251TitlesAreGuessedAndReadAsCyrillic) {
    ASSERT_EQ(writeToneFile(QStringLiteral("tone.mp3"), 8.0), QString());
    QFile tone(QStringLiteral("tone.mp3"));
    ASSERT_TRUE(tone.open(QIODevice::ReadOnly));
    LoopbackHttpServer server;
    LoopbackHttpServer::Response radio{
        200,
        icyStream(tone.readAll()),
        {"Content-Type: audio/mpeg", "icy-metaint: " + QByteArray::number(kInterval)}};
    radio.withLength = false;
    server.route("/radio", radio);

    E2eSandbox sandbox;
    ASSERT_EQ(sandbox.error(), QString());
    const QString address = server.url("/radio");
    ASSERT_TRUE(
        sandbox.writeFile(QStringLiteral("Stations.settings"),
                          E2eSandbox::stationsBytes({{QStringLiteral("Cyrillic"), address}})));
    ASSERT_TRUE(sandbox.writeFile(QStringLiteral("Settings.settings"),
                                  E2eSandbox::settingsBytes(0, true, true)));
    QProcess& process = sandbox.start();
    ASSERT_TRUE(sandbox.becomesRunningCopy(process)) << sandbox.output(process).toStdString();

    const QString last = QString::fromUtf8(kTitles[std::size(kTitles) - 1].second);
    ASSERT_TRUE(
        E2eSandbox::waitFor([&] { return historyTitles(sandbox).contains(last); }, kE2ePlayMs))
        << historyTitles(sandbox).join(QLatin1Char('|')).toStdString();
    // Before the guess the first titles read as Windows-1252; the third is
    // the one that made it sure, and the stream, played again, reads as
    // Cyrillic from its start.
    const QStringList heard = historyTitles(sandbox);
    const QStringList before = {QString::fromLatin1(kTitles[0].first),
                                QString::fromLatin1(kTitles[1].first)};
    QStringList after;
    for (const auto& [raw, text] : kTitles) {
        after << QString::fromUtf8(text);
    }
    ASSERT_FALSE(heard.isEmpty());
    EXPECT_TRUE(before.contains(heard.front())) << heard.front().toStdString();
    const qsizetype firstCyrillic = heard.indexOf(after[2]);
    ASSERT_GE(firstCyrillic, 1);
    for (qsizetype i = 0; i < heard.size(); ++i) {
        EXPECT_TRUE((i < firstCyrillic ? before : after).contains(heard[i]))
            << i << " " << heard[i].toStdString();
    }

    const QSettings conf(sandbox.configPath(QStringLiteral("orvanta/orvanta.conf")),
                         QSettings::IniFormat);
    EXPECT_EQ(conf.value(QStringLiteral("TitleEncodings/1/address")).toString(), address);
    EXPECT_EQ(conf.value(QStringLiteral("TitleEncodings/1/encoding")).toString(),
              QStringLiteral("windows-1251"));
    EXPECT_EQ(conf.value(QStringLiteral("TitleEncodings/1/guessed")).toString(),
              QStringLiteral("true"));
    EXPECT_EQ(conf.value(QStringLiteral("TitleEncodings/size")).toInt(), 1);
}

}  // namespace
