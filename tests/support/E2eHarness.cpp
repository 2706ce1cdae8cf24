/*
 * Runs the program against a local station and a pseudo-terminal display, and compares what
 * reaches that display. LocalStation starts a script and reads the values it leaves in a file;
 * DisplayPty gathers bytes on a reader thread; displayProtocol builds the expected bytes and
 * searches the received ones. E2eSandbox makes private directories, writes its display's port name
 * into a registry file, starts processes there and polls until a condition holds. The constructors
 * do not throw on a failed step but leave a message in m_error, so that has to be looked at first.
 */
#include "support/E2eHarness.h"

#include "app/SharedSlots.h"
#include "support/DesktopSession.h"
#include "ui/DialogTemplate.h"
#include "ui/Resources.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// In milliseconds: the start command gets five minutes, the stop command one, and a killed script
// is also given that one minute to go away.
constexpr int kScriptMs = 300000;
constexpr int kStopMs = 60000;
constexpr int kColumns = 20;
// One less than the columns. A scrolled window of a long title has exactly this length, which is
// how scrollPositions recognises one.
constexpr int kMaxText = 19;
// Stands between the end of the title and its next beginning; its five characters count in the
// scroll cycle.
const QString kSeparator = QStringLiteral(" >>> ");

QString script() {
    return QStringLiteral(ORVANTA_SOURCE_DIR "/scripts/local-station");
}

// Runs local-station; empty when it succeeded, else its output.
QString runStationScript(const QString& command, const QString& directory, int timeoutMs) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("bash"), {script(), command, directory});
    if (!process.waitForFinished(timeoutMs)) {
        // The second wait lets the killed process end before its remaining output is read and the
        // QProcess is destroyed.
        process.kill();
        process.waitForFinished(kStopMs);
        return QStringLiteral("local-station %1 did not finish: ").arg(command) +
               QString::fromUtf8(process.readAll());
    }
    // Both are checked because the exit code means nothing after a crash.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return QStringLiteral("local-station %1 failed: ").arg(command) +
               QString::fromUtf8(process.readAll());
    }
    return {};
}

// A static inside a function is made on first use, so it does not depend on the order in which
// globals are set up. shared() fills the slot and the test environment empties it.
std::unique_ptr<LocalStation>& sharedSlot() {
    static std::unique_ptr<LocalStation> station;
    return station;
}

// Stops the shared station while the application object still exists.
class SharedStationEnvironment : public ::testing::Environment {
public:
    void TearDown() override { sharedSlot().reset(); }
};

// Registered while globals are initialised, before any test runs. GoogleTest takes ownership of
// the object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const kSharedStationEnvironment =
    ::testing::AddGlobalTestEnvironment(new SharedStationEnvironment);

}  // namespace

// --- LocalStation -------------------------------------------------------------

LocalStation::LocalStation() {
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary directory for the station");
        return;
    }
    m_error = runStationScript(QStringLiteral("start"), m_dir.path(), kScriptMs);
    if (!m_error.isEmpty()) {
        return;
    }
    QFile env(m_dir.filePath(QStringLiteral("station.env")));
    if (!env.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("the station wrote no station.env");
        return;
    }
    // Accepts only KEY='value' lines: PORT='8000' stores 8000 under PORT, while a line without the
    // quotes, or with a quote inside the value, is skipped.
    static const QRegularExpression line(QStringLiteral("^([A-Z0-9_]+)='([^']*)'$"));
    for (const QString& text : QString::fromUtf8(env.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch()) {
            m_values.insert(match.captured(1), match.captured(2));
        }
    }
}

LocalStation::~LocalStation() {
    // The state file decides, not m_error, so a start that failed after writing it is still
    // followed by a stop. The directory member outlives this body, so the script can still use it.
    if (m_dir.isValid() && QFile::exists(m_dir.filePath(QStringLiteral("station.state")))) {
        const QString failed = runStationScript(QStringLiteral("stop"), m_dir.path(), kStopMs);
        if (!failed.isEmpty()) {
            ADD_FAILURE() << failed.toStdString();
        }
    }
}

