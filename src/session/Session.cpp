/*
 * Ties stations, tuner, clock radio, audio output, serial display and remote commands into one
 * session. A tick takes a command from the shared slot, brings player, output, tuner, poller and
 * clock radio up to date, then takes one from the command file. Requests enter through submit(),
 * which runs them at once or leaves them to the tuner's gate until a download has ended. With
 * nothing under way the ticks rest until wake(). Once end() has cleared m_running, ticks stop and
 * waiting work is dropped unless marked to run anyway.
 */
#include "session/Session.h"

#include "common/DataFiles.h"
#include "common/TimeSource.h"
#include "config/Preferences.h"
#include "playback/MediaPlayer.h"
#include "playback/Recorder.h"
#include "playback/Tuner.h"
#include "stations/StationsFile.h"
#include "stations/TextFile.h"

#include <QScopeGuard>

#include <algorithm>

#include <cstdio>

namespace {

constexpr int kTimerPeriodMs = 10;
// Ticks in a row that found nothing under way before the ticks rest: the
// poller has published the stop and the views have seen it.
constexpr int kQuietTicksBeforeRest = 3;
// A rest with an alarm set ends at least this often, so that a wall clock
// set forward or back still rings it within the minute.
constexpr int kLongestAlarmRestMs = 60'000;
// Remote commands go on inside the boxes that earlier commands opened, down to
// this many; deeper ones wait at their source until a box closes.
constexpr int kMaxNestedCommands = 4;

}  // namespace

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

Operation Operation::remote(OrvantaCommand command) {
    // kCommandNone keeps the kind Work without a function, which work() turns into a call that
    // does nothing.
    Operation operation(Kind::Work);
    switch (command) {
        case kCommandStop:
            operation.m_kind = Kind::Stop;
            break;
        case kCommandPlay:
            operation.m_kind = Kind::PlaySelected;
            break;
        case kCommandNext:
            operation.m_kind = Kind::Next;
            break;
        case kCommandPrev:
            operation.m_kind = Kind::Previous;
            break;
        case kCommandShow:
            operation.m_kind = Kind::Show;
            break;
        case kCommandNone:
            break;
    }
    // Makes submit() run the command directly instead of leaving it to the gate, so that
    // runCommand() can count its depth while it runs.
    operation.m_atOnce = true;
    return operation;
}

Session::Session(const SessionServices& services, const SessionViews& views, QObject* parent)
    : QObject(parent),
      m_actions(views.actions),
      m_ticks(views.ticks),
      m_stationsView(views.stations),
      m_inbox(services.inbox),
      m_recorder(services.recorder),
      m_player(services.player),
      m_files(services.files),
      m_config(services.registry),
      m_serial(services.serialDevice),
      m_tuner(services.player, services.downloader, services.worker, views.tuner,
              services.steadyClock, services.files.path(kPlaylistFileName)),
      m_poller(services.player, m_tuner, m_options, m_serial, services.clock, views.status),
      m_clockRadio(services.player, services.tone, services.preferences, services.steadyClock,
                   services.clock, views.clockRadio),
      m_output(services.player.audioOutputs(), services.preferences, services.steadyClock),
      m_history(services.files.path(kHistoryFileName)),
      m_titles(services.preferences, &services.recorder),
      m_wallClock(services.clock) {
    m_player.setTitleDecoder(&m_titles);
    m_timer.setInterval(kTimerPeriodMs);
    connect(&m_timer, &QTimer::timeout, this, &Session::timerTick);
    // Runs only while a command is carried out, when m_timer may be held up inside its own
    // handler.
    m_standInTimer.setInterval(kTimerPeriodMs);
    connect(&m_standInTimer, &QTimer::timeout, this, &Session::queueTick);
    m_alarmWake.setSingleShot(true);
    // A coarse timer may be off by 5 percent, which is 3 s on a rest of 60 s.
    m_alarmWake.setTimerType(Qt::PreciseTimer);
    connect(&m_alarmWake, &QTimer::timeout, this, &Session::wake);
    connect(&services.preferences, &Preferences::changed, this, &Session::wake);
    // Work that ran inside a box may have let the ticks rest meanwhile.
    connect(this, &Session::stateChanged, this, &Session::wake);
    connect(&m_clockRadio, &ClockRadio::sleepStarted, this, &Session::wake);
    // An inbox that cannot announce commands returns false, and restWhenQuiet() then never stops
    // the timer.
    m_canRest = m_inbox.watch([this] { wake(); });
}

