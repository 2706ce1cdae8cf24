#include "common/ControlText.h"

namespace {

bool isControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

}  // namespace

QString controlsToSpaces(QString text) {
    for (QChar& c : text) {
        if (isControl(c.unicode())) {
            c = u' ';
        }
    }
    return text;
}

QString safeText(const QString& text) {
    // Titles are read at every tick: what is clean already is not copied.
    bool clean = true;
    for (qsizetype i = 0; i < text.size() && clean; ++i) {
        clean = !isControl(text.at(i).unicode()) &&
                (text.at(i) != u' ' || i == 0 || text.at(i - 1) != u' ');
    }
    if (clean) {
        return text;
    }
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar c : text) {
        const QChar shown = isControl(c.unicode()) ? QChar(u' ') : c;
        if (shown != u' ' || !cleaned.endsWith(u' ')) {
            cleaned.append(shown);
        }
    }
    return cleaned;
}
