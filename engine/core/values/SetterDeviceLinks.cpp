/*
 * These helpers let the value setter reach into an object's device record. For a blind,
 * PlanShutterRun finds the run record and FillShutterPlan fills its words, taking each run time
 * from the list text through ShutterRunTime.
 */
#include "engine/core/values/SetterDeviceLinks.h"

#include "engine/core/devices/DeviceRecords.h"
#include "common/NumberText.h"
#include "engine/core/Tables.h"
#include "common/TextUtils.h"

void RememberPreviousSetPoint(TRtObject& owner, double previous) {
    if (TRtThermostatData* record = ThermostatRecordOf(owner)) record->LastSentSetPoint = previous;
}

bool IsFhtLinkedVariable(const TRtObject& owner, const TRtVariable& var) {
    if (owner.Device == nullptr || !owner.Device->Extra) return false;
    const TRtFhtData* record = owner.Device->Extra->As<TRtFhtData>();
    // Compares addresses, so an index that yields no variable can never match.
    return record != nullptr && VariableAt(record->ModeVar) == &var;
}

int ShutterRunTime(std::string_view listText, int k) {
    const int pos = FindListEntry(listText, k, "V:B");
    if (pos < 0) return 0;
    const std::size_t end = listText.find(';', static_cast<std::size_t>(pos));
    // An entry without a closing ';' counts as missing, even the last one.
    if (end == std::string_view::npos) return 0;
    return CStrToInt(listText.substr(static_cast<std::size_t>(pos), end - static_cast<std::size_t>(pos)));
}

void FillShutterPlan(std::array<int, 6>& w, int oldItem, int newItem, int itemCount,
                     std::string_view listText) {
    // Items count from 0 but list entries from 1: moving to item 4 of 5 takes entry 5's time.
    if (oldItem == 0 || newItem + 1 == itemCount) {
        w[0] = 1;
        w[1] = 0;
        w[2] = 0;
        w[4] = ShutterRunTime(listText, newItem + 1);
    } else if (newItem == 0) {
        w[0] = 1;
        w[1] = 11;
        w[2] = 11;
        w[4] = ShutterRunTime(listText, 1);
    } else {
        // From item 3 to 1 of 5, w4 gets entry 2's time and w5 entry 1's.
        w[0] = 2;
        w[1] = 0;
        w[2] = 0;
        w[3] = 11;
        w[4] = ShutterRunTime(listText, newItem + 1);
        w[5] = ShutterRunTime(listText, 1);
    }
}

bool PlanShutterRun(TRtObject& owner, int oldItem, int newItem) {
    TRtShutterRun* run = ShutterRunOf(owner);
    if (run == nullptr) return false;
    FillShutterPlan(run->Words, oldItem, newItem, owner.MaxValue, owner.ViewFields.get().ListText);
    return true;
}
