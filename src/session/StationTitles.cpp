/*
 * Settles the encoding a station's titles are read in, with the preferences as the shared record:
 * the editor's choice and confident guesses are written there, and each title looks its encoding
 * up afresh.
 */
#include "session/StationTitles.h"

#include "config/Preferences.h"
#include "playback/Recorder.h"

void chooseTitleEncoding(Preferences& preferences, const QString& oldAddress,
                         const QString& address, const QByteArray& chosen) {
    const auto old = preferences.titleEncoding(oldAddress);
    if (old && (oldAddress != address || !old->guessed)) {
        preferences.setTitleEncoding(oldAddress, QByteArray(), false);
    }
    // Stored after the clearing above: with an unchanged address, the reverse order would wipe the
    // new choice.
    if (!chosen.isEmpty()) {
        preferences.setTitleEncoding(address, chosen, false);
    }
}

QString StationTitles::decodeTitle(const QByteArray& raw) {
    const auto setting = m_preferences.titleEncoding(m_address);
    QByteArray kept = setting ? setting->encoding : QByteArray();
    QByteArray confident;
    const QString text = m_guesser.read(m_address, raw, kept, &confident);
    // Saved as guessed, so a later "Automatic" at the same address leaves it in place.
    if (!confident.isEmpty()) {
        m_preferences.setTitleEncoding(m_address, confident, true);
        kept = confident;
    }
    // With nothing set and no confident guess yet, kept is empty here.
    if (m_recorder != nullptr) {
        m_recorder->setTitleEncoding(m_address, kept);
    }
    return text;
}

void StationTitles::setStation(const QString& address) {
    m_address = address;
    if (m_recorder != nullptr) {
        const auto setting = m_preferences.titleEncoding(address);
        m_recorder->setTitleEncoding(address, setting ? setting->encoding : QByteArray());
    }
}
