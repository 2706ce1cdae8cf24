#pragma once

#include <QString>

// Writes a sine tone of about the given length to path, with artist and title
// tags when those are not empty, using GStreamer's gst-launch-1.0. The suffix
// chooses the format: ".mp3" gives MPEG audio with an ID3v2 tag, anything else
// Ogg/Vorbis with comments. Returns an empty string on success, else what went
// wrong.
QString writeToneFile(const QString& path, double seconds, const QString& artist = {},
                      const QString& title = {});
