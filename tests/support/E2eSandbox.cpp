/*
 * Prepares private directories and a registry file, then runs the program in them and watches it
 * through its log files, shared slots, the pseudo-terminal and, when there is a desktop, its X
 * windows. The constructor must succeed before anything is started, because the environment of
 * each program is built from the directories it creates. Starting goes through one method that
 * keeps the process until destruction; the other launch methods add the waiting and the input
 * files. Waits spin the event loop, while window input goes through xdotool.
 */
#include "support/E2eSandbox.h"

#include "app/SharedSlots.h"
#include "support/DesktopSession.h"
#include "support/TestAudio.h"
#include "ui/DialogTemplate.h"
#include "ui/Resources.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

// The members, the pseudo-terminal among them, are already built when the body runs, so it only
// checks their state. A failure returns early with the error set and leaves the later steps
// undone; callers check error() before they start a program.
E2eSandbox::E2eSandbox(DesktopSession* desktop) : m_desktop(desktop) {
    if (!m_root.isValid()) {
        m_error = QStringLiteral("no temporary directory");
        return;
    }
    if (!m_display.error().isEmpty()) {
        m_error = m_display.error();
        return;
    }
    m_work = m_root.filePath(QStringLiteral("work"));
    m_config = m_root.filePath(QStringLiteral("config"));
    m_runtime = m_root.filePath(QStringLiteral("run"));
    for (const QString& dir : {m_work, m_config + QStringLiteral("/orvanta"), m_runtime}) {
        QDir().mkpath(dir);
    }
    // The XDG base directory specification wants the runtime directory to be accessible to its
    // owner alone.
    QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    if (!setPortName(m_display.portName())) {
        m_error = QStringLiteral("cannot write the registry file");
    }
}

// Opening for writing truncates, so each call replaces the whole registry file and puts the other
// serial settings back to the values below. It needs the config directory that the constructor
// makes.
bool E2eSandbox::setPortName(const QString& portName) {
    QFile registry(m_config + QStringLiteral("/orvanta/registry.reg"));
    if (!registry.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QByteArray text =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Orvanta]\r\n\"Port Name\"=\"" +
        portName.toUtf8() +
        "\"\r\n\"Baud Rate\"=\"9600\"\r\n\"Data Bits\"=\"8\"\r\n"
        "\"Stop Bits\"=\"1\"\r\n\"Parity\"=\"n\"\r\n"
        "\"Auto Connect\"=dword:00000000\r\n";
    return registry.write(text) == text.size();
}

// Processes are stopped oldest first, each with up to ten seconds to end politely before it is
// killed. This happens in the body, while the pseudo-terminal and the temporary directory still
// exist, so a program that is shutting down can still use both.
E2eSandbox::~E2eSandbox() {
    for (const auto& process : m_started) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(10000)) {
                process->kill();
                process->waitForFinished(10000);
            }
        }
    }
}

QString E2eSandbox::workPath(const QString& name) const {
    return m_work + QLatin1Char('/') + name;
}

QString E2eSandbox::screenshotPath(const QString& name) const {
    const QString directory = qEnvironmentVariable("ORVANTA_E2E_SCREENSHOT_DIR");
    return directory.isEmpty() ? workPath(name) : QDir(directory).filePath(name);
}

