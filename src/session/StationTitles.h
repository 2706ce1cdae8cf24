#pragma once

#include "playback/MediaPlayer.h"
#include "playback/TitleEncoding.h"

#include <QByteArray>
#include <QString>

class Preferences;
class Recorder;

// Reads the titles of the station playing that are not valid UTF-8, in the
// encoding the user chose for it; with none chosen, in the one guessed from
// every such title it has sent in this run. A guess is kept in the
// preferences once it is confident, and used from then on; until then the
// titles read as Windows-1252. Lives on the user-interface thread.
class StationTitles final : public TitleDecoder {
public:
    // The recorder, when given, is told the station's encoding as it
    // becomes known, so that it reads the same titles alike on its own thread.
    explicit StationTitles(Preferences& preferences, Recorder* recorder = nullptr)
        : m_preferences(preferences), m_recorder(recorder) {}

    // The station whose titles arrive from now on, by its playlist address.
    void setStation(const QString& address);
    // The station editor may have changed what is kept for the station playing.
    void encodingsChanged() { setStation(m_address); }
    QString decodeTitle(const QByteArray& raw) override;

private:
    Preferences& m_preferences;
    Recorder* m_recorder;
    QString m_address;
    TitleGuesser m_guesser;
};

// The station editor's choice for a station that had oldAddress and now has
// address: an encoding chosen is kept for it; "Automatic" (empty) drops a
// choice of the user's but keeps a guess. A station that moved to another
// address is guessed anew.
void chooseTitleEncoding(Preferences& preferences, const QString& oldAddress,
                         const QString& address, const QByteArray& chosen);
