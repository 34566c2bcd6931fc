/*
 * Picks a room's set point and switches the heating and cooling objects of its climate link around
 * it. ThermostatControl is the entry: it weighs the requested, lowered and saved set points
 * against the open contacts, writes the room value if it changed, and then calls HeatingControl or
 * CoolingControl depending on the device class. Those two read the set point back from the room's
 * value variable, so the write has to come first. The room's thermostat or Fht record carries the
 * state from one call to the next, such as the saved set point and the last count of open
 * contacts.
 */
#include "engine/core/values/ClimateControl.h"

#include "common/DeviceCodes.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/values/ClimateSettings.h"
#include "engine/core/devices/DeviceRecords.h"
#include "engine/core/Tables.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/core/values/ValueSetter.h"

namespace {

// A missing variable reads as 0.0, which the callers take as no usable temperature or set point.
double VarDouble(const TRtVariable* var) {
    return var != nullptr ? GetVarValueAs(*var, TRtValueType::rvDouble).Double() : 0.0;
}

double ValueDouble(const TRtObject& object) {
    return VarDouble(object.ValueVar);
}

int VarInt(const TRtVariable* var) {
    return var != nullptr ? GetVarValueAs(*var, TRtValueType::rvInt).Int() : 0;
}

// A switch object's state: item 1 is on.
bool IsOn(const TRtObject& object) {
    return GetVarValueAs(*object.ValueVar, TRtValueType::rvListItem).Int() == 1;
}

void Switch(TRtObject& object, bool on) {
    SetVarValue(object.ValueVar, TRtValue::MakeInt(on ? 1 : 0, TRtValueType::rvListItem),
                ChangeSource::Climate, 0, ChangeOrigin::Climate);
}

// A season object's value 1, or nothing when the project names none.
std::optional<bool> SeasonOn(SpecialObject which) {
    // The three outcomes matter: with no season object, each control applies its own fallback
    // instead of reading the season as off.
    const TRtObject* season = ValidValueObject(SpecialObjects[which]);
    if (season == nullptr) return std::nullopt;
    return VarInt(season->ValueVar) == 1;
}

// An enable variable: -1 (none) counts as enabled; an index that names no
// variable as not enabled.
bool EnableOn(int varIndex) {
    return varIndex == -1 || VarInt(ValidVariable(varIndex)) == 1;
}

// Decisions of one control call; the last one settles a heater and cooler
// that are both on.
struct TDecisions {
    std::optional<bool> Last;
    // Remembers the decision as well as switching. Code that calls Switch directly leaves Last
    // alone.
    void Set(TRtObject& object, bool on) {
        Switch(object, on);
        Last = on;
    }
};

void ResolveBothOn(TRtObject* heater, TRtObject* cooler, const TDecisions& d) {
    if (heater == nullptr || cooler == nullptr || !IsOn(*heater) || !IsOn(*cooler)) return;
    const bool value = d.Last.value_or(false); // no decision: both off
    if (!value) {
        Switch(*heater, false);
        Switch(*cooler, false);
    }
}

// Switches with a dead band around the reference. With reference 22.0 and the pair -0.2 and 0.2,
// the cooler starts above 22.2 and stops at 21.8 or below; in between it keeps its state. In
// manual mode it also stops at the minimum cooling temperature and does not start until the room
// is warmer than that.
void CoolerRule(TRtObject& cooler, double t, double reference, THeatProfile pair, bool manual,
                TDecisions& d) {
    const double minTemp = ClimateMinCoolTemp();
    if (IsOn(cooler)) {
        if (t <= reference + pair.Low || (t <= minTemp && manual)) d.Set(cooler, false);
    } else if (reference + pair.High < t && (minTemp < t || !manual)) {
        d.Set(cooler, true);
    }
}

} // namespace

