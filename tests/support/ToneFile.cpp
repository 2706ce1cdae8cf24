/*
 * Assembles a gst-launch-1.0 pipeline as an argument list, runs it to the end and turns the
 * outcome into a text that is empty on success. The tone passes through optional tag injection and
 * a conversion to the encoder and muxer chosen by the suffix, then into the file.
 */
#include "support/ToneFile.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// A value inside the quoted tag structure that taginject parses.
QString quoted(QString text) {
    // Backslashes go first; otherwise the ones added in front of quotes would be doubled too.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace

QString writeToneFile(const QString& path, double seconds, const QString& artist,
                      const QString& title) {
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (launcher.isEmpty()) {
        return QStringLiteral("gst-launch-1.0 is not installed");
    }
    // 441 samples at 44.1 kHz make buffers of 10 ms.
    const int buffers = std::max(1, static_cast<int>(std::lround(seconds * 100)));
    // A length of 2.5 seconds gives 250 buffers, and zero or a negative length still gives one.
    QStringList args{QStringLiteral("-q"),
                     QStringLiteral("audiotestsrc"),
                     QStringLiteral("samplesperbuffer=441"),
                     QStringLiteral("num-buffers=%1").arg(buffers),
                     QStringLiteral("!"),
                     QStringLiteral("audio/x-raw,rate=44100,channels=1")};
    QStringList tags;
    if (!artist.isEmpty()) {
        tags << QStringLiteral("artist=") + quoted(artist);
    }
    if (!title.isEmpty()) {
        tags << QStringLiteral("title=") + quoted(title);
    }
    // Values are quoted once on their own and again as part of the whole list, since the pipeline
    // parser strips the outer layer before the tags are parsed.
    if (!tags.isEmpty()) {
        args << QStringLiteral("!") << QStringLiteral("taginject")
             << QStringLiteral("tags=") + quoted(tags.join(QLatin1Char(',')));
    }
    args << QStringLiteral("!") << QStringLiteral("audioconvert") << QStringLiteral("!");
    if (path.endsWith(QLatin1String(".mp3"))) {
        args << QStringLiteral("lamemp3enc") << QStringLiteral("!") << QStringLiteral("id3v2mux");
    } else {
        args << QStringLiteral("vorbisenc") << QStringLiteral("!") << QStringLiteral("oggmux");
    }
    args << QStringLiteral("!") << QStringLiteral("filesink") << QStringLiteral("location=") + path;

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(launcher, args);
    // This is also false when the program could not be started. After kill() the second wait lets
    // the process end before its QProcess is destroyed.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return QStringLiteral("gst-launch-1.0 did not finish");
    }
    // A missing file has size 0 as well, so a run that exits cleanly but writes nothing counts as
    // failed.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
        QFileInfo(path).size() == 0) {
        return QStringLiteral("gst-launch-1.0 failed: ") +
               QString::fromLocal8Bit(process.readAll());
    }
    return {};
}
