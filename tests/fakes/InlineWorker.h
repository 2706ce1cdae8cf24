#pragma once

#include "playback/WorkerThread.h"

// Runs the work and its end at once, on the calling thread: a request has
// resolved by the time it returns.
class InlineWorker final : public WorkerThread {
public:
    void run(std::function<void()> work, QObject*, std::function<void()> done) override {
        work();
        done();
    }
    void finish() override {}
};
