#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <chrono>
#include <optional>

// What the main window shows of the radio's state, and where its windows go:
// plain decisions the window applies to its widgets.

// The window's title: the station playing before the program's name.
QString windowTitle(const QString& station);

// The Status box's recording indicator with the recording's running time;
// empty while nothing records.
QString recordingText(std::optional<std::chrono::milliseconds> elapsed);

// The sleep timer's whole minutes left, as the Status box and the tooltip
// say them; empty without a timer.
QString sleepText(int minutesLeft);

// Where a window of size opens beside the main window's frame on screen:
// to its right when it fits there, else to its left, else as far right as the
// screen allows; level with the main window's top, kept on the screen.
QPoint besidePosition(const QRect& mainFrame, const QSize& size, const QRect& screen);

// Where the main window opens: its kept place, no smaller than smallest, while
// enough of its top stays on the screen to take hold of; else the smallest
// size centred on the screen.
QRect restoredPlace(const QRect& kept, const QSize& smallest, const QRect& screen);
