#include "session/Session.h"

#include "playback/MediaPlayer.h"
#include "playback/Tuner.h"

#include <cstdio>

Operation Operation::playAddress(QString address, QString name) {
    Operation operation(Kind::PlayAddress);
    operation.m_address = std::move(address);
    operation.m_name = std::move(name);
    return operation;
}

Operation Operation::play(std::function<void()> work) {
    Operation operation(Kind::Play);
    operation.m_work = std::move(work);
    return operation;
}

Operation Operation::work(std::function<void()> work) {
    Operation operation(Kind::Work);
    operation.m_work = std::move(work);
    return operation;
}

Operation Operation::workEvenAfterEnd(std::function<void()> work) {
    Operation operation = Operation::work(std::move(work));
    operation.m_evenAfterEnd = true;
    return operation;
}

Session::Session(SessionActions& actions, Tuner& tuner, QObject* parent)
    : QObject(parent), m_actions(actions), m_tuner(tuner) {}

void Session::guarded(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const PlayerError& error) {
        std::fprintf(stderr, "orvanta: player: %s\n", error.what());
    }
}

void Session::submit(Operation operation) {
    switch (operation.m_kind) {
        case Operation::Kind::PlaySelected:
            requestPlay([this] { m_actions.playSelectedStation(); });
            return;
        case Operation::Kind::Next:
            requestPlay([this] { m_actions.nextStation(); });
            return;
        case Operation::Kind::Previous:
            requestPlay([this] { m_actions.previousStation(); });
            return;
        case Operation::Kind::Stop:
            dropWaitingRequests();
            m_tuner.cancelDownload();
            whenIdle([this] { m_actions.stopPlaying(); });
            return;
        case Operation::Kind::PlayAddress:
            requestAddress(std::move(operation.m_address), std::move(operation.m_name));
            return;
        case Operation::Kind::Show:
            whenIdle([this] { m_actions.showWindow(); });
            return;
        case Operation::Kind::Quit:
            whenIdle([this] { m_actions.quit(); });
            return;
        case Operation::Kind::Play:
            requestPlay(std::move(operation.m_work));
            return;
        case Operation::Kind::Work:
            whenIdle(std::move(operation.m_work), operation.m_evenAfterEnd);
            return;
    }
}

void Session::stopNow() {
    dropWaitingRequests();
    if (m_running) {
        guarded([this] { m_actions.stopPlaying(); });
    }
}

void Session::whenIdle(std::function<void()> work, bool evenAfterEnd) {
    // What arrives while a download is awaited runs after it.
    m_tuner.gate().runWhenIdle([this, evenAfterEnd, work = std::move(work)] {
        if (m_running || evenAfterEnd) {
            guarded(work);
        }
    });
}

void Session::requestPlay(std::function<void()> play) {
    whenIdle([this, stops = m_stopCount, play = std::move(play)] {
        if (stops == m_stopCount) {
            play();
        }
    });
}

void Session::requestAddress(QString address, QString name) {
    if (address.isEmpty()) {
        return;
    }
    if (m_waitingAddress) {
        *m_waitingAddress = {std::move(address), std::move(name)};
        return;
    }
    m_waitingAddress = {std::move(address), std::move(name)};
    requestPlay([this] {
        if (const auto next = std::exchange(m_waitingAddress, std::nullopt)) {
            m_actions.playAddress(next->first, next->second);
        }
    });
}

void Session::dropWaitingRequests() {
    ++m_stopCount;
    m_waitingAddress.reset();
}
