#pragma once

class CommandInbox;
class DataFiles;
class DirectoryConnection;
class LogoCache;
class Downloader;
class MediaPlayer;
class ModalHost;
class MonotonicClock;
class NetworkStatus;
class PowerEvents;
class Preferences;
class Recorder;
class RegistryHive;
class SerialDevice;
class SerialPortEnumerator;
class ShellTray;
class TimeSource;
class TonePlayer;
class WorkerThread;

// The platform services the main window works with. main() hands in the real
// backends, tests hand in fakes; the window never creates one itself.
struct Platform {
    MediaPlayer& player;  // a null player when no real one could be created
    Downloader& downloader;
    WorkerThread& worker;  // where downloads run
    SerialDevice& serialDevice;
    RegistryHive& registry;
    SerialPortEnumerator& serialPorts;
    ShellTray& shellTray;
    ModalHost& modal;
    PowerEvents& power;
    TimeSource& clock;
    CommandInbox& inbox;
    Preferences& preferences;
    TonePlayer& tone;  // the alarm tone
    const MonotonicClock& steadyClock;
    DirectoryConnection& directory;
    NetworkStatus& network;
    Recorder& recorder;
    const DataFiles& files;  // the stations, settings and playlist files
    LogoCache& logos;
};
