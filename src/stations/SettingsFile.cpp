#include "stations/SettingsFile.h"

#include "stations/TextFile.h"

#include <QStringList>

#include <limits>

namespace {

const QString kPlaying = QStringLiteral("Playing");
const QString kShowBalloons = QStringLiteral("ShowBaloons");
const QString kStartMinimized = QStringLiteral("Start Minimized");
const QString kExtendedStop = QStringLiteral("Extended Stop");
const QString kDateWithTime = QStringLiteral("Date With Time");

bool isCrtSpace(QChar c) {
    return c == QLatin1Char(' ') || (c.unicode() >= 0x09 && c.unicode() <= 0x0D);
}

}  // namespace

int wtoi(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && isCrtSpace(text.at(i))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // Accumulated negatively so that the int minimum needs no special case.
    constexpr long long kMin = std::numeric_limits<int>::min();
    constexpr long long kMax = std::numeric_limits<int>::max();
    long long value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9');
         ++i) {
        value = value * 10 - (text.at(i).unicode() - u'0');
        if (value < kMin) {
            return negative ? static_cast<int>(kMin) : static_cast<int>(kMax);
        }
    }
    if (negative) {
        return static_cast<int>(value);
    }
    return value < -kMax ? static_cast<int>(kMax) : static_cast<int>(-value);
}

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