// The bytes go to a temporary file that commit() renames over the target, so a reader finds the
// old content or the new, not half of it. If a step fails, commit() is not reached and the old
// file stays.
bool E2eSandbox::writeFile(const QString& name, const QByteArray& bytes) const {
    QSaveFile file(workPath(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray E2eSandbox::readFile(const QString& name) const {
    QFile file(workPath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each station takes two lines ended by CR and LF, name first, so two stations make four lines; an
// empty list makes an empty file.
QByteArray E2eSandbox::stationsBytes(const std::vector<std::pair<QString, QString>>& stations) {
    QByteArray bytes;
    for (const auto& [name, address] : stations) {
        bytes += name.toLatin1() + "\r\n" + address.toLatin1() + "\r\n";
    }
    return bytes;
}

// The position of a line carries its meaning, so the empty third line must stay. For (2, true,
// false) the lines are "2", "Playing", "", "Start Normally", "Not Extended Stop" and "Time Only".
QByteArray E2eSandbox::settingsBytes(int selected, bool playing, bool extendedStop) {
    return QByteArray::number(selected) + "\r\n" + (playing ? "Playing" : "Stopped") +
           "\r\n\r\nStart Normally\r\n" + (extendedStop ? "Extended Stop" : "Not Extended Stop") +
           "\r\nTime Only\r\n";
}

QProcessEnvironment E2eSandbox::environment() const {
    QProcessEnvironment environment;
    if (m_desktop != nullptr) {
        environment = m_desktop->environment();
    } else {
        environment = QProcessEnvironment::systemEnvironment();
        // Without a private desktop the program must not find the one the tests were launched
        // from, so both display variables are dropped before the offscreen platform is chosen.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    environment.insert(QStringLiteral("ORVANTA_AUDIO_SINK"), QString::fromLatin1(testAudioSink()));
    // Set last, so a test's own variable replaces any value chosen above, even the directories or
    // the audio sink.
    for (const auto& [name, value] : m_variables) {
        environment.insert(name, value);
    }
    return environment;
}

// A failed start is recorded as a test failure but does not return early: the process is kept and
// returned all the same. The reference stays valid when more programs start, because the vector
// moves the owning pointers and not the processes.
QProcess& E2eSandbox::start(const QStringList& words) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    process->setWorkingDirectory(m_work);
    // A file, not a pipe: nobody has to read it while the test waits elsewhere.
    const QString log = m_root.filePath(QStringLiteral("orvanta-%1.log").arg(m_started.size()));
    // Both streams share one file; appending keeps either from overwriting what the other wrote.
    process->setStandardOutputFile(log, QIODevice::Append);
    process->setStandardErrorFile(log, QIODevice::Append);
    // output() finds the log through this property, so it works for processes started here.
    process->setProperty("log", log);
    process->start(QStringLiteral(ORVANTA_BINARY), words);
    EXPECT_TRUE(process->waitForStarted(kE2eStartMs)) << process->errorString().toStdString();
    m_started.push_back(std::move(process));
    return *m_started.back();
}

// The status stays -1 when the program crashed or did not end in time. In the latter case it keeps
// running until the sandbox is destroyed, and the output holds what it had written by then.
E2eSandbox::Ended E2eSandbox::run(const QStringList& words) {
    QProcess& process = start(words);
    Ended ended;
    ended.finished = process.waitForFinished(kE2eStartMs);
    if (ended.finished && process.exitStatus() == QProcess::NormalExit) {
        ended.status = process.exitCode();
    }
    ended.output = output(process);
    return ended;
}

QString E2eSandbox::output(const QProcess& process) const {
    QFile log(process.property("log").toString());
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// The wait ends on either event, a process that has stopped or its id in the slot, so a program
// that dies early does not use up the whole bound. The state is checked again afterwards because
// the wait alone does not tell which of the two happened.
bool becomesRunningCopy(QProcess& process, SharedSlots& slots) {
    const auto pid = static_cast<std::int32_t>(process.processId());
    return E2eSandbox::waitFor(
               [&] { return process.state() != QProcess::Running || slots.hWnd().load() == pid; },
               kE2eStartMs) &&
           process.state() == QProcess::Running;
}

bool E2eSandbox::becomesRunningCopy(QProcess& process) {
    // The slots are opened in the same runtime directory that the program receives as
    // XDG_RUNTIME_DIR; with another directory the two would not meet.
    SharedSlots::Opened opened = SharedSlots::open(m_runtime.toStdString(), ORVANTA_BINARY);
    if (!opened.slots) {
        ADD_FAILURE() << opened.error;
        return false;
    }
    // The leading colons are needed: inside the class the member of the same name hides the free
    // function.
    return ::becomesRunningCopy(process, *opened.slots);
}

QProcess* E2eSandbox::startRunningCopy(const QStringList& words) {
    QProcess& process = start(words);
    if (!becomesRunningCopy(process)) {
        ADD_FAILURE() << "the program did not become the running copy:\n"
                      << output(process).toStdString();
        return nullptr;
    }
    return &process;
}

QProcess* E2eSandbox::startRunningCopy(const std::vector<std::pair<QString, QString>>& stations,
                                       const QByteArray& settings, const QStringList& words) {
    // Both files are written before the start, so the program finds them in its working directory
    // from its first moment.
    if (!writeFile(QStringLiteral("Stations.settings"), stationsBytes(stations)) ||
        !writeFile(QStringLiteral("Settings.settings"), settings)) {
        ADD_FAILURE() << "cannot write the stations and settings files";
        return nullptr;
    }
    return startRunningCopy(words);
}

bool E2eSandbox::waitFor(const std::function<bool()>& done, int timeoutMs) {
    return DesktopSession::waitFor(done, timeoutMs);
}

bool E2eSandbox::waitForDisplay(qsizetype mark, const std::function<bool(const QByteArray&)>& found,
                                int timeoutMs) {
    // Each check passes everything since mark, not just the newest bytes, so a sequence that
    // arrives in pieces is still found. Taking mark from the display's size before an action
    // leaves out earlier output.
    return waitFor([&] { return found(m_display.bytesFrom(mark)); }, timeoutMs);
}

QString E2eSandbox::findMainWindow() {
    if (m_desktop == nullptr) {
        return {};
    }
    // The application's other windows share its name; the main window is the big one.
    QString found;
    waitFor(
        [&] {
            for (const QString& window : m_desktop->windowsNamed(kMainWindowTitle)) {
                // A window can vanish between the listing and this query, so a missing geometry
                // skips it and the next round lists afresh.
                const std::optional<QRect> rect = m_desktop->geometry(window);
                if (rect && rect->width() > 200 && m_desktop->isViewable(window)) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        kE2eStartMs);
    return found;
}

// Maps template units to screen pixels by the ratio of the window's real size to the template's. A
// centre at x = 50 in a template 200 wide, shown 400 wide at screen x = 10, lands at 10 + 50 * 400
// / 200 = 110. Multiplying first keeps the integer division from losing the fraction. The sandbox
// must have a desktop; an unknown control gives nothing.
std::optional<QPoint> E2eSandbox::controlCentre(const QString& window, int controlId) {
    const std::optional<QRect> frame = m_desktop->geometry(window);
    if (!frame) {
        return std::nullopt;
    }
    const DialogSpec& mainTemplate = res::dialog(res::IDD_ORVANTA_DIALOG);
    for (const ControlSpec& control : mainTemplate.controls) {
        if (control.id == controlId) {
            const QPoint centre = control.rect.center();
            return QPoint(frame->x() + centre.x() * frame->width() / mainTemplate.size.width(),
                          frame->y() + centre.y() * frame->height() / mainTemplate.size.height());
        }
    }
    return std::nullopt;
}

QString E2eSandbox::findWindow(const QString& title) {
    if (m_desktop == nullptr) {
        return {};
    }
    QString found;
    waitFor(
        [&] {
            // The title is escaped and anchored at both ends, so its punctuation is literal and a
            // longer title containing it does not match.
            const QString pattern = QLatin1Char('^') + QRegularExpression::escape(title) + u'$';
            for (const QString& window : m_desktop->windowsNamed(pattern)) {
                if (m_desktop->isViewable(window)) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        kE2eStartMs);
    return found;
}

void E2eSandbox::typeText(const QString& window, const QString& text) {
    // The focus comes first because xdotool types into whichever window holds it; run() waits for
    // the tool to end, which keeps the order.
    m_desktop->run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), window});
    m_desktop->run(QStringLiteral("xdotool"), {QStringLiteral("type"), text});
}

void E2eSandbox::pressKey(const QString& window, const QString& key) {
    // There is no window manager: the window takes the focus directly.
    m_desktop->run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), window});
    m_desktop->run(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
}
