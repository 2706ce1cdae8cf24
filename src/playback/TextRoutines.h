#pragma once

#include <QString>

#include <cstdint>

// Splits a stream title of the form "artist - title" when the stream sent no
// artist of its own. A non-empty artist leaves both unchanged. The split is at
// the first blank, dash, blank, where the dash may also be an en or em dash
// (U+2013, U+2014), since stations write those the same way; only a title
// without one splits at its first hyphen-minus, so that "Jay-Z - Song" keeps
// its artist and "Artist-Title" still divides. The blanks next to that hyphen
// belong to the separator; no other character is dropped. A title without
// either stays whole, with no artist.
void divideStrings(QString& _artist, QString& _title);

// What every reader of a stream's titles makes of what the stream sent: the
// text made safe (common/ControlText.h), then divided as above.
void readStreamTitles(QString& _artist, QString& _title);

// The display clock for _time (seconds since the epoch) in local time:
// "hh:mm", or "dd-mm-yyyy hh:mm" with _withDate. A time that cannot be
// converted gives day, month and year 0 and hour and minute -1.
QString formatTime(std::int64_t _time, bool _withDate);
