#pragma once

#include "support/DisplayPty.h"

#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class DesktopSession;
class SharedSlots;

// True once process holds the running copy's role in slots; false as soon as
// it ends or the start bound passes. Spins the event loop, so an end is seen.
bool becomesRunningCopy(QProcess& process, SharedSlots& slots);

// Generous bounds for the end-to-end suite: they only end a wait that would
// otherwise hang, and no test passes or fails by how quickly a peer answers.
inline constexpr int kE2eStartMs = 60000;
inline constexpr int kE2ePlayMs = 90000;

// A private place where the real orvanta binary runs: a working directory, a
// config home whose registry file points the serial port at a DisplayPty and
// a runtime directory of its own, so two sandboxes never meet. Without a
// desktop the program runs on the offscreen platform. Every process started
// here ends with the sandbox. Main thread only.
class E2eSandbox {
public:
    explicit E2eSandbox(DesktopSession* desktop = nullptr);
    ~E2eSandbox();
    E2eSandbox(const E2eSandbox&) = delete;
    E2eSandbox& operator=(const E2eSandbox&) = delete;

    // Empty when the sandbox is usable, else what failed.
    const QString& error() const { return m_error; }
    DisplayPty& display() { return m_display; }
    // Points the stored serial settings at another port name (the pty's at first).
    bool setPortName(const QString& portName);
    QString workPath(const QString& name) const;
    // Where a picture for the documentation goes: $ORVANTA_E2E_SCREENSHOT_DIR
    // when it is set, else the working directory.
    QString screenshotPath(const QString& name) const;
    // A path under the sandbox's XDG_CONFIG_HOME.
    QString configPath(const QString& name) const { return m_config + QLatin1Char('/') + name; }

    // Writes a file of the working directory as these bytes, by rename.
    bool writeFile(const QString& name, const QByteArray& bytes) const;
    QByteArray readFile(const QString& name) const;
    // "name", "address" pairs as the stations file holds them, in Latin-1.
    static QByteArray stationsBytes(const std::vector<std::pair<QString, QString>>& stations);
    // A settings file: the selected station, whether it plays, the extended
    // stop text; no balloons, a normal start, the time alone.
    static QByteArray settingsBytes(int selected, bool playing, bool extendedStop);

    // Sets a variable of the environment the program starts with from now on.
    void setVariable(const QString& name, const QString& value) { m_variables[name] = value; }
    // The first viewable window of the program with exactly this title; empty
    // when none shows within the start bound.
    QString findWindow(const QString& title);
    // Gives window the keyboard focus and types text in it.
    void typeText(const QString& window, const QString& text);

    // Starts the program with the words as its command line.
    QProcess& start(const QStringList& words = {});
    struct Ended {
        bool finished = false;
        int status = -1;
        QString output;
    };
    // Starts the program and waits for it to end, as a second copy does.
    Ended run(const QStringList& words);
    // True once process has taken the running copy's role.
    bool becomesRunningCopy(QProcess& process);
    // Starts the program and waits until it holds the running copy's role:
    // the process, or null with a failure that shows what it wrote.
    QProcess* startRunningCopy(const QStringList& words = {});
    // Writes the stations file and the settings file first.
    QProcess* startRunningCopy(const std::vector<std::pair<QString, QString>>& stations,
                               const QByteArray& settings, const QStringList& words = {});
    // What process has written to its standard output and error.
    QString output(const QProcess& process) const;

    // The main window's X id on the desktop, once it is shown; empty when it never is.
    QString findMainWindow();
    // The centre of a control of the main window, on the screen.
    std::optional<QPoint> controlCentre(const QString& window, int controlId);
    // Gives window the keyboard focus and presses key in it.
    void pressKey(const QString& window, const QString& key);

    // Spins the event loop until done() or timeoutMs.
    static bool waitFor(const std::function<bool()>& done, int timeoutMs);
    // Waits until the display has received bytes after mark for which found() holds.
    bool waitForDisplay(qsizetype mark, const std::function<bool(const QByteArray&)>& found,
                        int timeoutMs);

private:
    QProcessEnvironment environment() const;
    std::map<QString, QString> m_variables;

    DesktopSession* m_desktop;
    QTemporaryDir m_root;
    QString m_error;
    QString m_work;
    QString m_config;
    QString m_runtime;
    DisplayPty m_display;
    std::vector<std::unique_ptr<QProcess>> m_started;
};
