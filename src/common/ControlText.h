#pragma once

#include <QString>

// The text with every control character (C0, DEL, C1, and the line and
// paragraph separators U+2028 and U+2029) replaced by a space, so that text
// from outside cannot break a line of a file, the display or a terminal.
QString controlsToSpaces(QString text);

// Text from outside as everything shows, stores and sends it: the controls
// become spaces, and every run of blanks one blank.
QString safeText(const QString& text);
