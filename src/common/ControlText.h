#pragma once

#include <QString>

// C0, DEL, C1, and the line and paragraph separators U+2028 and U+2029: the
// characters that may move a cursor, break a line or start a sequence.
constexpr bool isControlCharacter(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// The text with every control character replaced by a space, so that text
// from outside cannot break a line of a file, the display or a terminal.
QString controlsToSpaces(QString text);

// Text from outside as everything shows, stores and sends it: the controls
// become spaces, and every run of blanks one blank.
QString safeText(const QString& text);