int OpenContactCount(const TRtObject& room) {
    for (const auto& entry : room.ViewFields.get().SITable) {
        if (!entry || entry->Kind != 1) continue;
        int open = 0;
        // Values[0] is the number of contacts and the object indexes follow from slot 1. The clamp
        // keeps the loop within slots 1 to 8, whatever the count says.
        const int count = std::clamp(entry->Values[0], 0, 8);
        for (int i = 1; i <= count; ++i) {
            const TRtObject* contact = ValidValueObject(entry->Values[static_cast<std::size_t>(i)]);
            if (contact != nullptr && GetVarValueAs(*contact->ValueVar, TRtValueType::rvListItem).Int() != 0)
                ++open;
        }
        // The first entry of kind 1 decides, even when none of its contacts is open.
        return open;
    }
    return 0;
}

void ThermostatControl(std::uint8_t source, TRtObject& room, double newSetPoint, double contactSetPoint,
                       double actualTemp, std::uint8_t force, std::uint8_t mode) {
    if (room.ViewFields.get().SITable.empty() || room.ValueVar == nullptr) return;
    const int dc = room.DevCode;
    const double minimum = dc == DevCode::Thermostat ? 6.0 : dc == DevCode::Thermostat12 ? 5.0 : 4.5;
    const double current = ValueDouble(room);
    double r = current;
    const int open = OpenContactCount(room);
    // An open contact replaces the caller's source and force, so the set point write below is a
    // forced one with source 1.
    if (open > 0) source = force = 1;

    if (dc >= DevCode::Thermostat && dc <= DevCode::LastRoomThermostat) {
        TRtThermostatData* rec = ThermostatRecordOf(room);
        if (rec == nullptr) return;
        const double tempVarValue = VarDouble(ValidVariable(rec->TempVar));
        if (actualTemp < 1.0) actualTemp = tempVarValue;
        if (rec->OpenWindowCount == 0 && open > 0 && newSetPoint > 1.0) rec->SavedSetPoint = newSetPoint;
        // With all contacts closed, a requested set point wins, then a saved one above 1.0, then
        // the current value. A current value below 1.0 gives nothing to control by, so the call
        // ends there.
        if (open == 0) {
            if (newSetPoint >= 0.0)
                r = newSetPoint;
            else if (rec->SavedSetPoint <= 1.0) {
                if (current < 1.0) return;
            } else
                r = rec->SavedSetPoint;
        } else {
            // An open contact may only lower the set point. Without a contact set point in this
            // call, the one remembered from an earlier call is used under the same condition.
            if (contactSetPoint >= 0.0 && contactSetPoint < current) {
                r = contactSetPoint;
                rec->LoweredSetPoint = contactSetPoint;
            } else if (contactSetPoint < 0.0 && rec->LoweredSetPoint >= 0.0 &&
                       rec->LoweredSetPoint < current) {
                r = rec->LoweredSetPoint;
            }
            // Keeps the value from before the lowering. With 21.0 current and a contact set point
            // of 12.0, the room goes to 12.0 and 21.0 is saved. Further calls with the contact
            // open change nothing, and the first call with it closed and no request returns to
            // 21.0.
            if (r != current) rec->SavedSetPoint = current;
        }
        // The record field is an int8, so the count is capped at 127 before the cast.
        rec->OpenWindowCount = static_cast<std::int8_t>(std::min(open, 127));
        if (r < minimum) r = minimum;
        if (r != current)
            SetVarValue(room.ValueVar, TRtValue::MakeDouble(r), source, force, ChangeOrigin::Thermostat);
        if (ClimateLinkOf(room) != nullptr) {
            // Mode 0 passes the variable's value as the previous temperature, which lets the
            // control see a trend. Mode 1 passes 0.0 for unknown.
            if (mode == 0)
                HeatingControl(room, *rec, actualTemp, tempVarValue);
            else
                HeatingControl(room, *rec, tempVarValue, 0.0);
        }
        return;
    }

    if (dc == DevCode::Fht) {
        TRtFhtData* rec = FhtRecordOf(room);
        if (rec == nullptr) return;
        if (rec->OpenWindowCount == 0 && open > 0 && newSetPoint > 1.0) rec->SavedSetPoint = newSetPoint;
        if (open == 0) {
            if (newSetPoint >= 0.0)
                r = newSetPoint;
            else if (rec->SavedSetPoint <= 1.0) {
                // Without a request or a saved set point, this class falls back to the record's
                // set point variable rather than to the room's current value.
                r = VarDouble(ValidVariable(rec->SetPointVar));
                if (r < 1.0) return;
            } else
                r = rec->SavedSetPoint;
        } else {
            // Here the contact set point applies without a comparison to the current value, unlike
            // in the classes above.
            if (contactSetPoint >= 0.0) {
                r = contactSetPoint;
                rec->LoweredSetPoint = contactSetPoint;
            } else {
                r = rec->LoweredSetPoint;
            }
            if (r != current) rec->SavedSetPoint = current;
        }
        rec->OpenWindowCount = static_cast<std::int8_t>(std::min(open, 127));
        if (r < 1.0 && current < 6.0) r = current;
        // Only set points above 6.0 are written, so a lowered set point of 5.0 leaves the room
        // value as it is.
        if (r != current && r > 6.0)
            SetVarValue(room.ValueVar, TRtValue::MakeDouble(r), source, force, ChangeOrigin::Thermostat);
        if (ClimateLinkOf(room) != nullptr)
            CoolingControl(room, *rec, VarDouble(ValidVariable(rec->TempVar)), 0.0);
    }
}

