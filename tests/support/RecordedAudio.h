#pragma once

#include <QString>
#include <QStringList>

// What the tests learn of a recorded audio file from GStreamer's own tools,
// and what the local stream server says of its listeners.
namespace recordedAudio {

// What gst-discoverer-1.0 tells of a file that decodes on its own.
struct Discovered {
    bool ok = false;
    double seconds = 0;
    QString output;
};
Discovered discover(const QString& path);

// The tags of the file's ID3v2 tag as gst-launch-1.0 -t prints them ("artist:
// NAME" and so on), whatever follows the tag; what the type finder would
// take for the format does not matter.
QString id3Tags(const QString& path);

// Which of tones (each in Hz, heard with its fifth above) is the strongest in
// the file's first second; -1 when the file does not decode.
int strongestTone(const QString& path, const QList<int>& tones);

// How many listeners the stream server on port counts on mount, or -1 when it
// cannot tell.
int listenersOn(const QString& port, const QString& mount);

}  // namespace recordedAudio
