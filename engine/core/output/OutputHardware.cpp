// Output building for devices: FHZ blind steps and FS20 timers, the hardware
// fields with the value conversion by interface kind, and the follow-up
// entries.
#include <cmath>

#include "common/DeviceCodes.h"
#include "engine/core/DateTime.h"
#include "engine/core/devices/DeviceExtra.h"
#include "engine/core/devices/DeviceRecords.h"
#include "engine/core/output/Encoders.h"
#include "engine/core/values/OutputEntries.h"
#include "engine/core/output/OutputRows.h"
#include "engine/core/Tables.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/core/convert/ValueLists.h"
#include "engine/core/logs/CallerLines.h"

namespace {

constexpr int kDoorLockType = 6350;
constexpr int kFs20TimerCommand = 0x3900;
// Equals 15 x 2^12 quarter seconds, the longest time DurationTimeCode can express, so a timer
// within this limit is not cut short.
constexpr int kFs20LongestTimer = 15360; // seconds

// Whether a device call of this entry names its datapoint: every call but a web
// device's request (BT= 10000 at a gateway of kind 10000) does.
bool CallNeedsDatapoint(const TQueueEntry& entry) {
    return !(entry.InterfaceKind == IfKind::Gateway && entry.Port == 10000);
}

bool IsBlank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// A channel without a datapoint (a project bound to a channel its device lacks)
// gets no device call: its value goes to the clients only, and the log says so.
void KeepFromDevice(const TRtObject& object, TQueueEntry& entry) {
    if (!CallNeedsDatapoint(entry) || !IsBlank(entry.Datapoint)) return;
    static TCallerLines lines("Output", TCallerLines::TWhenOff::StandardError);
    lines.Write(1, "Device call without datapoint not sent: ", object.Name + " " + entry.Address);
    entry.ClientsOnly = 1;
}

// Compares raw bytes, so one test covers false, integer 0 and 0.0 alike; the value's text is not
// looked at.
bool PayloadIsZero(const TRtValue& value) {
    for (std::uint8_t b : value.Payload)
        if (b != 0) return false;
    return true;
}

// The next step of a blind run planned by the value setter; false when the
// plan holds no step.
bool SendShutterStep(TRtObject& object, TQueueEntry& entry) {
    TRtShutterRun* run = ShutterRunOf(object);
    if (run == nullptr) return false;
    std::array<int, 6>& w = run->Words;
    // Words[0] counts the steps left, and they are taken from the back: with 2 left the value is
    // word 3 and the time word 5, with 1 left they are words 2 and 4.
    const int n = w[0];
    // Also keeps the indices below inside the six words, as n + 3 is at most 5.
    if (n < 1 || n > 2) return false;
    SetEntryDatapoint(entry, "SHUTSTATE");
    entry.Value.Type = TRtValueType::rvInt;
    entry.Value.SetInt(w[static_cast<std::size_t>(n + 1)]);
    w[0] = n - 1;
    // The step's run time becomes its end time.
    w[static_cast<std::size_t>(n + 3)] += static_cast<int>(NowLocal());
    FillDeviceFields(entry, *object.Device, false);
    // Leaves state 2, the only one in which ApplyFhzRows sends a step, so the next step waits
    // until the state is set to 2 again.
    object.BlindState = 1;
    return true;
}

// A timed switch-on: the device switches itself back after the time.
bool AppendFs20Timer(TRtObject& object) {
    // The timer command can only end in "off", so it is used just for objects whose reset value is
    // zero. In all other cases the false return lets the value take the ordinary way through
    // FillHardwareFields.
    if (!object.ResetTimer || !object.ResetValue || !PayloadIsZero(*object.ResetValue)) return false;
    const std::int64_t left = object.ResetDue - NowLocal();
    // The room check made before the value entry does not cover this additional one, so it is
    // repeated here.
    if (object.ResetDue <= 0 || left <= 0 || left > kFs20LongestTimer || !OutputQueueHasRoom()) return false;
    TQueueEntry& timer = AppendOutputEntry(object.Index, 1);
    SetEntryDatapoint(timer, "FS20");
    timer.Value.Type = TRtValueType::rvInt;
    // The time code fills the low byte that the command leaves zero: 10 s give 0x2A, and together
    // 0x392A.
    timer.Value.SetInt(DurationTimeCode(static_cast<int>(left)) | kFs20TimerCommand);
    FillDeviceFields(timer, *object.Device, false);
    return true;
}

// Converts instead of reading the payload directly, so a set point stored in another type still
// gives a proper number.
double ObjectDouble(const TRtObject& object) {
    return GetVarValueAs(*object.ValueVar, TRtValueType::rvDouble).Double();
}

// Conversion for the central (SY= 6000) by datapoint; false when none applies.
bool ConvertForCentral(const TRtObject& object, TQueueEntry& entry, bool datapointSet) {
    const TRtDevice& device = *object.Device;
    const TRtValue& value = object.ValueVar->Value;
    if (device.Datapoint == "LEVEL") {
        // Without a datapoint from the payload row, type and value are both decided here. Integers
        // are percent, so 75 becomes 0.75; a negative integer on a SignedLevel object becomes the
        // fixed -0.005 instead of being scaled.
        if (!datapointSet) {
            entry.Value.Type = TRtValueType::rvDouble;
            if (value.Type == TRtValueType::rvListItem)
                entry.Value.SetDouble(ListIndexToLevel(value.Int(), object.ValueVar));
            else if (value.Type == TRtValueType::rvInt)
                entry.Value.SetDouble(
                    value.Int() < 0 && object.DevCode == DevCode::SignedLevel ? -0.005 : value.Int() / 100.0);
            else
                entry.Value.Payload = value.Payload;
        } else if (value.Type == TRtValueType::rvInt) {
            // The payload row has already chosen datapoint and type, so only the number is
            // rewritten, for example a dimmer's 40 to 0.4.
            entry.Value.SetDouble(value.Int() / 100.0);
        } else if (value.Type == TRtValueType::rvDouble) {
            entry.Value.SetDouble(value.Double());
        }
        return true;
    }
    if (device.Datapoint == "STATE") {
        entry.Value.Type = TRtValueType::rvBool;
        bool on = value.Type == TRtValueType::rvBool     ? value.Bool()
                  : value.Type == TRtValueType::rvDouble ? value.Double() != 0.0
                                                         : value.Int() != 0;
        // For this lock type the list items are not a plain zero/non-zero state: 0 and 2 send
        // true, 1 sends false, and 2 also redirects the call to the OPEN datapoint.
        if (value.Type == TRtValueType::rvListItem && device.DeviceType == kDoorLockType) {
            on = value.Int() == 2 || value.Int() == 0;
            if (value.Int() == 2) SetEntryDatapoint(entry, "OPEN");
        }
        entry.Value.SetBool(on);
        return true;
    }
    return false;
}

// Conversion for an EnOcean gateway (SY= 14000) by its telegram kind.
bool ConvertForEnOcean(const TRtObject& object, TQueueEntry& entry) {
    const TRtDevice& device = *object.Device;
    if (device.InterfaceIndex < 0) return true; // not sent without a gateway
    const int n = object.ValueVar->Value.Int();
    if (device.Datapoint == "A5") {
        entry.Value.Type = TRtValueType::rvInt;
        if (object.DevCode == DevCode::EnOceanRoom60) {
            // Reduced to two states: a set point of 20.0 or more sends 100, anything lower 0.
            SetEntryDatapoint(entry, "A5-MD10");
            entry.Value.SetInt(ObjectDouble(object) >= 20.0 ? 100 : 0);
        } else if (object.DevCode == DevCode::EnOceanRoom65) {
            SetEntryDatapoint(entry, "A5-MD15");
            // Scales the set point to a byte-sized step count; adding 0.4 before truncating rounds
            // up from a fraction of about 0.6. 21.0 gives 133.84 + 0.4, so 134, and 40.0 gives
            // 255.
            entry.Value.SetInt(static_cast<int>(std::trunc(ObjectDouble(object) / 0.1569 + 0.4)));
        } else {
            entry.Value.SetInt(n);
        }
        return true;
    }
    if (device.Datapoint == "F6" || device.Datapoint == "D5") {
        SetEntryDatapoint(entry, device.Datapoint);
        entry.Value.SetInt(n);
        return true;
    }
    return false;
}

} // namespace

