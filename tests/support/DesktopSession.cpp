/*
 * Gives a test a desktop of its own: an Xvfb display and a private D-Bus session bus, with
 * programs started against both. The constructor brings up the display first and then the bus, and
 * leaves a message in m_error at the first step that fails. Long-running programs go through
 * start(), which keeps them in m_started until the destructor stops them, while short tools go
 * through run(), which waits for their output. Windows are found, measured and clicked by running
 * xdotool and xwininfo and reading what they print. Waiting is done by polling in waitFor(), which
 * keeps Qt's events going meanwhile.
 */
#include "support/DesktopSession.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <atomic>

namespace {

constexpr int kStartMs = 30000;
constexpr int kToolMs = 30000;
// The dynamic property in which each started process carries the output read from it so far.
const char kCaptured[] = "capturedOutput";

// Numbers the sessions of this test process, so that their bus connections and display files get
// different names.
std::atomic<int> sessionCount{0};

// Reading drains the process's buffer, so the new bytes are added to those already kept. Both the
// readyRead signal and output() come through here, and neither loses what the other took.
void capture(QProcess& process) {
    const QByteArray more = process.readAllStandardOutput();
    if (!more.isEmpty()) {
        process.setProperty(kCaptured, process.property(kCaptured).toByteArray() + more);
    }
}

}  // namespace

DesktopSession::DesktopSession() {
    m_connectionName = QStringLiteral("desktop-session-%1").arg(++sessionCount);

    // Xvfb picks a free display itself and tells its number on descriptor 3.
    const QString displayFile =
        QDir::current().absoluteFilePath(QStringLiteral("display-%1").arg(sessionCount.load()));
    // A file left by an earlier run would otherwise be taken for the new server's answer.
    QFile::remove(displayFile);
    // The shell opens descriptor 3 on the file, whose path it gets as $0, and exec then replaces
    // it with Xvfb. The process that stop() later terminates is therefore the server itself, not a
    // shell around it.
    start(QStringLiteral("sh"),
          {QStringLiteral("-c"),
           QStringLiteral("exec Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>\"$0\""),
           displayFile});
    // The file exists before the number is in it. The line end shows that the number is complete,
    // so a half-written one is not used.
    const bool displayUp = waitFor(
        [&] {
            QFile file(displayFile);
            return file.open(QIODevice::ReadOnly) && file.readAll().endsWith('\n');
        },
        kStartMs);
    if (!displayUp) {
        m_error = QStringLiteral("Xvfb did not start");
        return;
    }
    QFile file(displayFile);
    file.open(QIODevice::ReadOnly);
    // A file holding "99" and a line end gives ":99".
    m_display = QLatin1Char(':') + QString::fromLatin1(file.readAll().trimmed());

    // Without forking, the daemon stays the child that stop() can end. It prints its address on
    // standard output, where output() finds it.
    QProcess& bus = start(QStringLiteral("dbus-daemon"),
                          {QStringLiteral("--session"), QStringLiteral("--nofork"),
                           QStringLiteral("--print-address=1")});
    if (!waitFor([&] { return output(bus).contains(QLatin1Char('\n')); }, kStartMs)) {
        m_error = QStringLiteral("dbus-daemon did not start");
        return;
    }
    m_busAddress = output(bus).section(QLatin1Char('\n'), 0, 0).trimmed();
    // The local process named bus hides the method, hence this->. This first call opens the
    // connection; later calls with the same name get the same one.
    if (!this->bus().isConnected()) {
        m_error = QStringLiteral("cannot connect to the private bus: ") +
                  this->bus().lastError().message();
    }
}

// The connection is closed while its daemon still runs. The processes then stop in reverse order
// of their start, so programs go before the bus and the display they use.
DesktopSession::~DesktopSession() {
    QDBusConnection::disconnectFromBus(m_connectionName);
    while (!m_started.empty()) {
        stop(*m_started.back());
        m_started.pop_back();
    }
}

QDBusConnection DesktopSession::bus() const {
    return QDBusConnection::connectToBus(m_busAddress, m_connectionName);
}

// The system's environment turned towards this session. WAYLAND_DISPLAY and XAUTHORITY belong to
// the desktop the tests are run from, and would point programs back at it or at its credentials.
QProcessEnvironment DesktopSession::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("XAUTHORITY"));
    return environment;
}

QProcess& DesktopSession::start(const QString& program, const QStringList& arguments,
                                const QString& workingDirectory, const QProcessEnvironment& extra) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = this->environment();
    // Inserted last, so the caller's values win over those of the session.
    environment.insert(extra);
    process->setProcessEnvironment(environment);
    // Error output goes to the test's own; only standard output is captured.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!workingDirectory.isEmpty()) {
        process->setWorkingDirectory(workingDirectory);
    }
    QProcess* raw = process.get();
    // Connected before the start, so that output is collected from the beginning. With the process
    // itself as context, the connection ends with it.
    QObject::connect(raw, &QProcess::readyReadStandardOutput, raw, [raw] { capture(*raw); });
    process->start(program, arguments);
    process->waitForStarted(kStartMs);
    // The vector may move its pointers as it grows, but the process stays where it is, so the
    // returned reference holds until the session is destroyed.
    m_started.push_back(std::move(process));
    return *raw;
}

