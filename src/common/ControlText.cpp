/*
 * Cleans text one UTF-16 unit at a time: controlsToSpaces() keeps the length, while safeText()
 * also merges neighbouring blanks.
 */
#include "common/ControlText.h"

QString controlsToSpaces(QString text) {
    for (QChar& c : text) {
        if (isControlCharacter(c.unicode())) {
            c = u' ';
        }
    }
    return text;
}

QString safeText(const QString& text) {
    // Titles are read at every tick: what is clean already is not copied.
    bool clean = true;
    for (qsizetype i = 0; i < text.size() && clean; ++i) {
        clean = !isControlCharacter(text.at(i).unicode()) &&
                (text.at(i) != u' ' || i == 0 || text.at(i - 1) != u' ');
    }
    if (clean) {
        return text;
    }
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar c : text) {
        const QChar shown = isControlCharacter(c.unicode()) ? QChar(u' ') : c;
        // Testing the result, not the input, merges a control with the blank beside it: "a\n b"
        // becomes "a b". One leading blank stays.
        if (shown != u' ' || !cleaned.endsWith(u' ')) {
            cleaned.append(shown);
        }
    }
    return cleaned;
}
