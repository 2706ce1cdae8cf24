/*
 * Translates command words to codes by exact, case-sensitive comparison, so a lower-case "stop"
 * gives kCommandNone.
 */
#include "session/RemoteCommand.h"

OrvantaCommand commandFromWord(const QString& word) {
    if (word == QLatin1String("STOP")) {
        return kCommandStop;
    }
    if (word == QLatin1String("PLAY")) {
        return kCommandPlay;
    }
    if (word == QLatin1String("NEXT")) {
        return kCommandNext;
    }
    if (word == QLatin1String("PREV")) {
        return kCommandPrev;
    }
    return kCommandNone;
}
