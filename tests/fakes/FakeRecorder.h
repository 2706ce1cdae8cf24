#pragma once

#include "playback/Recorder.h"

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
};
