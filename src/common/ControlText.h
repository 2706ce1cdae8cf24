#pragma once

#include <QString>

// The text with every control character below U+0020 (CR, LF, tab, ESC and
// the rest) replaced by a space, so that text from outside cannot break a
// line of a file, the display or a terminal.
QString controlsToSpaces(QString text);
