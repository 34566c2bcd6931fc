#pragma once
// Sunrise and sunset of a day from longitude and latitude, with corrections
// and earliest/latest limits. Times are seconds of the local day.

#include <cstdint>

// Sun settings of the engine file's @SUN section. Reset to these defaults
// each time an engine file is loaded, then filled from its lines.
struct TSunSettings {
    double Longitude = 10.0; // LE=: degrees, east positive
    double Latitude = 50.0;  // WI=: degrees, north positive
    int RiseCorrection = 0;  // RK=: minutes added to sunrise
    int SetCorrection = 0;   // SK=: minutes added to sunset
    int RiseEarliest = 0;    // RF=: earliest sunrise, seconds of the day (0 = none)
    int RiseLatest = 0;      // RS=: latest sunrise, seconds of the day (0 = none)
    int SetEarliest = 0;     // SF=: earliest sunset, seconds of the day (0 or less = none)
    int SetLatest = 0;       // SS=: latest sunset, seconds of the day (0 or less = none)
};
// Engine-wide settings; written by the loader before the execution thread runs.
extern TSunSettings SunSettings;
void ResetSunSettings();

enum class SunEvent { Sunrise = 1, Sunset = 2 };

// Seconds of the day (whole minutes) of the sunrise or sunset of the day that
// starts at the given local seconds. summer selects the local zone's summer
// offset (1) or standard offset (0). correction in minutes; earliest and
// latest bound the result (see TSunSettings for which values mean "none").
// Where the sun does not rise or set that day the time is 12:00 unless a
// bound applies.
int SunEventTime(SunEvent kind, std::int64_t dayStart, int summer, double longitude, double latitude,
                 int correction, int earliest, int latest);
// SunEventTime with SunSettings and the day's own summer time.
int SunEventTimeFor(SunEvent kind, std::int64_t dayStart);

struct TSunPosition {
    double TimeOffset;  // hours
    double Declination; // radians
};
// Sun position for T in Julian centuries since 2000-01-01.
TSunPosition SunPosition(double T);
// Obliquity of the ecliptic in radians.
double SunObliquity(double T);
// x reduced into [0, 2 pi).
double SunNormalizeAngle(double x);
