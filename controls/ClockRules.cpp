/*
 * Tests single characters of a time text and lists the repair for each impossible one. A blank
 * sorts before the digits, so places not typed yet pass.
 */
#include "controls/ClockRules.h"

#include "controls/MaskedText.h"

namespace {

using MaskedText::at;

// "S" of a sun-time reference is no hours digit.
bool hoursTens(const QString& t) {
    // S sorts after 2 and needs its own exception.
    return at(t, 1) > u'2' && at(t, 1) != u'S';
}
bool sunTime(const QString& t) {
    const QChar second = at(t, 2);
    return at(t, 1) == u'S' && second != u'A' && second != u'U' && second != u' ';
}
bool hoursUnits(const QString& t) {
    return at(t, 1) == u'2' && at(t, 2) > u'3';
}
bool minutesTens(const QString& t) {
    return at(t, 4) > u'5';
}
bool secondsTens(const QString& t) {
    return at(t, 7) > u'5';
}
bool fiveSeconds(const QString& t) {
    const QChar last = at(t, 8);
    return last != u' ' && last != u'0' && last != u'5';
}

// The tens of the hours come before the units: 39 first becomes 29, then 23.
const ClockRule kRules[] = {
    {ClockHours, 1, hoursTens, u'2', 0},    {ClockSunTime, 2, sunTime, u' ', 1},
    {ClockHours, 2, hoursUnits, u'3', 1},   {ClockMinSec, 4, minutesTens, u'5', 3},
    {ClockMinSec, 7, secondsTens, u'5', 6}, {ClockFive, 8, fiveSeconds, u'0', 7},
};

} // namespace

std::span<const ClockRule> ClockRules() {
    return kRules;
}
