#pragma once

#include <QByteArrayView>
#include <QList>
#include <QStringView>

// The lines of a text as a text-mode reader sees them: each ends at an LF, and
// a CR just before that LF goes with it; a lone CR stays in the line. A last
// line without a line end still counts; a text ending in a line end has no
// empty line after it. The views point into text.
QList<QStringView> splitTextLines(QStringView text);
QList<QByteArrayView> splitTextLines(QByteArrayView text);