Session::~Session() {
    // The player is only borrowed and must not keep a pointer to m_titles, which goes with this
    // object.
    m_player.setTitleDecoder(nullptr);
}

bool Session::loadStations() {
    const std::optional<QByteArray> bytes = readWholeFile(m_files.path(kStationsFileName));
    if (!bytes) {
        return false;
    }
    StationsFileContent content = readStationsFile(*bytes);
    m_stations.append(content.stations);
    m_stationsEncoding = content.encoding;
    // Content that could not be read faithfully would lose something when written back, so the
    // original bytes are kept for saveStations() to copy aside first.
    if (!content.faithful) {
        m_stationsToBackUp = *bytes;
    }
    return true;
}

SaveResult Session::saveStations() {
    // The backup comes before the first overwrite. If it fails, the stations file is left
    // untouched and the bytes are kept, so the next save tries the backup again.
    if (m_stationsToBackUp) {
        const SaveResult copied =
            saveFileAtomically(m_files.path(kStationsBackupName), *m_stationsToBackUp);
        if (!copied) {
            return copied;
        }
        m_stationsToBackUp.reset();
        m_stationsView.stationsBackedUp(kStationsBackupName);
    }
    return saveFileAtomically(m_files.path(kStationsFileName),
                              encodeStations(m_stations.stations(), m_stationsEncoding));
}

std::optional<SavedSettings> Session::readSettings() const {
    const std::optional<QByteArray> bytes = readWholeFile(m_files.path(kSettingsFileName));
    if (!bytes) {
        return std::nullopt;
    }
    return decodeSettings(*bytes);
}

SaveResult Session::saveSettings(int selectedIndex, int playingIndex, bool startMinimized) const {
    SavedSettings settings;
    settings.playing = m_tuner.playingOrRetrying();
    // A selected row of the same address is the one the user played from.
    const bool selectedPlays =
        m_stations.contains(selectedIndex) && m_stations.contains(playingIndex) &&
        m_stations.at(selectedIndex).address == m_stations.at(playingIndex).address;
    // With row 2 selected and row 5 playing, 5 is stored, unless both rows have the same address;
    // then 2 stays.
    settings.selectedIndex = settings.playing && m_stations.contains(playingIndex) && !selectedPlays
                                 ? playingIndex
                                 : selectedIndex;
    settings.showBalloons = m_options.showBalloons;
    settings.startMinimized = startMinimized;
    settings.extendedStop = m_options.extendedStop;
    settings.dateWithTime = m_options.dateWithTime;
    return saveFileAtomically(m_files.path(kSettingsFileName), encodeSettings(settings));
}

void Session::playSelectedStation() {
    applyStationChange(m_stations.playSelected(m_stationsView.chosenStation()));
}

void Session::nextStation() {
    applyStationChange(m_stations.next(m_stationsView.chosenStation()));
}

void Session::previousStation() {
    applyStationChange(m_stations.previous(m_stationsView.chosenStation()));
}

QString Session::stationPlaying() const {
    // A ring goes first: the alarm's station is named even while the tone sounds in its place.
    if (m_clockRadio.ringing()) {
        return m_stations.nameForAddress(m_clockRadio.ringStation());
    }
    if (!m_tuner.wanted() || m_tuner.status().kind == TunerStatus::Kind::GaveUp) {
        return {};
    }
    return m_tuner.stationName();
}

bool Session::canGoNext() const {
    // Works out the same change as nextStation() but does not apply it, so the answer always
    // matches what the step would do.
    return m_stations.next(m_stationsView.chosenStation()).play.has_value();
}

bool Session::canGoPrevious() const {
    return m_stations.previous(m_stationsView.chosenStation()).play.has_value();
}

void Session::stopPlaying() {
    // Ends a ring or a fade and puts the stored volume back, which stopByClock() leaves to its
    // caller.
    m_clockRadio.userActed();
    endRecording();
    m_tuner.disconnectFromServer();
    Q_EMIT stateChanged();
}

void Session::playAddress(const QString& address, const QString& name) {
    if (!address.isEmpty()) {
        startPlaying(address, name);
    }
}

void Session::connectToServer(int row) {
    if (row != -1) {
        m_clockRadio.userActed();
        m_tuner.connectToServer(row);
        Q_EMIT stateChanged();
    }
}