// Empty parts are dropped: "A|B||C" gives A, B and C.
QStringList LocalStation::titles(const QString& key) const {
    return value(key).split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

// The first call waits for the start script. Later calls get the same station, even one that
// failed to start; there is no second try.
LocalStation& LocalStation::shared() {
    std::unique_ptr<LocalStation>& station = sharedSlot();
    if (!station) {
        station = std::make_unique<LocalStation>();
    }
    return *station;
}

// --- DisplayPty ---------------------------------------------------------------

DisplayPty::DisplayPty() {
    if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0) {
        m_error = QStringLiteral("openpty: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    // Raw mode switches off echo and output processing. Otherwise the terminal could turn LF into
    // CR LF, and the exact byte comparisons would not match.
    termios raw{};
    ::tcgetattr(m_slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(m_slave, TCSANOW, &raw);
    m_portName = QFile::decodeName(::ttyname(m_slave));
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("pipe: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_reader = std::thread([this] { read(); });
}

DisplayPty::~DisplayPty() {
    // Joinable only if the constructor reached its last step. The value of the byte does not
    // matter: the pipe becoming readable ends a poll that has no timeout of its own.
    if (m_reader.joinable()) {
        const char stop = 0;
        [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &stop, 1);
        m_reader.join();
    }
    for (int fd : {m_wake[0], m_wake[1], m_slave, m_master}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void DisplayPty::read() {
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[1].revents != 0) {
            return;
        }
        if (fds[0].revents == 0) {
            continue;
        }
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            // Held for the append alone, not during poll or read, so bytes() and size() never wait
            // for the program to write.
            const std::lock_guard lock(m_mutex);
            m_bytes.append(buffer, n);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            // EIO comes while nobody holds the serial side; it is held here, so only a real
            // failure.
            return;
        }
    }
}

// The copy is taken under the lock; what the reader appends later does not change it.
QByteArray DisplayPty::bytes() const {
    const std::lock_guard lock(m_mutex);
    return m_bytes;
}

qsizetype DisplayPty::size() const {
    const std::lock_guard lock(m_mutex);
    return m_bytes.size();
}

void DisplayPty::releaseExclusive() {
    ::ioctl(m_slave, TIOCNXCL);
}

// --- displayProtocol ----------------------------------------------------------

namespace displayProtocol {

QByteArray cells(const QString& text) {
    QByteArray out;
    for (const QChar c : text) {
        out.append(static_cast<char>(c.unicode() & 0xFF));
    }
    return out;
}

QByteArray centred(const QString& text) {
    QByteArray line("\r");
    // The division rounds down: the 13 characters of "Radio STOPPED" get (20 - 13) / 2 = 3 spaces,
    // 18 characters get 1, and an empty text gives 10. From 19 characters on there is no padding
    // and the text is cut.
    if (text.size() < kMaxText) {
        line.append(QByteArray((kColumns - text.size()) / 2, ' '));
    }
    return line + cells(text.left(kMaxText));
}

// Splits at the first separator only: "A - B - C" gives "B - C". A track without a separator has
// an empty title, and nowPlaying then puts the whole track on the artist line.
QString titleOf(const QString& track) {
    return track.section(QStringLiteral(" - "), 1);
}

QByteArray nowPlaying(const QString& track) {
    const QString artist = track.section(QStringLiteral(" - "), 0, 0);
    return "\r\n" + centred(artist) + "\r\n" + centred(titleOf(track));
}

// The short form is not empty: its middle line is a CR and ten spaces, which blanks part of the
// line.
QByteArray stopBlock(bool extended) {
    return "\r\n" + centred(extended ? QStringLiteral("Radio STOPPED") : QString()) + "\r\n";
}

// The copies let a window run past the end of the title. With 24 characters the cycle is 29, and
// position 24 shows the five of the separator followed by the first 14 of the title.
QByteArray scrollWindow(const QString& title, int pos) {
    const QString endless = title + kSeparator + title + kSeparator + title;
    return cells(endless.mid(pos, kMaxText));
}

std::optional<QString> trackShown(const QByteArray& bytes, const QStringList& tracks) {
    std::optional<QString> first;
    qsizetype firstAt = -1;
    for (const QString& track : tracks) {
        const qsizetype at = bytes.indexOf(nowPlaying(track));
        // The earliest place in the bytes wins, not the order of the list. Tracks that look alike
        // once cut to 19 characters match at the same place, and then the one listed first is
        // kept.
        if (at >= 0 && (firstAt < 0 || at < firstAt)) {
            first = track;
            firstAt = at;
        }
    }
    return first;
}

std::optional<QString> clockAfterStopBlock(const QByteArray& bytes, bool extended) {
    const QString block = QRegularExpression::escape(QString::fromLatin1(stopBlock(extended)));
    // The seven spaces are the centring of a five-character clock: (20 - 5) / 2 = 7. Of the two
    // CRs, one is the tick's and one begins the centred line. Latin-1 maps each byte to one
    // character, so the pattern sees the stream unchanged.
    const QRegularExpression pattern(QStringLiteral("(?:%1)+\\r\\r {7}(\\d\\d:\\d\\d)").arg(block));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(bytes));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1);
}

std::vector<int> scrollPositions(const QByteArray& bytes, const QString& title) {
    std::vector<int> positions;
    const QByteArray lines = "\r\n" + centred(title);
    const qsizetype start = bytes.indexOf(lines);
    if (start < 0) {
        return positions;
    }
    // Each tick rewrites the line with CR and a window; the next track's
    // lines begin with LF.
    const QByteArray rest = bytes.mid(start + lines.size());
    const qsizetype end = rest.indexOf('\n');
    const int cycle = static_cast<int>(title.size() + kSeparator.size());
    for (const QByteArray& shown : rest.left(end < 0 ? rest.size() : end).split('\r')) {
        // Drops pieces that are no full window: the empty one before the first CR, or a window of
        // which only a part has arrived yet.
        if (shown.size() != kMaxText) {
            continue;
        }
        // Tries the positions of one cycle from 0 up, so if two windows look the same the lower
        // position is reported.
        int pos = 0;
        while (pos < cycle && scrollWindow(title, pos) != shown) {
            ++pos;
        }
        if (pos == cycle) {
            // Misfits are added one by one; only a valid position equal to the last entry is
            // merged.
            positions.push_back(-1);
        } else if (positions.empty() || positions.back() != pos) {
            positions.push_back(pos);
        }
    }
    return positions;
}

std::string readable(const QByteArray& bytes) {
    constexpr qsizetype kShown = 3000;
    std::string out = bytes.size() > kShown ? "..." : "";
    for (const char c : bytes.right(kShown)) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c >= 0x20 && c < 0x7F) {
            out += c;
        } else {
            char hex[8];
            // The cast keeps a high byte at two digits: 0xE9 gives \xe9 even where char is signed.
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
            out += hex;
        }
    }
    return out;
}

