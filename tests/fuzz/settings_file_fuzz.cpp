// The settings file: any bytes load, and what loads saves and loads back the same.
#include "common/CrtInt.h"
#include "stations/SettingsFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const SavedSettings loaded = decodeSettings(bytes);
    if (decodeSettings(encodeSettings(loaded)) != loaded) {
        std::abort();
    }
    // The leading number alone, as the first line holds it.
    const int number = wtoi(QString::fromLatin1(bytes));
    if (wtoi(QString::number(number)) != number) {
        std::abort();
    }
    return 0;
}
