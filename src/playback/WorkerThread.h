#pragma once

#include <QObject>

#include <functional>
#include <thread>

// Runs a blocking call (a download) away from the user-interface thread and
// hands its end back there, so that no event loop waits for it.
class WorkerThread {
public:
    virtual ~WorkerThread() = default;
    // work runs on the worker; done runs afterwards on the user-interface
    // thread from its event loop, unless context is gone by then. A new call
    // waits for the work of the last one to return.
    virtual void run(std::function<void()> work, QObject* context, std::function<void()> done) = 0;
    // Waits for the work of the last call to return.
    virtual void finish() = 0;
};

// The worker is one thread per call, joined before the next call and at the end.
class ThreadWorker final : public WorkerThread {
public:
    ThreadWorker() = default;
    ThreadWorker(const ThreadWorker&) = delete;
    ThreadWorker& operator=(const ThreadWorker&) = delete;
    ~ThreadWorker() override;

    void run(std::function<void()> work, QObject* context, std::function<void()> done) override;
    void finish() override;

private:
    std::thread m_thread;
    QObject m_handBack;  // outlives the thread: done is posted to it
};