void Session::stopByClock() {
    // Does not call userActed(): the clock radio has already ended its own timer or ring and
    // restores the volume after this returns.
    m_tuner.disconnectFromServer();
    Q_EMIT stateChanged();
}

void Session::playForAlarm(const QString& address) {
    // Does not go through startPlaying(), whose userActed() would end the very ring that asks for
    // the station.
    m_requestedAddress = address;
    m_requestedRow = -1;
    m_titles.setStation(address);
    m_tuner.startPlayingPlaylist(address, m_stations.nameForAddress(address));
    Q_EMIT stateChanged();
}

void Session::applyStationChange(const StationChange& change) {
    m_stationsView.showStations(change);
    m_titles.encodingsChanged();
    if (change.save) {
        // A failed save is only reported; the station asked for below still plays.
        if (const SaveResult saved = saveStations(); !saved) {
            m_stationsView.stationsNotSaved(saved);
        }
    }
    if (change.play) {
        startPlaying(*change.play, QString(), change.playRow);
    }
}

void Session::startPlaying(const QString& address, const QString& name, int row) {
    m_clockRadio.userActed();
    // Ends the recording of the old station before the tuner turns to the new one.
    endRecording();
    m_requestedAddress = address;
    m_titles.setStation(address);
    // Without a valid row, as when only an address is given, the request is kept with row -1 and
    // an empty station.
    m_requestedRow = m_stations.contains(row) ? row : -1;
    m_requestedStation = m_requestedRow >= 0 ? m_stations.at(row) : Station{};
    // The row's own name wins, then the name passed in, then the one the list has for the address.
    QString shownAs = name.isEmpty() ? m_stations.nameForAddress(address) : name;
    if (m_requestedRow >= 0) {
        shownAs = m_requestedStation.shownName();
    }
    m_tuner.startPlayingPlaylist(address, shownAs);
    Q_EMIT stateChanged();
}

void Session::endRecording() {
    if (m_recorder.isRecording()) {
        m_recorder.stop();
    }
}

void Session::end() {
    m_running = false;
    stopTicking();
}

void Session::startTicking() {
    // After end() the ticks cannot be started again by this call.
    if (m_running) {
        m_resting = false;
        m_quietTicks = 0;
        m_timer.start();
    }
}

void Session::stopTicking() {
    m_timer.stop();
    m_standInTimer.stop();
    m_alarmWake.stop();
    m_resting = false;
}

bool Session::quiet() const {
    const int state = m_poller.lastState();
    const bool playerAtRest = state == wmppsUndefined || state == wmppsStopped ||
                              state == wmppsReady || state == wmppsMediaEnded;
    // A retry, a reconnect or a wait for the network can leave the player stopped, so its state
    // alone does not show that nothing is going on.
    const ReentryGate& gate = m_tuner.gate();
    // An open display is written in every tick, for its clock and its scrolling.
    const bool tuning = m_tuner.active() || m_tuner.resolving() || m_tuner.retryPending() ||
                        m_tuner.reconnecting() || m_tuner.waitingForNetwork();
    // Whatever needs ticks to move on has to be listed here, or the ticks would rest under it;
    // whatever can begin during a rest has to call wake().
    return playerAtRest && !m_serial.isOpen() && !tuning && !gate.busy() &&
           gate.deferredCount() == 0 && !m_clockRadio.sleepActive() && !m_clockRadio.ringing() &&
           !m_clockRadio.toneSounding() && !m_recorder.isRecording() && !m_inbox.pending() &&
           m_commandDepth == 0 && !m_tickPending;
}

void Session::restWhenQuiet() {
    if (!m_canRest || !m_running) {
        return;
    }
    if (!quiet()) {
        m_quietTicks = 0;
        return;
    }
    // The first two quiet ticks only count and the third one rests. A busy tick in between starts
    // the count again.
    if (++m_quietTicks < kQuietTicksBeforeRest) {
        return;
    }
    m_timer.stop();
    m_resting = true;
    if (const std::optional<std::int64_t> alarm = m_clockRadio.nextAlarm()) {
        const std::int64_t seconds = std::max<std::int64_t>(0, *alarm - m_wallClock.now());
        // An alarm 45 s away gives 45,000 ms; one 8 hours away gives 60,000 ms, after which the
        // ticks run briefly and rest anew. An alarm already due gives 0. The limit is applied in
        // 64 bits, before the value is narrowed to int.
        m_alarmWake.start(int(std::min<std::int64_t>(seconds * 1000, kLongestAlarmRestMs)));
    }
}

