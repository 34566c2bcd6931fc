// The corrections of a typed time "hh:mm:ss" as one table: each rule names the
// position it looks at, when the digit there is impossible, what it becomes and
// where the caret goes. The time fields (ClockInp.h, ClockInpE.h) apply the rules
// of their sets in the table's order, each on the text the one before left.
#pragma once

#include <QChar>
#include <QString>

#include <span>

enum ClockRuleSet : unsigned {
    ClockHours = 1,   // a time of day: hours 0..23
    ClockMinSec = 2,  // minutes and seconds 0..59
    ClockFive = 4,    // the last seconds digit 0 or 5
    ClockSunTime = 8, // a sun-time reference "SA" or "SU" in place of the hours
};

struct ClockRule {
    unsigned set; // ClockRuleSet
    int position; // 1-based, in the text with the mask's blanks
    bool (*impossible)(const QString& text);
    QChar to;  // what the position becomes
    int caret; // where the caret goes
};

std::span<const ClockRule> ClockRules();
