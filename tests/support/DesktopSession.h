#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The main window's title as xdotool matches it: "Orvanta", or a station's
// name before it ("Radio One – Orvanta"); "About Orvanta" does not match.
inline const QString kMainWindowTitle = QStringLiteral("^(.+ .+ )?Orvanta$");

// A private desktop for tests of real desktop peers: an Xvfb server on a free
// display and a session bus of its own, plus the helper programs a test starts
// on them (tray hosts, notification daemons, the program under test). Every
// process it started ends with it, newest first. The test reaches the bus
// through its own connection and the X server through xdotool and xwininfo.
// Main thread only; the test must spin the event loop (waitFor) while peers
// call into objects it serves on the bus.
class DesktopSession {
public:
    DesktopSession();
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Empty when the display and the bus are up, else what failed.
    const QString& error() const { return m_error; }

    const QString& display() const { return m_display; }
    const QString& busAddress() const { return m_busAddress; }
    QDBusConnection bus() const;
    // The environment for programs on this desktop, Qt ones on X11.
    QProcessEnvironment environment() const;

    // Starts program on this desktop; its output is kept for output().
    QProcess& start(const QString& program, const QStringList& arguments,
                    const QString& workingDirectory = {}, const QProcessEnvironment& extra = {});
    // Runs a short tool to its end (half a minute at most) and gives its output.
    QString run(const QString& program, const QStringList& arguments);
    // Everything process has written to standard output so far.
    static QString output(QProcess& process);
    // Ends one process this session started, politely first.
    static void stop(QProcess& process);

    // Spins the event loop until done() or the deadline.
    static bool waitFor(const std::function<bool()>& done, int timeoutMs = 30000);

    // X windows whose name matches the regular expression, in stacking order.
    QStringList windowsNamed(const QString& pattern);
    std::optional<QRect> geometry(const QString& window);
    bool isViewable(const QString& window);
    // The window ids below window, with their names, as xwininfo shows the tree.
    QString tree(const QString& window);
    // Starts the accessibility bus of this desktop, as a desktop session does,
    // and waits until the session bus knows it; false when it did not come up.
    bool startAccessibilityBus(int timeoutMs = 30000);
    // Starts an XEmbed tray panel at the bottom right; *panel gets its window
    // id once it shows, empty when it did not.
    QProcess& startTrayPanel(QString* panel, int timeoutMs = 30000);
    // The place on screen of Orvanta's icon embedded in the tray panel, once it is there.
    std::optional<QRect> embeddedIcon(const QString& panel);
    void click(const QPoint& at, int button = 1, int repeat = 1);
    void moveMouse(const QPoint& at);

private:
    QString m_error;
    QString m_display;
    QString m_busAddress;
    QString m_connectionName;
    std::vector<std::unique_ptr<QProcess>> m_started;
};