// Runs between FillPayloadRow and FillHardwareFields. Setting Handled makes the latter leave the
// entry alone, which keeps a blind step or a timer from being followed by an ordinary device call
// for the same change.
void ApplyFhzRows(TRtObject& object, TRowResult& row) {
    if (!object.OutputPending || object.Device == nullptr || object.Device->InterfaceKind != IfKind::Fhz)
        return;
    if (object.DevCode == DevCode::Blind && object.BlindState == 2) {
        if (SendShutterStep(object, *row.Entry))
            row.Handled = true;
        else
            object.BlindState = 0; // no plan to run
    } else if (object.DevCode < DevCode::FirstClimate && AppendFs20Timer(object)) {
        row.Handled = true; // the value entry stays with the clients
    }
}

// Needs a non-null ValueVar once the output is pending; BuildOutputCommands ensures it by building
// value entries only for objects that have one.
void FillHardwareFields(TRtObject& object, TRowResult& row) {
    const TRtDevice* device = object.Device;
    if (device == nullptr || row.Handled) return;
    TQueueEntry& entry = *row.Entry;
    if (device->InterfaceKind == IfKind::Central && object.DevCode == DevCode::VarGroup) {
        entry.ClientsOnly = 1;
        return;
    }
    // Both bits, 1 and 4, must be set to hold the value back from the device; one alone is not
    // enough.
    if (object.DevCode < 4 && (object.ExecBits & 5) == 5) {
        entry.ClientsOnly = 1;
        return;
    }
    // Without a pending output the entry gets no device fields. BuildOutputCommands clears the
    // flag for a value that was set back before it was sent.
    if (!object.OutputPending) return;
    FillDeviceFields(entry, *device, true);
    // A datapoint chosen by the payload row takes precedence. This must come before the
    // conversions, which may replace the name, such as "A5" by "A5-MD10".
    if (!row.DatapointSet) SetEntryDatapoint(entry, device->Datapoint);
    bool converted = false;
    if (device->InterfaceKind == IfKind::Central)
        converted = ConvertForCentral(object, entry, row.DatapointSet);
    else if (device->InterfaceKind == IfKind::EnOcean)
        converted = ConvertForEnOcean(object, entry);
    const TRtValue& value = object.ValueVar->Value;
    // With no conversion the raw payload goes out, replacing the one the row set; the row's text
    // and type stay.
    if (!converted) entry.Value.Payload = value.Payload;
    if (entry.Value.Type == TRtValueType::None) entry.Value.Type = value.Type;
    // Comes last because only now is the final datapoint known.
    KeepFromDevice(object, entry);
}

