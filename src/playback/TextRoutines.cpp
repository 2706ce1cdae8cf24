#include "playback/TextRoutines.h"

#include <cstdio>
#include <ctime>

void divideStrings(QString& _artist, QString& _title) {
    if (!_artist.isEmpty()) {
        return;
    }
    const qsizetype dash = _title.indexOf(QLatin1Char('-'));
    if (dash < 0) {
        return;
    }
    // The character before the dash is the separating space and is dropped.
    _artist = _title.left(dash > 0 ? dash - 1 : 0);
    _title.remove(0, dash + 1);
    if (_title.startsWith(QLatin1Char(' '))) {
        _title.remove(0, 1);
    }
}

namespace {

// The C library's printf, not Qt's: "%4.lld" must print 0 as no digits at all.
QString printed(const char* format, long long value) {
    char text[32];
    const int length = std::snprintf(text, sizeof text, format, value);
    return QString::fromLatin1(text, length < 0 ? 0 : length);
}

QString twoDigits(long long value, const char* format) {
    return (value < 10 ? QStringLiteral("0") : QString()) + printed(format, value);
}

}  // namespace

QString formatTime(std::int64_t _time, bool _withDate) {
    int day = 0;
    int month = 0;
    // tm_year may be as large as int allows, so the 1900 is added in a wider type.
    long long year = 0;
    int hour = -1;
    int minute = -1;
    std::tm fields{};
    const auto seconds = static_cast<std::time_t>(_time);
    if (seconds == _time && localtime_r(&seconds, &fields) != nullptr) {
        day = fields.tm_mday;
        month = fields.tm_mon + 1;
        year = static_cast<long long>(fields.tm_year) + 1900;
        hour = fields.tm_hour;
        minute = fields.tm_min;
    }
    QString text;
    if (_withDate) {
        text += twoDigits(day, "%lld-");
        text += twoDigits(month, "%lld-");
        text += printed("%4.lld", year);
        text += QLatin1Char(' ');
    }
    text += twoDigits(hour, "%lld:");
    text += twoDigits(minute, "%lld");
    return text;
}
