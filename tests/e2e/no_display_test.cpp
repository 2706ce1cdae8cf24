/*
 * Runs the built program as a child process with no display it can open, and checks how it gives
 * up. One case removes DISPLAY; the other points it at a loopback display number whose port
 * refused a connection just before. Both cases share the same checks: a normal exit with code 1
 * and a single line on standard error.
 */
#include <gtest/gtest.h>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace {

// A display on loopback with no X server: nothing accepts on its port.
QString deadDisplay() {
    for (int number = 97; number < 200; ++number) {
        const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool refused =
            ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0;
        ::close(probe);
        if (refused) {
            return QStringLiteral("127.0.0.1:%1").arg(number);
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
        // The child inherits the tester's own environment, so the Wayland display is dropped and
        // Qt is held to its X11 plugin; otherwise a real desktop session could give the program a
        // window.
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
        // One line feed in all, together with the check below that the text ends with it, means
        // nothing else was printed before or after the message.
        EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
        EXPECT_TRUE(err.endsWith(QLatin1Char('\n'))) << err.toStdString();
    }
}

}  // namespace
