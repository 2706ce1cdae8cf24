/*
 * Writes and reads the settings as text lines told apart only by their position. encodeSettings
 * picks one of two texts for each option and decodeSettings tests only for the true one, so both
 * rely on the same constants.
 */
#include "stations/SettingsFile.h"

#include "common/CrtInt.h"
#include "stations/TextFile.h"

#include <QStringList>

#include <limits>

namespace {

// These words are the file format, spelling included: altering one makes files already written
// read as false for that option.
const QString kPlaying = QStringLiteral("Playing");
const QString kShowBalloons = QStringLiteral("ShowBaloons");
const QString kStartMinimized = QStringLiteral("Start Minimized");
const QString kExtendedStop = QStringLiteral("Extended Stop");
const QString kDateWithTime = QStringLiteral("Date With Time");

}  // namespace

QByteArray encodeSettings(const SavedSettings& settings) {
    return encodeTextLines({
        QString::number(settings.selectedIndex),
        settings.playing ? kPlaying : QStringLiteral("Stopped"),
        settings.showBalloons ? kShowBalloons : QString(),
        settings.startMinimized ? kStartMinimized : QStringLiteral("Start Normally"),
        settings.extendedStop ? kExtendedStop : QStringLiteral("Not Extended Stop"),
        settings.dateWithTime ? kDateWithTime : QStringLiteral("Time Only"),
    });
}

SavedSettings decodeSettings(const QByteArray& bytes) {
    const QStringList lines = decodeTextLines(bytes);
    // A file cut short after two lines still decodes: indexes 2 to 5 come back empty and match no
    // word for true.
    const auto line = [&lines](qsizetype i) { return i < lines.size() ? lines.at(i) : QString(); };
    SavedSettings settings;
    settings.selectedIndex = wtoi(line(0));
    settings.playing = line(1) == kPlaying;
    settings.showBalloons = line(2) == kShowBalloons;
    settings.startMinimized = line(3) == kStartMinimized;
    settings.extendedStop = line(4) == kExtendedStop;
    settings.dateWithTime = line(5) == kDateWithTime;
    return settings;
}