void Session::wake() {
    // Does nothing unless the ticks rest, so it can be called from anywhere something may have
    // begun.
    if (!m_resting || !m_running) {
        return;
    }
    m_resting = false;
    m_quietTicks = 0;
    m_alarmWake.stop();
    m_timer.start();
}

// Qt never fires a timer again while its own handler runs, but message boxes
// opened by a tick must see further ticks. Only a command opens boxes in a
// tick, so the timer runs the tick directly, and while a command is carried
// out a second timer takes over: it only queues a tick, at most one at a
// time, which nested event loops of any depth pick up from the event queue.
void Session::timerTick() {
    if (!m_running || m_commandDepth != 0) {
        return;
    }
    // Work that waited for a download goes first, the rest of a tick among it.
    const ReentryGate& gate = m_tuner.gate();
    if (gate.busy() || gate.deferredCount() > 0) {
        queueTick();
    } else {
        tick(0);
    }
    restWhenQuiet();
}

void Session::queueTick() {
    if (!m_running) {
        return;
    }
    // The queued tick waits for the download to end, and a STOP would wait with it; so STOP alone
    // is looked for here.
    if (m_tuner.gate().busy()) {
        takeStopWhileBusy();
    }
    // The mark stays set until the gate lets the tick run. A download of 5 s thus leaves one
    // waiting tick, not 500.
    if (m_tickPending) {
        return;
    }
    m_tickPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A tick that comes while a download is awaited waits for its end.
            m_tuner.gate().runWhenIdle([this] {
                // Cleared before the tick runs, so that an event loop nested in this tick can
                // queue the next one.
                m_tickPending = false;
                if (m_running) {
                    tick(0);
                }
            });
        },
        Qt::QueuedConnection);
}

void Session::tick(unsigned id) {
    takeCommand(CommandChannel::SharedSlot);
    // Captures by value, since the gate may run it after tick() has returned. With an id other
    // than 0 only the commands are looked at and the player is not followed.
    const auto rest = [this, id] {
        if (id == 0) {
            followPlayer();
            m_ticks.polled();
        }
        takeCommand(CommandChannel::CommandFile);
    };
    if (m_tuner.gate().busy()) {
        // The slot's command started a download: the rest of this tick runs
        // right after it, before anything that arrives meanwhile.
        m_tuner.gate().runWhenIdle([this, rest] {
            if (m_running) {
                rest();
            }
        });
    } else {
        rest();
    }
}

void Session::takeCommand(CommandChannel channel) {
    // Tested before take(), which clears the command at its source: with four commands open, a
    // fifth stays there and is not lost.
    if (m_commandDepth >= kMaxNestedCommands) {
        return;
    }
    if (const std::optional<OrvantaCommand> command = m_inbox.take(channel)) {
        runCommand(*command);
    }
}

void Session::takeStopWhileBusy() {
    // At most one STOP is taken per call. Other commands stay where they are until the gate is
    // idle.
    if (m_inbox.takeStop(CommandChannel::SharedSlot) ||
        m_inbox.takeStop(CommandChannel::CommandFile)) {
        submit(Operation::stop());
    }
}

void Session::runCommand(OrvantaCommand command) {
    // One level deeper for as long as the command runs, also when it throws.
    if (++m_commandDepth == 1) {
        m_standInTimer.start();
    }
    const auto leave = qScopeGuard([this] {
        if (--m_commandDepth == 0) {
            m_standInTimer.stop();
        }
    });
    submit(Operation::remote(command));
}

void Session::followPlayer() {
    // The state is read once after refresh(), so tuner, poller and clock radio judge the same one.
    // The inner guards let the poller run after an error in the tuner. An error from refresh(),
    // the output, playState() or the poller ends this pass, and the next tick tries again.
    guarded([this] {
        m_player.refresh();
        m_output.tick();
        const int state = m_player.playState();
        guarded([this, state] { m_tuner.tick(state); });
        m_poller.poll(state);
        guarded([this, state] { m_clockRadio.tick(state); });
    });
}

void Session::openDisplayLink() {
    // Locals keep the reads in order; the order of argument evaluation is unspecified.
    const QString portName = m_config.getPortNameString();
    const QString baudRate = m_config.getBaudRateString();
    const QString dataBits = m_config.getDataBitsString();
    const QString stopBits = m_config.getStopBitsString();
    const QString parity = m_config.getParityString();
    m_serial.Open(portName, baudRate, dataBits, stopBits, parity);
    // An open display needs ticks, and nothing else would end a rest here.
    wake();
}

