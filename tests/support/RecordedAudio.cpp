/*
 * Runs the GStreamer command-line tools and curl as child processes and turns what they print into
 * values a test can compare. Each call starts its own process and blocks until it ends or a time
 * limit passes, and no state is kept between calls. Tone detection decodes a file to raw samples
 * in memory and measures chosen frequencies in them, while the other functions work on the text or
 * JSON that comes back. Failures come back as an empty or negative result, or a cleared flag.
 */
#include "support/RecordedAudio.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace recordedAudio {

namespace {

constexpr int kToolMs = 30000;
// Samples at this rate carry frequencies only up to 4000 Hz, so a tone and its fifth must both lie
// below that.
constexpr int kRate = 8000;

// The file's first second as 16-bit mono samples at kRate.
std::vector<qint16> firstSecond(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("gst-launch-1.0"),
                  {QStringLiteral("-q"), QStringLiteral("filesrc"),
                   QStringLiteral("location=") + path, QStringLiteral("!"),
                   QStringLiteral("decodebin"), QStringLiteral("!"), QStringLiteral("audioconvert"),
                   QStringLiteral("!"), QStringLiteral("audioresample"), QStringLiteral("!"),
                   QStringLiteral("audio/x-raw,format=S16LE,channels=1,rate=%1").arg(kRate),
                   QStringLiteral("!"), QStringLiteral("fdsink"), QStringLiteral("fd=1")});
    // Also false when the tool could not be started; the kill then does nothing and the result is
    // empty as well.
    if (!process.waitForFinished(kToolMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // The whole file is decoded, then cut to 8000 samples of 2 bytes, 16000 bytes. A file shorter
    // than a second counts as a failure. Standard error stays a separate channel, so messages
    // cannot mix with the samples.
    const QByteArray bytes = process.readAllStandardOutput().left(kRate * 2);
    if (process.exitCode() != 0 || bytes.size() < kRate * 2) {
        return {};
    }
    std::vector<qint16> samples(static_cast<std::size_t>(kRate));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(qint16));
    return samples;
}

// The power at frequency over samples (Goertzel).
double power(const std::vector<qint16>& samples, double frequency) {
    // For 440 Hz this is 2·cos(2π·440/8000), about 1.88. The loop needs only this factor and the
    // last two values.
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / kRate);
    double previous = 0;
    double beforePrevious = 0;
    for (const qint16 sample : samples) {
        const double current = sample + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    return previous * previous + beforePrevious * beforePrevious -
           coefficient * previous * beforePrevious;
}

}  // namespace

Discovered discover(const QString& path) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("gst-discoverer-1.0"), {QStringLiteral("-v"), path});
    Discovered result;
    if (!process.waitForFinished(kToolMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.output = QString::fromUtf8(process.readAll());
    const QRegularExpressionMatch duration =
        QRegularExpression(QStringLiteral("Duration: (\\d+):(\\d+):(\\d+\\.\\d+)"))
            .match(result.output);
    // A zero exit code alone is not enough: the merged output must also give a duration and
    // contain no "error" in any case.
    result.ok = process.exitCode() == 0 && duration.hasMatch() &&
                !result.output.contains(QLatin1String("error"), Qt::CaseInsensitive);
    if (duration.hasMatch()) {
        // "0:01:02.500000000" gives 0 + 60 + 2.5 = 62.5 seconds. This is filled in even when ok is
        // false.
        result.seconds = duration.captured(1).toInt() * 3600 + duration.captured(2).toInt() * 60 +
                         duration.captured(3).toDouble();
    }
    return result;
}

QString id3Tags(const QString& path) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("gst-launch-1.0"),
                  {QStringLiteral("-t"), QStringLiteral("filesrc"),
                   QStringLiteral("location=") + path, QStringLiteral("!"),
                   QStringLiteral("id3demux"), QStringLiteral("!"), QStringLiteral("fakesink")});
    if (!process.waitForFinished(kToolMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // The exit code is not looked at, so the text may hold the tool's error messages too.
    return QString::fromUtf8(process.readAll());
}

int strongestTone(const QString& path, const QList<int>& tones) {
    const std::vector<qint16> samples = firstSecond(path);
    if (samples.empty()) {
        return -1;
    }
    int strongest = -1;
    double most = 0;
    for (int i = 0; i < tones.size(); ++i) {
        // A tone of 440 Hz is scored by its power at 440 and 660 Hz together.
        const double heard = power(samples, tones[i]) + power(samples, tones[i] * 1.5);
        // Strictly greater than a start of 0, so pure silence leaves -1 and a tie keeps the
        // earlier index.
        if (heard > most) {
            most = heard;
            strongest = i;
        }
    }
    return strongest;
}

int listenersOn(const QString& port, const QString& mount) {
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sf"), QStringLiteral("--max-time"), QStringLiteral("5"),
                QStringLiteral("http://127.0.0.1:%1/status-json.xsl").arg(port)});
    // Longer than curl's own limit of 5 seconds, so curl normally gives up first. Any failure
    // leaves no JSON, and the lookups below then end in -1.
    curl.waitForFinished(10000);
    const QJsonValue sources = QJsonDocument::fromJson(curl.readAllStandardOutput())
                                   .object()[QStringLiteral("icestats")]
                                   .toObject()[QStringLiteral("source")];
    // Icecast gives a single source as a bare object and several as an array; wrapping the former
    // lets one loop handle both.
    const QJsonArray list = sources.isArray() ? sources.toArray() : QJsonArray{sources};
    for (const QJsonValue& source : list) {
        const QJsonObject object = source.toObject();
        // Only the end of the URL is compared, so mount needs its leading slash: "live" would also
        // match "/mylive".
        if (object[QStringLiteral("listenurl")].toString().endsWith(mount)) {
            return object[QStringLiteral("listeners")].toInt(-1);
        }
    }
    return -1;
}

}  // namespace recordedAudio
