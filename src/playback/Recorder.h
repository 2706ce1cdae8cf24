#pragma once

#include <QByteArray>
#include <QString>

// Whether the stream now playing can be recorded.
enum class RecordAvailability {
    None,  // nothing plays, or its format is not known (yet)
    Ready,
    Hls,  // HLS streams are never recorded
};

// Where and how a recording is kept.
struct RecordingTarget {
    QString folder;   // the station's folder, made when missing
    QString station;  // the album tag, and the name of pieces without titles
    int minimumSeconds = 30;
};

// Records the stream the player receives, one file per title, from the bytes
// already arriving (never a second connection). start() keeps the title now
// playing from its beginning when it was heard from there. Recording ends by
// stop() or by a failure; a failure's reason is told once by takeFailure().
// Its calls come from the user-interface thread and return at once.
class Recorder {
public:
    virtual ~Recorder() = default;
    virtual RecordAvailability availability() const = 0;
    virtual void start(const RecordingTarget& target) = 0;
    virtual void stop() = 0;
    virtual bool isRecording() const = 0;
    // Why recording stopped by itself, once; empty otherwise.
    virtual QString takeFailure() = 0;
    // The station whose ICY titles arrive from now on, by its playlist
    // address, and the encoding kept for its titles that are not UTF-8
    // (empty: none yet). A recorder that reads no titles' bytes ignores it.
    virtual void setTitleEncoding(const QString& address, const QByteArray& kept) {
        static_cast<void>(address);
        static_cast<void>(kept);
    }
};
