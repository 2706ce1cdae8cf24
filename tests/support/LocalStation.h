#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The radio station of scripts/local-station on 127.0.0.1, brought up in a
// directory of its own and stopped, with everything it started, on
// destruction. Its settings are those the script writes to station.env.
class LocalStation {
public:
    // Short tracks (2 s) change the title every 2 s, for tests of many titles.
    enum class Tracks { Normal, Short };

    explicit LocalStation(Tracks tracks = Tracks::Normal);
    ~LocalStation();
    LocalStation(const LocalStation&) = delete;
    LocalStation& operator=(const LocalStation&) = delete;

    // Empty when the station is up, else what failed.
    const QString& error() const { return m_error; }
    QString value(const QString& key) const { return m_values.value(key); }
    // The "Artist - Title" entries of MP3_TITLES or OGG_TITLES.
    QStringList titles(const QString& key) const;
    // The tones in Hz of MP3_TONES or OGG_TONES, in the order of the titles.
    QList<int> tones(const QString& key) const;

    // The station the tests of one executable share: started at first use,
    // stopped when the tests end. A test that breaks a station starts its own.
    static LocalStation& shared();

private:
    QTemporaryDir m_dir;
    QHash<QString, QString> m_values;
    QString m_error;
};
