#include "session/StationTitles.h"

#include "config/Preferences.h"
#include "playback/TitleEncoding.h"

namespace {

// Enough for any guess; a station that sends more adds nothing the detector needs.
constexpr qsizetype kMostTitlesKept = 64;

}  // namespace

void chooseTitleEncoding(Preferences& preferences, const QString& oldAddress,
                         const QString& address, const QByteArray& chosen) {
    const auto old = preferences.titleEncoding(oldAddress);
    if (old && (oldAddress != address || !old->guessed)) {
        preferences.setTitleEncoding(oldAddress, QByteArray(), false);
    }
    if (!chosen.isEmpty()) {
        preferences.setTitleEncoding(address, chosen, false);
    }
}

QString StationTitles::decodeTitle(const QByteArray& raw) {
    if (isValidUtf8(raw)) {
        return QString::fromUtf8(raw);
    }
    if (const auto setting = m_preferences.titleEncoding(m_address)) {
        return ::decodeTitle(raw, setting->encoding);
    }
    QList<QByteArray>& heard = m_heard[m_address];
    if (heard.size() < kMostTitlesKept && !heard.contains(raw)) {
        heard.append(raw);
    }
    const EncodingGuess guess = guessTitleEncoding(heard);
    if (!guess.confident) {
        return ::decodeTitle(raw, kFallbackTitleEncoding);
    }
    m_preferences.setTitleEncoding(m_address, guess.name, true);
    return ::decodeTitle(raw, guess.name);
}
