#pragma once

#include <QString>

// A tooltip drawn by Qt is read as rich text whenever it looks like markup, so
// a stream title such as "<b>Live</b>" would lose its tags. This gives the text
// that Qt shows exactly as written: unchanged when Qt would take it as plain
// text, else escaped markup of it.
QString tipShownAsWritten(const QString& text);
