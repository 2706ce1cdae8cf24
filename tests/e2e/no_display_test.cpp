#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>

namespace {

// A display number with no X server: nothing listens on its socket.
QString deadDisplay() {
    for (int number = 97; number < 200; ++number) {
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        const QString lock = QStringLiteral("/tmp/.X%1-lock").arg(number);
        if (!QFile::exists(socket) && !QFile::exists(lock)) {
            return QStringLiteral(":%1").arg(number);
        }
    }
    return {};
}

// The running copy started where no display can be opened.
TEST(NoDisplay, TheRunningCopySaysSoInOneLineAndExitsWithOne) {
    struct Case {
        const char* name;
        QString display;  // empty: none set
    };
    const Case cases[] = {{"none set", QString()}, {"dead server", deadDisplay()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (c.display.isEmpty()) {
            environment.remove(QStringLiteral("DISPLAY"));
        } else {
            environment.insert(QStringLiteral("DISPLAY"), c.display);
        }
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(ORVANTA_BINARY), {});
        ASSERT_TRUE(process.waitForStarted(30000)) << process.errorString().toStdString();
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_TRUE(err.startsWith(QStringLiteral("orvanta: no usable display: could not connect")))
            << err.toStdString();
        EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
        EXPECT_TRUE(err.endsWith(QLatin1Char('\n'))) << err.toStdString();
    }
}

}  // namespace
