#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QRect>
#include <QString>
#include <QTime>

#include <memory>
#include <optional>

class QFileSystemWatcher;
class QSettings;

// The wake-up alarm as the user set it.
struct AlarmSettings {
    bool enabled = false;
    QTime time{7, 0};
    QList<int> days;  // ISO weekdays 1 (Monday) to 7; empty rings once
    QString station;  // the station's address
    int volume = 50;  // 0 to 100
    bool operator==(const AlarmSettings&) const = default;
};

// How a station's titles are read when they are not UTF-8: the encoding's
// IANA name, chosen by the user or, when guessed, found by the program.
struct TitleEncodingSetting {
    QString address;  // the station's playlist address
    QByteArray encoding;
    bool guessed = false;
    bool operator==(const TitleEncodingSetting&) const = default;
};

// Every preference the stations and settings files do not hold, in one INI
// file. Values are checked on the way in: one out of range or of the wrong
// type reads as its default. The file is read again whenever it changes on
// disk (an editor or a second program may replace it by renaming), and each
// change made here is written through at once.
class Preferences : public QObject {
    Q_OBJECT
public:
    struct Values {
        bool countClicks = true;
        bool directoryOffered = false;
        int volume = 100;
        int sleepMinutes = 30;
        AlarmSettings alarm;
        QString recordingFolder;  // empty: the default folder
        int recordingMinimumSeconds = 30;
        QList<TitleEncodingSetting> titleEncodings;
        // The main window's place and size at the last quit; empty when never kept.
        QRect windowGeometry;
        // Where each station's logo comes from, by the station's address:
        // the stations file holds only names and addresses.
        QMap<QString, QString> stationLogos;
        // Where the audio goes: "local" or "snapcast"; a word not known reads as "local".
        QString outputKind = QStringLiteral("local");
        QString snapcastHost = QStringLiteral("127.0.0.1");
        int snapcastPort = 4953;
        QString snapcastFormat = QStringLiteral("48000:16:2");  // rate:bits:channels
        bool operator==(const Values&) const = default;
    };

    // filePath: the INI file, created with its directory on the first write.
    // defaultRecordingFolder: used while Recording/Folder is not set.
    Preferences(QString filePath, QString defaultRecordingFolder, QObject* parent = nullptr);
    ~Preferences() override;

    // $XDG_CONFIG_HOME/orvanta/orvanta.conf, given the environment's values.
    static QString defaultFilePath(const QString& xdgConfigHome, const QString& home);

    const QString& filePath() const { return m_filePath; }
    const Values& values() const { return m_values; }

    bool countClicks() const { return m_values.countClicks; }
    bool directoryOffered() const { return m_values.directoryOffered; }
    int volume() const { return m_values.volume; }
    int sleepMinutes() const { return m_values.sleepMinutes; }
    const AlarmSettings& alarm() const { return m_values.alarm; }
    QString recordingFolder() const;
    int recordingMinimumSeconds() const { return m_values.recordingMinimumSeconds; }
    // The station's entry; none while it is read automatically and nothing
    // was guessed for it yet.
    std::optional<TitleEncodingSetting> titleEncoding(const QString& address) const;
    const QRect& windowGeometry() const { return m_values.windowGeometry; }
    QString stationLogo(const QString& address) const {
        return m_values.stationLogos.value(address);
    }

    void setCountClicks(bool on);
    void setDirectoryOffered(bool offered);
    void setVolume(int percent);
    void setSleepMinutes(int minutes);
    void setAlarm(const AlarmSettings& alarm);
    void setRecordingFolder(const QString& folder);
    void setRecordingMinimumSeconds(int seconds);
    // Sets the station's entry; an empty encoding removes it.
    void setTitleEncoding(const QString& address, const QByteArray& encoding, bool guessed);
    void setWindowGeometry(const QRect& geometry);
    // An empty logo address forgets the station's.
    void setStationLogo(const QString& address, const QString& logo);
    void setOutputKind(const QString& kind);

    // Reads the file again; emits changed() when a value differs.
    void reload();

Q_SIGNALS:
    // A value changed, by a setter or on disk.
    void changed();

private:
    template <typename Write>
    void write(Write&& write);
    void watch();

    QString m_filePath;
    QString m_defaultRecordingFolder;
    Values m_values;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
};