// Returns everything since the start, not just what is new. Decoding the whole each time keeps a
// character intact whose bytes came in two reads.
QString DesktopSession::output(QProcess& process) {
    capture(process);
    return QString::fromUtf8(process.property(kCaptured).toByteArray());
}

// Asks first and kills after ten seconds. The process stays in m_started; the destructor finds it
// not running and passes over it.
void DesktopSession::stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

// Blocks until the tool ends or its time is up. The exit code is not looked at: a tool that cannot
// start, or finds nothing, gives an empty text, which callers read as no result.
QString DesktopSession::run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    if (!process.waitForFinished(kToolMs)) {
        process.kill();
        process.waitForFinished(kToolMs);
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The condition is tested before the deadline, so it is tried at least once even with no time
// given, and once more after the last sleep. Handling events in between lets process output and
// D-Bus replies arrive.
bool DesktopSession::waitFor(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// The pattern is a regular expression; the result holds one window id per line of output, and is
// empty when nothing matches.
QStringList DesktopSession::windowsNamed(const QString& pattern) {
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--name"), pattern})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Reads lines such as X=10 and WIDTH=300. Moving an edge keeps the size and setting a size keeps
// the corner, so the order of the lines does not matter. Other keys are skipped without being
// counted.
std::optional<QRect> DesktopSession::geometry(const QString& window) {
    const QString shell = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                          QStringLiteral("--shell"), window});
    QRect rect;
    int found = 0;
    for (const QString& line : shell.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        const int value = line.section(QLatin1Char('='), 1).toInt();
        if (key == QLatin1String("X")) {
            rect.moveLeft(value);
        } else if (key == QLatin1String("Y")) {
            rect.moveTop(value);
        } else if (key == QLatin1String("WIDTH")) {
            rect.setWidth(value);
        } else if (key == QLatin1String("HEIGHT")) {
            rect.setHeight(value);
        } else {
            continue;
        }
        ++found;
    }
    // A window that is gone prints no geometry, so fewer than four values mean there is no
    // rectangle to give.
    if (found != 4) {
        return std::nullopt;
    }
    return rect;
}

// Viewable is stricter than mapped: a mapped window inside an unmapped one does not count.
bool DesktopSession::isViewable(const QString& window) {
    return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window})
        .contains(QLatin1String("Map State: IsViewable"));
}

QString DesktopSession::tree(const QString& window) {
    return run(QStringLiteral("xwininfo"),
               {QStringLiteral("-tree"), QStringLiteral("-id"), window});
}

bool DesktopSession::startAccessibilityBus(int timeoutMs) {
    start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
          {QStringLiteral("--launch-immediately")});
    // The launcher having started is not enough; it is ready once its name is registered on the
    // private bus.
    return waitFor(
        [&] {
            return bus().interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value();
        },
        timeoutMs);
}

// The process is returned whether or not the panel showed up, so the caller tells by *panel, which
// is left empty on a timeout.
QProcess& DesktopSession::startTrayPanel(QString* panel, int timeoutMs) {
    QProcess& trayer =
        start(QStringLiteral("trayer"),
              {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
               QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
               QStringLiteral("--width"), QStringLiteral("120"), QStringLiteral("--heighttype"),
               QStringLiteral("pixel"), QStringLiteral("--height"), QStringLiteral("32")});
    waitFor(
        [&] {
            const QStringList panels = windowsNamed(QStringLiteral("^panel$"));
            *panel = panels.isEmpty() ? QString() : panels.front();
            return !panel->isEmpty();
        },
        timeoutMs);
    return trayer;
}

std::optional<QRect> DesktopSession::embeddedIcon(const QString& panel) {
    // The icon is a window of Orvanta's inside the panel; the last two
    // numbers of its line are its place on the screen.
    static const QRegularExpression iconLine(
        QStringLiteral(R"("Orvanta": \("[^"]*" "[^"]*"\)\s+(\d+)x(\d+)\S*\s+\+(-?\d+)\+(-?\d+))"));
    const QRegularExpressionMatch match = iconLine.match(tree(panel));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // Size is captured before place, hence the order. A line ending in 24x24+4+4  +900+740 gives a
    // 24 by 24 rectangle at 900, 740; the +4+4, relative to the parent, is skipped.
    return QRect(match.captured(3).toInt(), match.captured(4).toInt(), match.captured(1).toInt(),
                 match.captured(2).toInt());
}

void DesktopSession::moveMouse(const QPoint& at) {
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
}

// xdotool clicks wherever the pointer is, so it has to be moved first. With repeat at 2 the clicks
// come 80 ms apart, close enough for a usual double click.
void DesktopSession::click(const QPoint& at, int button, int repeat) {
    moveMouse(at);
    run(QStringLiteral("xdotool"),
        {QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(repeat),
         QStringLiteral("--delay"), QStringLiteral("80"), QString::number(button)});
}
