#pragma once

#include <QString>

#include <cstdint>

// The remote command codes, as held in the shared command slot.
enum OrvantaCommand : std::int32_t {
    kCommandNone = 0,
    kCommandStop = 1,
    kCommandPlay = 2,
    kCommandNext = 3,
    kCommandPrev = 4,
    // Sent by a start from the application menu; no word gives it.
    kCommandShow = 5,
};

// "STOP", "PLAY", "NEXT" or "PREV", compared exactly; anything else is kCommandNone.
OrvantaCommand commandFromWord(const QString& word);