void Session::closeDisplayLink() {
    // Sent first, while the port is still open.
    m_serial.sendClosingLineFeeds();
    m_serial.Close();
}

void Session::suspend() {
    closeDisplayLink();
    m_tuner.suspend();
}

void Session::resume() {
    openDisplayLink();
    m_tuner.resume();
}

void Session::windDown() {
    m_tuner.cancelRetries();
    closeDisplayLink();
}

void Session::guarded(const std::function<void()>& fn) {
    // Catches PlayerError only; other exceptions pass through. The caller is not told that fn
    // broke off.
    try {
        fn();
    } catch (const PlayerError& error) {
        std::fprintf(stderr, "orvanta: player: %s\n", error.what());
    }
}

void Session::submit(Operation operation) {
    wake();
    using Kind = Operation::Kind;
    const Kind kind = operation.m_kind;
    // Done before STOP itself is run or queued: plays still waiting are made void, and the
    // download that would hold STOP back is cancelled.
    if (kind == Kind::Stop) {
        dropWaitingRequests();
        m_tuner.cancelDownload();
    }
    if (operation.m_atOnce) {
        // Checked here because this path skips whenIdle(), which makes the same check for the
        // others.
        if (m_running) {
            guarded(work(std::move(operation)));
        }
    } else if (kind == Kind::PlayAddress) {
        requestAddress(std::move(operation.m_address), std::move(operation.m_name));
    } else if (kind == Kind::PlaySelected || kind == Kind::Next || kind == Kind::Previous ||
               kind == Kind::Play) {
        requestPlay(work(std::move(operation)));
    } else {
        // Read before the operation is moved from; within one call the order of the two arguments
        // would be open.
        const bool evenAfterEnd = operation.m_evenAfterEnd;
        whenIdle(work(std::move(operation)), evenAfterEnd);
    }
}

std::function<void()> Session::work(Operation operation) {
    switch (operation.m_kind) {
        case Operation::Kind::PlaySelected:
            return [this] { playSelectedStation(); };
        case Operation::Kind::Next:
            return [this] { nextStation(); };
        case Operation::Kind::Previous:
            return [this] { previousStation(); };
        case Operation::Kind::Stop:
            return [this] { stopPlaying(); };
        case Operation::Kind::PlayAddress:
            return [this, address = operation.m_address, name = operation.m_name] {
                playAddress(address, name);
            };
        case Operation::Kind::Show:
            return [this] { m_actions.showWindow(); };
        case Operation::Kind::Quit:
            return [this] { m_actions.quit(); };
        case Operation::Kind::Play:
        case Operation::Kind::Work:
            break;
    }
    // Calling an empty std::function would throw std::bad_function_call, so an operation without
    // work gets a function that does nothing.
    if (!operation.m_work) {
        return [] {};
    }
    return std::move(operation.m_work);
}

void Session::whenIdle(std::function<void()> work, bool evenAfterEnd) {
    // What arrives while a download is awaited runs after it.
    m_tuner.gate().runWhenIdle([this, evenAfterEnd, work = std::move(work)] {
        // Checked when the work comes up, not when it is handed in, since end() may be called in
        // between.
        if (m_running || evenAfterEnd) {
            guarded(work);
        }
    });
}

void Session::requestPlay(std::function<void()> play) {
    // The count of stops is noted with the request. A play queued at count 4 is dropped if a STOP
    // has made it 5 by the time it comes up; one asked for after that STOP notes 5 and runs.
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
    // An earlier address still waits, so the new one takes over its place in the queue. Of three
    // addresses asked for during one download only the last is played.
    if (m_waitingAddress) {
        *m_waitingAddress = {std::move(address), std::move(name)};
        return;
    }
    m_waitingAddress = {std::move(address), std::move(name)};
    requestPlay([this] {
        // Empties the slot before playing, so an address asked for during the call queues a
        // request of its own.
        if (const auto next = std::exchange(m_waitingAddress, std::nullopt)) {
            playAddress(next->first, next->second);
        }
    });
}

void Session::dropWaitingRequests() {
    // Voids the plays that requestPlay() has already handed to the gate, as these cannot be taken
    // back.
    ++m_stopCount;
    // If the slot stayed full, an address asked for after the STOP would only replace it and be
    // dropped along with the voided play.
    m_waitingAddress.reset();
}
