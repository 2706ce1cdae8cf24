/*
 * Divides stream titles into artist and title and formats clock times for display.
 * readStreamTitles() cleans both texts and then calls divideStrings(), which edits its arguments
 * in place and tries a dash between blanks before a bare hyphen. formatTime() builds its text from
 * printf pieces and starts from placeholder fields that stay when the conversion fails.
 */
#include "playback/TextRoutines.h"

#include "common/ControlText.h"

#include <cstdio>
#include <ctime>

namespace {

bool isSeparatorDash(QChar c) {
    return c == u'-' || c == u'\u2013' || c == u'\u2014';
}

qsizetype separatorAt(const QString& title) {
    // The bounds leave a character on both sides of i, so a dash at either end of the title does
    // not match.
    for (qsizetype i = 1; i + 1 < title.size(); ++i) {
        if (isSeparatorDash(title.at(i)) && title.at(i - 1) == u' ' && title.at(i + 1) == u' ') {
            return i - 1;
        }
    }
    return -1;
}

}  // namespace

void divideStrings(QString& _artist, QString& _title) {
    if (!_artist.isEmpty()) {
        return;
    }
    if (const qsizetype at = separatorAt(_title); at >= 0) {
        // For "Jay-Z - Song" at is 5: the left five characters are the artist, and removing 5 + 3
        // drops blank, dash and blank too.
        _artist = _title.left(at);
        _title.remove(0, at + 3);
        return;
    }
    const qsizetype dash = _title.indexOf(u'-');
    if (dash < 0) {
        return;
    }
    qsizetype artistEnd = dash;
    while (artistEnd > 0 && _title.at(artistEnd - 1) == u' ') {
        --artistEnd;
    }
    qsizetype titleStart = dash + 1;
    while (titleStart < _title.size() && _title.at(titleStart) == u' ') {
        ++titleStart;
    }
    // The artist is taken first, as remove() changes the title in place.
    _artist = _title.left(artistEnd);
    _title.remove(0, titleStart);
}

void readStreamTitles(QString& _artist, QString& _title) {
    _artist = safeText(_artist);
    _title = safeText(_title);
    divideStrings(_artist, _title);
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
    // The comparison catches a time_t too narrow for _time; localtime_r gives null when the year
    // does not fit its int.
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
