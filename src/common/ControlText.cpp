/*
 * Swaps characters one for one, so the text keeps its length.
 */
#include "common/ControlText.h"

QString controlsToSpaces(QString text) {
    for (QChar& c : text) {
        if (c.unicode() < 0x20) {
            c = u' ';
        }
    }
    return text;
}