// Called after the value entry is appended, so the follow-ups queue behind it, and before
// BuildOutputCommands clears OutputPending and ChangeFlags, which are both read here. The flag
// bits are independent of the value bit 1: 2 reads back, 4 and 8 send FHT settings, 16 stops.
void AppendFollowUpEntries(TRtObject& object) {
    if (!object.OutputPending || object.Device == nullptr) return;
    const TRtDevice& device = *object.Device;
    const int flags = object.ChangeFlags;
    // Returns null when the queue is full, so check the result before writing to the entry.
    auto follow = [&](std::string_view datapoint) -> TQueueEntry* {
        if (!OutputQueueHasRoom()) return nullptr;
        TQueueEntry& entry = AppendOutputEntry(object.Index, 1);
        FillDeviceFields(entry, device, false);
        SetEntryDatapoint(entry, datapoint);
        return &entry;
    };
    auto readBack = [&](std::string_view datapoint) {
        if (IsBlank(datapoint)) return;
        if (TQueueEntry* entry = follow(datapoint)) {
            entry->SendMode = smReadRequest;
            entry->OwnerDC = object.DevCode;
        }
    };
    if (device.InterfaceKind == IfKind::Central) {
        if ((flags & 2) != 0) {
            readBack(device.Datapoint);
            // Slats have a datapoint of their own and need a second read; its name depends on the
            // interface, just as CombinedBlindRow and SlatsBlindRow write them differently.
            if (object.DevCode == DevCode::SlatBlind && !object.ViewFields.get().SV.empty())
                readBack(device.BT == 2001 ? "LEVEL_SLATS" : "LEVEL_2");
        }
        if ((flags & 16) != 0) follow("STOP");
    } else if (device.InterfaceKind == IfKind::Fhz) {
        if (object.DevCode == DevCode::Fht) {
            if (const TRtFhtData* fht = FhtRecordOf(object, object.Device)) {
                if ((flags & 4) != 0)
                    if (TQueueEntry* entry = follow("FHTMODE")) {
                        const TRtVariable* mode = VariableAt(fht->ModeVar);
                        // A missing mode variable sends mode 0.
                        entry->Value = TRtValue::MakeInt(mode != nullptr ? mode->Value.Int() : 0);
                    }
                if ((flags & 8) != 0)
                    if (TQueueEntry* entry = follow("FHTKOFFER"))
                        entry->Value = TRtValue::MakeInt(fht->KOffer);
            }
        }
        if (object.DevCode == DevCode::Blind && (flags & 16) != 0) {
            follow("STOP");
            // Overrides the state a step sent earlier in this run may have left, so the stopped
            // blind has no step marked as due or running.
            object.BlindState = 0;
        }
    }
}
