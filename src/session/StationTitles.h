#pragma once

#include "playback/MediaPlayer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

class Preferences;

// Reads the titles of the station playing that are not valid UTF-8, in the
// encoding the user chose for it; with none chosen, in the one guessed from
// every such title it has sent in this run. A guess is kept in the
// preferences once it is confident, and used from then on; until then the
// titles read as Windows-1252. Lives on the user-interface thread.
class StationTitles final : public TitleDecoder {
public:
    explicit StationTitles(Preferences& preferences) : m_preferences(preferences) {}

    // The station whose titles arrive from now on, by its playlist address.
    void setStation(const QString& address) { m_address = address; }
    QString decodeTitle(const QByteArray& raw) override;

private:
    Preferences& m_preferences;
    QString m_address;
    QHash<QString, QList<QByteArray>> m_heard;
};

// The station editor's choice for a station that had oldAddress and now has
// address: an encoding chosen is kept for it; "Automatic" (empty) drops a
// choice of the user's but keeps a guess. A station that moved to another
// address is guessed anew.
void chooseTitleEncoding(Preferences& preferences, const QString& oldAddress,
                         const QString& address, const QByteArray& chosen);
