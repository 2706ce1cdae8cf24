#pragma once

#include <QString>

#include <cstdint>

// Splits a stream title of the form "artist - title" when the stream sent no
// artist of its own. A non-empty artist leaves both unchanged.
void divideStrings(QString& _artist, QString& _title);

// The display clock for _time (seconds since the epoch) in local time:
// "hh:mm", or "dd-mm-yyyy hh:mm" with _withDate. A time that cannot be
// converted gives day, month and year 0 and hour and minute -1.
QString formatTime(std::int64_t _time, bool _withDate);
