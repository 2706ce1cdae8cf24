// The display clock for any time, in several zones.
#include "playback/TextRoutines.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::int64_t time = 0;
    if (size < sizeof time + 1) {
        return 0;
    }
    std::memcpy(&time, data, sizeof time);
    static const char* const kZones[] = {"UTC", "XYZ-14", "ABC+12", "Europe/Berlin"};
    ::setenv("TZ", kZones[data[sizeof time] % 4], 1);
    ::tzset();
    const bool withDate = (data[sizeof time] & 4) != 0;
    const QString text = formatTime(time, withDate);
    const QString failed =
        withDate ? QStringLiteral("00-00-     0-1:0-1") : QStringLiteral("0-1:0-1");
    std::tm fields{};
    const auto seconds = static_cast<std::time_t>(time);
    const bool converts = localtime_r(&seconds, &fields) != nullptr;
    if ((text == failed) == converts) {
        std::abort();
    }
    // The time itself is always "hh:mm" at the end of a converted text.
    if (converts && (text.size() < 5 || text.at(text.size() - 3) != QLatin1Char(':'))) {
        std::abort();
    }
    return 0;
}
