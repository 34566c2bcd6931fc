/*
 * Works out the local clock time at which the sun rises or sets on a given day. SunEventTimeFor
 * passes the place, corrections and limits from the shared SunSettings to SunEventTime. That asks
 * SunPosition for declination and time offset, turns them into an hour value in zone time, cuts it
 * to minutes and applies the limits.
 */
#include "engine/core/schedule/SunTimes.h"

#include "engine/core/DateTime.h"

#include <cmath>

TSunSettings SunSettings;

void ResetSunSettings() {
    SunSettings = TSunSettings{};
}

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 2 * kPi;
constexpr double kDegree = 0.017453292519943295;

} // namespace

double SunNormalizeAngle(double x) {
    // trunc cuts toward zero, so a negative x leaves a negative remainder that needs one more
    // turn: -7 becomes -0.717, then 5.566.
    double r = x - kTwoPi * std::trunc(x / kTwoPi);
    if (r < 0) r += kTwoPi;
    return r;
}

double SunObliquity(double T) {
    return (23.43929111 + (-46.815 * T - 0.00059 * T * T + 0.001813 * T * T * T) / 3600.0) * kDegree;
}

TSunPosition SunPosition(double T) {
    const double m = SunNormalizeAngle(kTwoPi * (0.993133 + 99.997361 * T));
    const double l = SunNormalizeAngle(
        kTwoPi *
        (0.7859453 + m / kTwoPi + (6893.0 * std::sin(m) + 72.0 * std::sin(2 * m) + 6191.2 * T) / 1296000.0));
    const double e = SunObliquity(T);
    // atan yields only -pi/2 to pi/2, so the next two lines move ra into the half turn of l: for l
    // = 2, ra goes from about -1.11 to 2.03.
    double ra = std::atan(std::tan(l) * std::cos(e));
    if (ra < 0) ra += kPi;
    if (l > kPi) ra += kPi;
    const double declination = std::asin(std::sin(e) * std::sin(l));
    const double sidereal =
        SunNormalizeAngle(
            kTwoPi * (18.73022947 + 2400.0513369 * T + 0.000025862 * T * T - 1.72e-9 * T * T * T) / 24.0) *
        24.0 / kTwoPi;
    // Both are hours on a 24-hour circle, so the difference is wrapped to the short way round: 0.5
    // - 23.8 = -23.3 becomes 0.7.
    double dRa = sidereal - ra * 24.0 / kTwoPi;
    if (dRa < -12.0) dRa += 24.0;
    if (dRa > 12.0) dRa -= 24.0;
    return {dRa * 1.0027379, declination};
}

int SunEventTime(SunEvent kind, std::int64_t dayStart, int summer, double longitude, double latitude,
                 int correction, int earliest, int latest) {
    const std::int64_t days = (dayStart - LocalDayStart(1, 1, 2000)) / 86400;
    const double T = static_cast<double>(days + 1) / 36525.0;
    const double h = -0.8333333333333334 * kDegree;
    const double b = latitude * kDegree;
    const TSunPosition pos = SunPosition(T);

    // Half the day's length in hours. Where the sun stays up or down all day, the acos argument
    // leaves -1 to 1 and the NaN carries through to the isfinite test below.
    const double arc = std::acos((std::sin(h) - std::sin(b) * std::sin(pos.Declination)) /
                                 (std::cos(b) * std::cos(pos.Declination))) *
                       12.0 / kPi;
    const TZoneOffsets zone = ZoneOffsets(SplitLocalDate(dayStart).Year + 1900);
    const double zoneHours = (summer ? zone.Summer : zone.Standard) / 3600.0;
    double value = kind == SunEvent::Sunrise ? 12.0 - arc - pos.TimeOffset : 12.0 + arc - pos.TimeOffset;
    // 15 degrees of longitude make one hour, and east is earlier: longitude 10 with a one-hour
    // zone offset adds -0.667 + 1 = 0.333 hours.
    value += -longitude / 15.0 + zoneHours + correction / 60.0;

    // Undefined arc (no sunrise or sunset that day) and hours outside the day give 12:00.
    int hours = 12;
    int minutes = 0;
    if (std::isfinite(value) && value > -1.0 && value < 25.0) {
        const double wholeHours = std::trunc(value);
        double wholeMinutes = std::trunc((value - wholeHours) * 60.0);
        hours = static_cast<int>(wholeHours);
        if (wholeMinutes >= 60.0) {
            wholeMinutes = 0;
            ++hours;
        }
        minutes = wholeMinutes < 0.0 || wholeMinutes > 59.0 ? 0 : static_cast<int>(wholeMinutes);
        if (hours < 0 || hours > 24) {
            hours = 12;
            minutes = 0;
        }
    }
    int v = ClockSeconds(hours, minutes, 0);

    // latest is applied second, so it wins when it lies before earliest.
    if (kind == SunEvent::Sunrise) {
        if (earliest != 0 && v < earliest) v = earliest;
        if (latest != 0 && v > latest) v = latest;
    } else {
        if (earliest > 0 && v < earliest) v = earliest;
        if (latest > 0 && v > latest) v = latest;
    }
    const TClock c = SplitClock(v);
    return ClockSeconds(c.Hour, c.Minute, 0);
}

int SunEventTimeFor(SunEvent kind, std::int64_t dayStart) {
    const TSunSettings& s = SunSettings;
    // Asked for noon, so that a day whose clocks change during the night gets the offset that
    // holds after the change.
    const int summer = SummerTimeAtLocal(dayStart + 43200);
    if (kind == SunEvent::Sunrise)
        return SunEventTime(kind, dayStart, summer, s.Longitude, s.Latitude, s.RiseCorrection, s.RiseEarliest,
                            s.RiseLatest);
    return SunEventTime(kind, dayStart, summer, s.Longitude, s.Latitude, s.SetCorrection, s.SetEarliest,
                        s.SetLatest);
}
