/*
 * Runs the local-station script as a child process and turns its results into values for the
 * tests. The constructor waits for "start" to end, then reads station.env into m_values, from
 * which titles() and tones() split their lists; the destructor runs "stop" on the same directory.
 * A failed start is kept as text in m_error, so a test has to look at error() before it uses the
 * values. The shared station lives in one slot that is filled on first use and emptied by a
 * GoogleTest environment.
 */
#include "support/LocalStation.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <memory>

namespace {

constexpr int kScriptMs = 300000;
constexpr int kStopMs = 60000;

QString script() {
    return QStringLiteral(ORVANTA_SOURCE_DIR "/scripts/local-station");
}

// Runs local-station; empty when it succeeded, else its output.
QString runStationScript(const QString& command, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(script(), QStringList{command} + arguments);
    if (!process.waitForFinished(timeoutMs)) {
        // The second wait collects the killed script, so that the QProcess is not destroyed while
        // its child still runs.
        process.kill();
        process.waitForFinished(kStopMs);
        return QStringLiteral("local-station %1 did not finish: ").arg(command) +
               QString::fromUtf8(process.readAll());
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return QStringLiteral("local-station %1 failed: ").arg(command) +
               QString::fromUtf8(process.readAll());
    }
    return {};
}

// A static inside a function is built at the first call, whatever the order of static
// initialisation. The slot is null until shared() fills it and again after TearDown().
std::unique_ptr<LocalStation>& sharedSlot() {
    static std::unique_ptr<LocalStation> station;
    return station;
}

// Stops the shared station while the application object still exists.
class SharedStationEnvironment : public ::testing::Environment {
public:
    void TearDown() override { sharedSlot().reset(); }
};

// Initialising the constant is what registers the environment; GoogleTest owns the object and
// deletes it.
[[maybe_unused]] ::testing::Environment* const kSharedStationEnvironment =
    ::testing::AddGlobalTestEnvironment(new SharedStationEnvironment);

}  // namespace

LocalStation::LocalStation(Tracks tracks) {
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary directory for the station");
        return;
    }
    QStringList arguments{m_dir.path()};
    if (tracks == Tracks::Short) {
        arguments << QStringLiteral("--fast");
    }
    m_error = runStationScript(QStringLiteral("start"), arguments, kScriptMs);
    if (!m_error.isEmpty()) {
        return;
    }
    QFile env(m_dir.filePath(QStringLiteral("station.env")));
    if (!env.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("the station wrote no station.env");
        return;
    }
    // Takes whole lines of the form KEY='value': MP3_TONES='440|550' is stored as 440|550 under
    // MP3_TONES. Lines of another form are skipped.
    static const QRegularExpression line(QStringLiteral("^([A-Z0-9_]+)='([^']*)'$"));
    for (const QString& text : QString::fromUtf8(env.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch()) {
            m_values.insert(match.captured(1), match.captured(2));
        }
    }
}

LocalStation::~LocalStation() {
    // The state file decides, not m_error, so a start that failed after writing it is stopped as
    // well.
    if (m_dir.isValid() && QFile::exists(m_dir.filePath(QStringLiteral("station.state")))) {
        const QString failed = runStationScript(QStringLiteral("stop"), {m_dir.path()}, kStopMs);
        if (!failed.isEmpty()) {
            // A destructor has no result to return, so a failed stop is recorded as a failure of
            // the running test.
            ADD_FAILURE() << failed.toStdString();
        }
    }
}

QStringList LocalStation::titles(const QString& key) const {
    // Skipping empty parts makes an unknown key give an empty list instead of a list with one
    // empty title.
    return value(key).split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

QList<int> LocalStation::tones(const QString& key) const {
    QList<int> tones;
    for (const QString& tone : titles(key)) {
        // A word that is not a number becomes 0 instead of being dropped, so later tones keep
        // their places beside the titles.
        tones.append(tone.toInt());
    }
    return tones;
}

LocalStation& LocalStation::shared() {
    std::unique_ptr<LocalStation>& station = sharedSlot();
    if (!station) {
        station = std::make_unique<LocalStation>();
    }
    return *station;
}