void HeatingControl(TRtObject& room, TRtThermostatData& rec, double t, double p) {
    if (room.Device == nullptr || room.ValueVar == nullptr) return;
    const TRtClimateLink* link = ClimateLinkOf(room);
    // An unknown previous temperature also lifts the switching lock kept in LastSwitchTemp, where
    // 0.0 means free.
    if (p == 0.0) rec.LastSwitchTemp = 0.0;
    const double s = ValueDouble(room);

    const std::optional<bool> heatSeason = SeasonOn(SpecialObject::HeatingSeason);
    const std::optional<bool> coolSeason = SeasonOn(SpecialObject::CoolingSeason);
    // A season object, where one exists, decides alone. Otherwise heating follows its enable
    // variable, and cooling needs heating to be disallowed and an enable variable of its own, so
    // -1 does not enable it here.
    const bool heatAllowed = heatSeason ? *heatSeason : EnableOn(rec.HeatEnableVar);
    const bool coolAllowed =
        coolSeason ? *coolSeason : (!heatAllowed && rec.CoolEnableVar != -1 && EnableOn(rec.CoolEnableVar));

    TRtObject* heater = link != nullptr ? ValidValueObject(link->HeatObject) : nullptr;
    TRtObject* cooler = link != nullptr ? ValidValueObject(link->CoolObject) : nullptr;
    TDecisions d;

    if (heatAllowed && heater != nullptr) {
        if (EnableOn(rec.HeatEnableVar)) {
            THeatProfile pair{-0.2, 0.2};
            if (link->HeatProfile != 0) pair = ClimateProfile(link->HeatProfile);
            // After a switch at 20.0 the heater holds its state until the temperature is more than
            // 0.2 away, for example at 20.3. This stops it from toggling on small swings.
            if (std::fabs(rec.LastSwitchTemp - t) > 0.2) rec.LastSwitchTemp = 0.0;
            // A pair whose high is not above its low gives plain thresholds, without trend or
            // lock. With set point 21.0, low 0.3 and high -0.3, the heater starts at 20.7 or below
            // and stops at 21.3 or above.
            if (pair.High <= pair.Low) {
                if (IsOn(*heater)) {
                    if (s + pair.Low <= t) {
                        d.Set(*heater, false);
                        rec.LastSwitchTemp = t;
                    }
                } else if (t <= s + pair.High) {
                    d.Set(*heater, true);
                    rec.LastSwitchTemp = t;
                }
            } else if (rec.LastSwitchTemp == 0.0) {
                if (IsOn(*heater)) {
                    // A rising temperature stops the heater early. With set point 21.0 and the
                    // default pair, it goes off from 20.8 while rising, otherwise only above 21.2.
                    // A previous value of 0.0 counts as rising for any positive temperature.
                    if ((p < t && s + pair.Low <= t) || s + pair.High < t) {
                        d.Set(*heater, false);
                        rec.LastSwitchTemp = t;
                    }
                } else if ((t < p && t <= s + pair.High) || t < s + pair.Low) {
                    d.Set(*heater, true);
                    rec.LastSwitchTemp = t;
                }
            }
        } else if (IsOn(*heater)) {
            d.Set(*heater, false);
        }
    }

    if (coolAllowed && cooler != nullptr) {
        if (EnableOn(rec.CoolEnableVar)) {
            // The reference for cooling is only ever raised here, so a lowered set point does not
            // make the cooler start earlier.
            if (s > rec.ReportedSetPoint) rec.ReportedSetPoint = s;
            if (rec.OpenWindowCount <= 0) {
                THeatProfile pair{-0.2, 0.2};
                if (link->CoolProfile != 0) pair = ClimateProfile(link->CoolProfile);
                CoolerRule(*cooler, t, rec.ReportedSetPoint, pair, rec.LastMode == 1, d);
            } else if (IsOn(*cooler)) {
                d.Set(*cooler, false);
            }
        } else if (IsOn(*cooler)) {
            d.Set(*cooler, false);
        }
    }

    // A set point below 6.0 turns both objects off. It comes after the rules so that it overrides
    // what they decided in this call.
    if (s < 6.0) {
        if (heater != nullptr) Switch(*heater, false);
        if (cooler != nullptr) Switch(*cooler, false);
    }
    ResolveBothOn(heater, cooler, d);
}

