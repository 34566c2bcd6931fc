// Per-kind records that a device's EI= (and for blinds SY=) line hangs on the
// device, chosen by the owner object's device code (DC=).
//
// Variable fields index VarTable; -1 means none. The int fields of each record
// are declared in a fixed order: ExtraIntField reads them by position, as the
// client texts name "extra variable p".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

#include "common/DeviceCodes.h"

// DC= 55.
struct TRtRainData {
    int TodayVar = -1;
    int HourVar = -1;
    int YesterdayVar = -1;
    int LastHourVar = -1;
    int AmountPerCount = 0; // thousandths of the value's unit per counter step (ID1=)
    int BackStepCount = 0;  // successive reports with a smaller counter
    double HourBase = -1.0; // -1.0 = unset
    double DayBase = -1.0;
    double LastCounter = -1.0; // -1.0 = no report yet
};

// DC= 1010: the object's 14 channel variables.
struct TRtVarGroup {
    std::array<int, 14> Vars{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// DC= 10010, 10011, 10012, 10014, 10016, 10017, 10060, 10065.
struct TRtThermostatData {
    int TempVar = -1;
    int HumidityVar = -1;
    int SetPointVar = -1;
    int HeatEnableVar = -1; // -1: the heating control counts as enabled
    int CoolEnableVar = -1;
    int ValveVar = -1;
    int ModeVar = -1;
    int BatteryVar = -1;
    int StateVar = -1;
    double LoweredSetPoint = -1.0; // contact set point while a window is open
    double SavedSetPoint = -1.0;   // restored when the contacts close
    double ReportedCopy = 0.0;
    double ReportedSetPoint = 50.0; // 50.0 = nothing reported yet
    double PreviousReportedSetPoint = 50.0;
    std::uint8_t LastMode = 5; // 1 after a set point chosen at the device
    std::uint8_t Mode = 0;
    std::int8_t OpenWindowCount = -1; // -1 = not yet evaluated
    double LastSentSetPoint = 0.0;    // kept by the value setter
    double LastSwitchTemp = 0.0;      // 0.0 = none
};

// DC= 10020.
struct TRtFhtData {
    int TempVar = -1;        // TEMPERATURE
    int SetPointVar = -1;    // the requested set point
    int WindowVar = -1;      // WINOPEN
    int ModeVar = -1;        // FHTMODE
    int ValvePosVar = -1;    // FHTVPOS
    int ComfortTempVar = -1; // FHTCOMFTEMP
    int LowTempVar = -1;     // FHTLOWTEMP
    int KOffer = 0;          // last FHTKOFFER, sent back with commands
    double LoweredSetPoint = -1.0;
    double SavedSetPoint = -1.0;
    double ReportedCopy = 0.0;
    double ReportedSetPoint = 50.0;
    std::uint8_t ManualMark = 0;
    std::int8_t OpenWindowCount = -1;
};

// DC= 71 and 75 on a counter module (device type 6901).
struct TRtCounterData {
    int ExtraVar = -1;
    int TodayVar = -1;
    int YesterdayVar = -1;
    int LastHourVar = -1;
    int DayBaseVar = -1;
    int HourBaseVar = -1;
    int HourStartVar = -1; // time of day at which the hour's counting began
};

// DC= 71 and 75 on an FHZ interface.
struct TRtFhzCounterData {
    int TodayVar = -1;
    int HourRateVar = -1;
    int YesterdayVar = -1;
    int LastHourVar = -1;
    int TimeTotalVar = -1; // TIMETOT: device types 2750, 2760, 2761
    int DayBaseVar = -1;
    int HourBaseVar = -1;
    int HourStartVar = -1;
    int PulseTotalVar = -1;   // PULSETOT: 2760, 2761
    int CounterConstVar = -1; // CCONST: 2760, 2761
    int AverageVar = -1;      // 2755, 2765, 2766
    int MaximumVar = -1;
};

// DC= 1300 on an FHZ interface: the blind's run plan, filled by the value setter.
struct TRtShutterRun {
    std::array<int, 6> Words{};
};

struct TRtDeviceExtra {
    std::variant<TRtRainData, TRtVarGroup, TRtThermostatData, TRtFhtData, TRtCounterData, TRtFhzCounterData,
                 TRtShutterRun>
        Data;

    template <typename T> T* As() { return std::get_if<T>(&Data); }
    template <typename T> const T* As() const { return std::get_if<T>(&Data); }
};

// The int field at position p (0-based, in declaration order) of the record;
// nothing when the record has fewer int fields. The FHT record's last int is KOffer.
std::optional<int> ExtraIntField(const TRtDeviceExtra& extra, int position);

// True for the device codes that carry a TRtThermostatData.
bool IsThermostatCode(int devCode);
// True for the device codes whose EH= line makes a climate link.
bool HasClimateLink(int devCode);
