#pragma once

#include <QByteArray>
#include <QHash>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class DesktopSession;

// Generous bounds for the end-to-end suite: they only end a wait that would
// otherwise hang, and no test passes or fails by how quickly a peer answers.
inline constexpr int kE2eStartMs = 60000;
inline constexpr int kE2ePlayMs = 90000;

// The radio station of scripts/local-station on 127.0.0.1, brought up in a
// directory of its own and stopped, with everything it started, on
// destruction. Its settings are those the script writes to station.env.
class LocalStation {
public:
    LocalStation();
    ~LocalStation();
    LocalStation(const LocalStation&) = delete;
    LocalStation& operator=(const LocalStation&) = delete;

    // Empty when the station is up, else what failed.
    const QString& error() const { return m_error; }
    QString value(const QString& key) const { return m_values.value(key); }
    // The "Artist - Title" entries of MP3_TITLES or OGG_TITLES.
    QStringList titles(const QString& key) const;

    // The station the tests of one executable share: started at first use,
    // stopped when the tests end. A test that breaks a station starts its own.
    static LocalStation& shared();

private:
    QTemporaryDir m_dir;
    QHash<QString, QString> m_values;
    QString m_error;
};

// A pseudo-terminal standing in for the serial display: the program opens its
// serial side by name, and a reader thread keeps everything that arrives at
// the other side, so the program's writes never wait for the test. The serial
// side is held open here too, in raw mode, so the program may close and open
// it again without a hang-up in between.
class DisplayPty {
public:
    DisplayPty();
    ~DisplayPty();
    DisplayPty(const DisplayPty&) = delete;
    DisplayPty& operator=(const DisplayPty&) = delete;

    const QString& error() const { return m_error; }
    const QString& portName() const { return m_portName; }
    // Every byte received so far.
    QByteArray bytes() const;
    // The bytes received after the first `from` ones.
    QByteArray bytesFrom(qsizetype from) const { return bytes().mid(from); }
    qsizetype size() const;

    // A program killed while it held the port leaves it marked exclusive,
    // because this side keeps the terminal open; this clears the mark.
    void releaseExclusive();

private:
    void read();

    QString m_error;
    QString m_portName;
    int m_master = -1;
    int m_slave = -1;
    int m_wake[2] = {-1, -1};
    mutable std::mutex m_mutex;
    QByteArray m_bytes;
    std::thread m_reader;
};

// The bytes of the display line protocol, as the program must send them.
namespace displayProtocol {

// The text as the display receives it: the low byte of each character.
QByteArray cells(const QString& text);
// CR, the centring spaces over 20 columns, at most 19 characters.
QByteArray centred(const QString& text);
// The artist and the title lines of a track, "Artist - Title".
QByteArray nowPlaying(const QString& track);
// The block written on entering a stopped or failed state.
QByteArray stopBlock(bool extended);
// The 19 characters of the scrolling title seen from position pos.
QByteArray scrollWindow(const QString& title, int pos);
QString titleOf(const QString& track);

// The first of tracks whose two lines appear in bytes, or nothing.
std::optional<QString> trackShown(const QByteArray& bytes, const QStringList& tracks);
// The clock text ("hh:mm") of the first stop block followed by the clock in
// bytes: one or more stop blocks, the tick's CR and the centred clock.
std::optional<QString> clockAfterStopBlock(const QByteArray& bytes, bool extended);
// The scroll positions of title shown after its centred line, in order and
// with repeats in a row merged; -1 for a line that fits no position; empty
// when the title's line never appeared.
std::vector<int> scrollPositions(const QByteArray& bytes, const QString& title);
// The bytes for a failure message: CR and LF as \r and \n, other bytes
// outside printable ASCII in hexadecimal; long streams keep their end.
std::string readable(const QByteArray& bytes);
// The times as the display's clock shows them, for every minute from
// `from` to `to` (seconds since the epoch).
QStringList clockTexts(qint64 from, qint64 to);

}  // namespace displayProtocol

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

    // Writes a file of the working directory as these bytes, by rename.
    bool writeFile(const QString& name, const QByteArray& bytes) const;
    QByteArray readFile(const QString& name) const;
    // "name", "address" pairs as the stations file holds them, in Latin-1.
    static QByteArray stationsBytes(const std::vector<std::pair<QString, QString>>& stations);
    // A settings file: the selected station, whether it plays, the extended
    // stop text; no balloons, a normal start, the time alone.
    static QByteArray settingsBytes(int selected, bool playing, bool extendedStop);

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

    DesktopSession* m_desktop;
    QTemporaryDir m_root;
    QString m_error;
    QString m_work;
    QString m_config;
    QString m_runtime;
    DisplayPty m_display;
    std::vector<std::unique_ptr<QProcess>> m_started;
};
