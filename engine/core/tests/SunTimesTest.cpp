/*
 * Checks sunrise and sunset worked out from day, place and summer time, with a correction and
 * limits, as seconds since local midnight. SunEventTime takes all of these as arguments, while
 * SunEventTimeFor takes them from the global SunSettings and finds summer time from the day. The
 * hours to UTC come from the time zone of the process, so each test that needs clock times sets
 * its zone first. The last test covers the angle functions underneath.
 */
#include "engine/core/schedule/SunTimes.h"

#include "engine/core/DateTime.h"
#include "testsupport/engine/TestClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr double kPi = 3.141592653589793;

// Summer is 1 while summer time applies, else 0. Longitude is positive to the east and negative to
// the west, the correction is in minutes, and the limits are seconds since midnight with 0 for
// none.
struct SunCase {
    int day, month, year;
    int summer;
    double longitude, latitude;
    int correction, earliest, latest;
    const char* sunrise;
    const char* sunset;
};

// Runs both events for one case. The expected texts have no seconds, and ":00" is added because
// results are whole minutes.
void ExpectSunTimes(const SunCase& c) {
    const std::int64_t day = LocalDayStart(c.day, c.month, c.year);
    const int rise = SunEventTime(SunEvent::Sunrise, day, c.summer, c.longitude, c.latitude, c.correction,
                                  c.earliest, c.latest);
    const int set = SunEventTime(SunEvent::Sunset, day, c.summer, c.longitude, c.latitude, c.correction,
                                 c.earliest, c.latest);
    const std::string where = FormatLocalDate(day) + " at " + std::to_string(c.latitude);
    EXPECT_EQ(FormatLocalTime(rise), std::string(c.sunrise) + ":00") << where;
    EXPECT_EQ(FormatLocalTime(set), std::string(c.sunset) + ":00") << where;
}

TEST(SunTimes, SunriseAndSunset) {
    ScopedTimeZone zone("Europe/Berlin");
    const SunCase cases[] = {
        {21, 12, 2024, 0, 10.0, 50.0, 0, 0, 0, "08:14", "16:19"},
        {21, 6, 2024, 1, 10.0, 50.0, 0, 0, 0, "05:09", "21:31"},
        // The correction shifts both times by its minutes.
        {21, 12, 2024, 0, 10.0, 50.0, 30, 0, 0, "08:44", "16:49"},
        {21, 12, 2024, 0, 10.0, 50.0, -15, 0, 0, "07:59", "16:04"},
        // Further north the winter day is shorter.
        {21, 12, 2024, 0, 13.4, 52.5, 0, 0, 0, "08:13", "15:52"},
    };
    for (const SunCase& c : cases)
        ExpectSunTimes(c);
}

// An earliest limit raises a time that lies before it, and a latest limit lowers one that lies
// after it. Otherwise the computed time stands, such as 29640, which is 8 * 3600 + 14 * 60 or
// 08:14.
TEST(SunTimes, EarliestAndLatestLimits) {
    ScopedTimeZone zone("Europe/Berlin");
    const std::int64_t june = LocalDayStart(21, 6, 2024);
    const std::int64_t december = LocalDayStart(21, 12, 2024);
    struct Case {
        SunEvent kind;
        std::int64_t day;
        int summer, earliest, latest;
        int expected;
    };
    const Case cases[] = {
        {SunEvent::Sunrise, june, 1, 25200, 0, 25200},     // RF= 07:00 raises 05:09
        {SunEvent::Sunrise, december, 0, 25200, 0, 29640}, // 08:14 is not below 07:00
        {SunEvent::Sunrise, december, 0, 0, 28800, 28800}, // RS= 08:00 lowers 08:14
        {SunEvent::Sunrise, december, 0, 0, 30000, 29640}, // not above the limit
        {SunEvent::Sunrise, december, 0, 0, 28830, 28800}, // limits round down to the minute
        {SunEvent::Sunset, december, 0, 61200, 0, 61200},  // SF= 17:00 raises 16:19
        {SunEvent::Sunset, june, 1, 0, 75600, 75600},      // SS= 21:00 lowers 21:31
        {SunEvent::Sunset, june, 1, -1, -1, 77460},        // negative limits mean none
    };
    for (const Case& c : cases)
        EXPECT_EQ(SunEventTime(c.kind, c.day, c.summer, 10.0, 50.0, 0, c.earliest, c.latest), c.expected)
            << FormatLocalDate(c.day) << " kind " << static_cast<int>(c.kind);
}

