#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The terminal view of the display, run on a captured byte stream: what it
// shows comes from the program's display model.
TEST(DisplayView, ShowsTheLinesOfTheDisplayModel) {
    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("display.raw"));
    const QString snapshot = dir.filePath(QStringLiteral("display.txt"));
    QFile raw(capture);
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    raw.write(
        "\r\n   Radio STOPPED\r\n\r       12:34\r\n\r   Ondes L\xe9g\xe8res\r\n"
        "\r\x01"
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\x7f");
    raw.close();

    QProcess view;
    view.start(QStringLiteral("python3"),
               {QStringLiteral(ORVANTA_SOURCE_DIR "/scripts/display-view"),
                QStringLiteral("--file"), capture, QStringLiteral("--snapshot"), snapshot,
                QStringLiteral("--model"), QStringLiteral(ORVANTA_DISPLAY_LINES)});
    ASSERT_TRUE(view.waitForFinished(60000));
    ASSERT_EQ(view.exitCode(), 0) << view.readAllStandardError().toStdString();

    QFile shown(snapshot);
    ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(shown.readAll()), QStringLiteral("   Radio STOPPED    \n"
                                                                 "       12:34        \n"
                                                                 "   Ondes L\u00e9g\u00e8res    \n"
                                                                 "\u00b7ABCDEFGHIJKLMNOPQRS\n"));
}

}  // namespace
