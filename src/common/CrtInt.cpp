/*
 * Scans once from left to right and stops at the first character that does not fit; the sign is
 * applied only at the end.
 */
#include "common/CrtInt.h"

#include <limits>

namespace {

bool isCrtSpace(QChar c) {
    return c == QLatin1Char(' ') || (c.unicode() >= 0x09 && c.unicode() <= 0x0D);
}

}  // namespace

int wtoi(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && isCrtSpace(text.at(i))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // Accumulated negatively so that the int minimum needs no special case.
    constexpr long long kMin = std::numeric_limits<int>::min();
    constexpr long long kMax = std::numeric_limits<int>::max();
    long long value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9');
         ++i) {
        // "-12x" goes 0, -1, -12 and stops at x.
        value = value * 10 - (text.at(i).unicode() - u'0');
        // Tested after each digit, so value cannot overflow long long however many digits follow.
        if (value < kMin) {
            return negative ? static_cast<int>(kMin) : static_cast<int>(kMax);
        }
    }
    if (negative) {
        return static_cast<int>(value);
    }
    // "2147483648" reaches exactly kMin, which passes the test in the loop but has no positive
    // int, so it becomes 2147483647.
    return value < -kMax ? static_cast<int>(kMax) : static_cast<int>(-value);
}