// At 78 degrees the sun does not cross the horizon on these days, so there is no event to compute
// and both kinds give 12:00, or 43200. The limits still apply to that noon: an earliest of 13:00
// raises it and a latest of 10:00 lowers it.
TEST(SunTimes, PolarDayAndNightGiveNoonUnlessLimited) {
    ScopedTimeZone zone("Europe/Berlin");
    const std::int64_t june = LocalDayStart(21, 6, 2024);
    const std::int64_t december = LocalDayStart(21, 12, 2024);
    for (std::int64_t day : {june, december}) {
        for (SunEvent kind : {SunEvent::Sunrise, SunEvent::Sunset}) {
            EXPECT_EQ(SunEventTime(kind, day, 0, 18.0, 78.0, 0, 0, 0), 43200);
            EXPECT_EQ(SunEventTime(kind, day, 0, 18.0, -78.0, 0, 0, 0), 43200);
            EXPECT_EQ(SunEventTime(kind, day, 0, 18.0, 78.0, 0, 46800, 0), 46800);
            EXPECT_EQ(SunEventTime(kind, day, 0, 18.0, 78.0, 0, 0, 36000), 36000);
        }
    }
}

TEST(SunTimes, SettingsAndDayOwnSummerTime) {
    ScopedTimeZone zone("Europe/Berlin");
    // The settings are global and may hold values from an earlier test, so they are reset first,
    // and again at the end.
    ResetSunSettings();
    EXPECT_EQ(SunSettings.Longitude, 10.0);
    EXPECT_EQ(SunSettings.Latitude, 50.0);
    // No summer flag is passed: June gets the summer hour and December does not, both from the day
    // itself.
    EXPECT_EQ(FormatLocalTime(SunEventTimeFor(SunEvent::Sunrise, LocalDayStart(21, 6, 2024))), "05:09:00");
    EXPECT_EQ(FormatLocalTime(SunEventTimeFor(SunEvent::Sunset, LocalDayStart(21, 12, 2024))), "16:19:00");

    SunSettings.RiseEarliest = 25200;
    SunSettings.SetLatest = 75600;
    SunSettings.SetCorrection = 10;
    // The limit for sunrise is separate from the one for sunset, so 05:09 becomes 07:00 while
    // sunset keeps its own rules.
    EXPECT_EQ(SunEventTimeFor(SunEvent::Sunrise, LocalDayStart(21, 6, 2024)), 25200);
    // With the correction sunset would be 21:41, but the latest limit of 21:00 still holds. In
    // December the corrected 16:29 is below the limit and stays.
    EXPECT_EQ(SunEventTimeFor(SunEvent::Sunset, LocalDayStart(21, 6, 2024)), 75600);
    EXPECT_EQ(FormatLocalTime(SunEventTimeFor(SunEvent::Sunset, LocalDayStart(21, 12, 2024))), "16:29:00");
    ResetSunSettings();
    EXPECT_EQ(SunSettings.RiseEarliest, 0);
    EXPECT_EQ(SunSettings.SetCorrection, 0);
}

// The zone hours come from the OS time zone, so places west of UTC get their own clock times
// (within a few minutes of the published times).
TEST(SunTimes, WestOfUtc) {
    ScopedTimeZone zone("America/New_York");
    const SunCase cases[] = {
        {21, 6, 2024, 1, -74.0, 40.7, 0, 0, 0, "05:23", "20:28"},
        {21, 12, 2024, 0, -74.0, 40.7, 0, 0, 0, "07:15", "16:30"},
    };
    for (const SunCase& c : cases)
        ExpectSunTimes(c);
    // Both sides use New York's zone with the default place, so this checks that the settings path
    // finds summer time there too. It needs SunSettings at its defaults of 10.0 and 50.0.
    EXPECT_EQ(
        FormatLocalTime(SunEventTimeFor(SunEvent::Sunrise, LocalDayStart(21, 6, 2024))),
        FormatLocalTime(SunEventTime(SunEvent::Sunrise, LocalDayStart(21, 6, 2024), 1, 10.0, 50.0, 0, 0, 0)));
}

TEST(SunTimes, AngleHelpers) {
    // Angles are brought into the range from 0 up to one full turn, also over several turns and
    // from below: 7 pi loses three turns and leaves pi.
    const std::pair<double, double> cases[] = {
        {0.0, 0.0},
        {1.0, 1.0},
        {2 * kPi + 0.5, 0.5},
        {-0.5, 2 * kPi - 0.5},
        {-4 * kPi - 1.0, 2 * kPi - 1.0},
        {7 * kPi, kPi},
    };
    for (const auto& [x, expected] : cases)
        EXPECT_NEAR(SunNormalizeAngle(x), expected, 1e-9) << x;
    // At T = 0 the obliquity is the constant 23.43929111 degrees, returned in radians.
    EXPECT_NEAR(SunObliquity(0.0), 23.43929111 * kPi / 180.0, 1e-12);
    EXPECT_LT(SunObliquity(1.0), SunObliquity(0.0));
    // Around the June solstice the declination is close to the obliquity.
    const double T = (LocalDayStart(21, 6, 2024) - LocalDayStart(1, 1, 2000)) / 86400.0 / 36525.0;
    EXPECT_NEAR(SunPosition(T).Declination, SunObliquity(T), 0.001);
    EXPECT_LT(std::abs(SunPosition(T).TimeOffset), 0.5);
}

} // namespace