QStringList clockTexts(qint64 from, qint64 to) {
    QStringList texts;
    // Half-minute steps cannot jump over a minute, and the extra minute at both ends allows for a
    // clock drawn just before or after. With both arguments at 12:00:10 the samples run from
    // 11:59:10 to 12:01:10 and give 11:59, 12:00 and 12:01, in local time.
    for (qint64 t = from - 60; t <= to + 60; t += 30) {
        const QString text = QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("hh:mm"));
        if (!texts.contains(text)) {
            texts << text;
        }
    }
    return texts;
}

}  // namespace displayProtocol

// --- E2eSandbox ---------------------------------------------------------------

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
    QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    if (!setPortName(m_display.portName())) {
        m_error = QStringLiteral("cannot write the registry file");
    }
}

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

E2eSandbox::~E2eSandbox() {
    // Done in the body because the temporary directory and the display are members and go
    // afterwards; the processes should have ended before that. Each gets ten seconds to end by
    // itself before it is killed.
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

bool E2eSandbox::writeFile(const QString& name, const QByteArray& bytes) const {
    QSaveFile file(workPath(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QByteArray E2eSandbox::readFile(const QString& name) const {
    QFile file(workPath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray E2eSandbox::stationsBytes(const std::vector<std::pair<QString, QString>>& stations) {
    QByteArray bytes;
    for (const auto& [name, address] : stations) {
        bytes += name.toLatin1() + "\r\n" + address.toLatin1() + "\r\n";
    }
    return bytes;
}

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
        // Without a desktop the program must not reach the screen of whoever runs the tests, so
        // the display variables go and Qt draws offscreen.
        environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    // GStreamer's fakesink throws the sound away, and sync=true makes it do so at playing speed
    // instead of as fast as data comes.
    environment.insert(QStringLiteral("ORVANTA_AUDIO_SINK"), QStringLiteral("fakesink sync=true"));
    return environment;
}

QProcess& E2eSandbox::start(const QStringList& words) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    process->setWorkingDirectory(m_work);
    // A file, not a pipe: nobody has to read it while the test waits elsewhere.
    const QString log = m_root.filePath(QStringLiteral("orvanta-%1.log").arg(m_started.size()));
    process->setStandardOutputFile(log, QIODevice::Append);
    process->setStandardErrorFile(log, QIODevice::Append);
    // Lets output() find the log again from the process alone.
    process->setProperty("log", log);
    process->start(QStringLiteral(ORVANTA_BINARY), words);
    EXPECT_TRUE(process->waitForStarted(kE2eStartMs)) << process->errorString().toStdString();
    m_started.push_back(std::move(process));
    // The vector holds pointers, so this reference stays valid when later starts make it grow. The
    // sandbox keeps ownership.
    return *m_started.back();
}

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

bool E2eSandbox::becomesRunningCopy(QProcess& process) {
    SharedSlots::Opened opened = SharedSlots::open(m_runtime.toStdString(), ORVANTA_BINARY);
    if (!opened.slots) {
        ADD_FAILURE() << opened.error;
        return false;
    }
    const auto pid = static_cast<std::int32_t>(process.processId());
    // An exit also ends the wait, so a crash does not cost the whole timeout; the state check
    // after the wait then turns that case into false.
    return waitFor(
               [&] {
                   return process.state() != QProcess::Running ||
                          opened.slots->hWnd().load() == pid;
               },
               kE2eStartMs) &&
           process.state() == QProcess::Running;
}

bool E2eSandbox::waitFor(const std::function<bool()>& done, int timeoutMs) {
    return DesktopSession::waitFor(done, timeoutMs);
}

bool E2eSandbox::waitForDisplay(qsizetype mark, const std::function<bool(const QByteArray&)>& found,
                                int timeoutMs) {
    // Each poll looks at everything since the mark, not just the newest bytes, so a sequence that
    // arrives in several reads is still found.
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
            for (const QString& window : m_desktop->windowsNamed(QStringLiteral("^Orvanta$"))) {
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

std::optional<QPoint> E2eSandbox::controlCentre(const QString& window, int controlId) {
    const std::optional<QRect> frame = m_desktop->geometry(window);
    if (!frame) {
        return std::nullopt;
    }
    const DialogSpec& mainTemplate = res::dialog(res::IDD_ORVANTA_DIALOG);
    for (const ControlSpec& control : mainTemplate.controls) {
        if (control.id == controlId) {
            const QPoint centre = control.rect.center();
            // Scales from template units to the window's real size. With the frame at x = 100 and
            // 600 wide, a template 300 wide and a centre at 50, x is 100 + 50 * 600 / 300 = 200.
            // Multiplying first keeps the integer division from losing the fraction early.
            return QPoint(frame->x() + centre.x() * frame->width() / mainTemplate.size.width(),
                          frame->y() + centre.y() * frame->height() / mainTemplate.size.height());
        }
    }
    return std::nullopt;
}

void E2eSandbox::pressKey(const QString& window, const QString& key) {
    // There is no window manager: the window takes the focus directly.
    m_desktop->run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), window});
    m_desktop->run(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
}