void CoolingControl(TRtObject& room, TRtFhtData& rec, double t, double p) {
    const TRtClimateLink* link = ClimateLinkOf(room);
    if (room.Device == nullptr || link == nullptr || room.ValueVar == nullptr) return;
    const double s = ValueDouble(room);
    // A missing season object allows both heating and cooling here; no enable variables are
    // consulted.
    const bool heatAllowed = SeasonOn(SpecialObject::HeatingSeason).value_or(true);
    const bool coolAllowed = SeasonOn(SpecialObject::CoolingSeason).value_or(true);
    TRtObject* heater = ValidValueObject(link->HeatObject);
    TRtObject* cooler = ValidValueObject(link->CoolObject);
    TDecisions d;

    if (heatAllowed && heater != nullptr) {
        THeatProfile pair{0.1, 0.2};
        if (link->HeatProfile != 0) pair = ClimateProfile(link->HeatProfile);
        if (IsOn(*heater)) {
            // ThermostatControl passes 0.0 as p. For positive temperatures and the default pair, a
            // set point of 21.0 then stops the heater above 21.0 and starts it below; at exactly
            // 21.0 it keeps its state.
            if ((p < t && s + pair.Low < t) || s < t) d.Set(*heater, false);
        } else if ((t < p && t < s + pair.High) || t < s) {
            d.Set(*heater, true);
        }
    }
    if (coolAllowed && cooler != nullptr) {
        if (rec.OpenWindowCount <= 0) {
            THeatProfile pair{0.1, 0.2};
            if (link->CoolProfile != 0) pair = ClimateProfile(link->CoolProfile);
            CoolerRule(*cooler, t, rec.ReportedSetPoint, pair, rec.ManualMark == 1, d);
        } else if (IsOn(*cooler)) {
            d.Set(*cooler, false);
        }
    }
    // Both on ends with both off here, whatever was decided last.
    if (heater != nullptr && cooler != nullptr && IsOn(*heater) && IsOn(*cooler)) {
        Switch(*heater, false);
        Switch(*cooler, false);
    }
}
