#pragma once

#include "playback/Recorder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A recorder that reports what the test sets and records what it is asked:
// "start <folder>|<station>|<minimumSeconds>" and "stop".
class FakeRecorder : public Recorder {
public:
    RecordAvailability availability() const override { return available; }
    void start(const RecordingTarget& target) override {
        calls.append(QStringLiteral("start %1|%2|%3")
                         .arg(target.folder, target.station)
                         .arg(target.minimumSeconds));
        recording = true;
    }
    void stop() override {
        calls.append(QStringLiteral("stop"));
        recording = false;
    }
    bool isRecording() const override { return recording; }
    void setTitleEncoding(const QString& address, const QByteArray& kept) override {
        titleAddress = address;
        titleEncoding = kept;
    }
    QString takeFailure() override {
        QString text = failure;
        failure.clear();
        if (!text.isEmpty()) {
            recording = false;
        }
        return text;
    }

    RecordAvailability available = RecordAvailability::Ready;
    bool recording = false;
    QString failure;  // told once, and ends the recording
    QStringList calls;
    // What it was last told of the station's titles.
    QString titleAddress;
    QByteArray titleEncoding;
};
