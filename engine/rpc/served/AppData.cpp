/*
 * Builds the texts an app gets about modules, objects and current values, and starts a program by
 * object name. buildAppDataList walks the modules and then the objects from Fivio on;
 * buildAppObjectRecord writes an object's fields and, through ValueRecords and AppendValuePart,
 * one record per listed variable. buildAppValueSnapshot gives variables as name=value. "%07" opens
 * a record or part, "%08" a field, and "%06" closes an entry. The builders take no lock
 * themselves, and building the record of a button type also notes the object for a later change of
 * its device code.
 */
#include "engine/rpc/served/AppData.h"
#include "common/DeviceCodes.h"

#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/Tables.h"
#include "engine/core/devices/DeviceRecords.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/logs/SysLogMessages.h"
#include "engine/core/DateTime.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/core/values/ValueSetter.h"
#include "engine/rpc/served/AppButtonCodes.h"

#include <algorithm>
#include <initializer_list>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace {

// The separators are three plain characters, so digits may follow directly: "0%08100" is the
// fields 0 and 100.
constexpr const char* kEnd = "%06";
constexpr const char* kRecord = "%07";
constexpr const char* kField = "%08";
// 59 is 32 + 16 + 8 + 2 + 1, so a variable whose VS is 4 or 64 is left out of the snapshot.
constexpr int kSnapshotMask = 59;
constexpr int kTimeValueBit = 4;    // BI= bit 2: the value is a time of the last report
constexpr int kStaleSeconds = 600;  // such a time older than this shows as a blank
constexpr int kListedModule = 6110; // filter 1 lists its first two objects on their own

bool IsOneOf(int value, std::initializer_list<int> set) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

// One variable record of a value part: entry v of the SV= list, the kind
// letter, the keyword ("-" for none) and the five-field tail.
struct TVariableRecord {
    int Entry;
    char Kind;
    std::string Keyword;
    std::string Tail;
};

// The first matching rule decides, so the order of the tests matters: the thermostat, radiator and
// blind codes and the variable groups win over the time bit, which in turn wins over the dimmers
// and lamps. An object that matches no rule gets an empty list, which is no error.
std::vector<TVariableRecord> ValueRecords(const TRtObject& object, int devCode) {
    const TRtDevice* device = object.Device;
    const std::string x = device != nullptr && device->BT == 600 ? "100" : "255";
    const std::string temp = "-50%0850%081%081%08-51";
    // Adds the last three tail fields to the two given ones: "0%08255" becomes the fields 0, 255,
    // "0;", 3 and -0.
    auto ranged = [](const std::string& range) { return range + "%080;%083%08-0"; };
    const std::string colourTemp = ranged("2000%086500");

    if (IsOneOf(devCode,
                {DevCode::Thermostat, DevCode::Thermostat11, DevCode::Thermostat12, DevCode::Thermostat14}))
        return {{0, 'N', "TEMP", temp}, {1, 'N', "HUMI", "0%08100%081%081%08-53"}};
    if (IsOneOf(devCode,
                {DevCode::Radiator16, DevCode::Radiator17, DevCode::EnOceanRoom60, DevCode::EnOceanRoom65}))
        return {{0, 'N', "TEMP", temp}, {1, 'N', "PERCOPEN", "0%08100%081%081%08-80"}};
    if (devCode == DevCode::SlatBlind) return {{0, 'N', "PERC", "0%08100%080%083%08-30"}};
    if (devCode == DevCode::VarGroup) {
        std::vector<TVariableRecord> records;
        for (int i = 0; i < static_cast<int>(object.ViewFields.get().SV.size()); ++i)
            records.push_back({i, 'U', "-", "0%082%080;1;%082%08-1"});
        return records;
    }
    if ((object.BI & kTimeValueBit) != 0) return {{0, 'S', "DATETIME", "0%080%081%081%08-5"}};
    if (devCode == DevCode::Dimmer) return {{1, 'N', "-", ranged("0%08" + x)}};
    if (devCode == DevCode::ColourTempDimmer)
        return {{1, 'N', "-", ranged("0%08" + x)}, {2, 'N', "-", colourTemp}};
    if (devCode == DevCode::ColourLamp || devCode == DevCode::ColourLampPercent) {
        const std::string level = devCode == DevCode::ColourLamp ? "255" : "100";
        std::vector<TVariableRecord> records = {{1, 'N', "-", "0%081%080;1;%083%08-0"},
                                                {2, 'N', "-", ranged("0%08" + level)},
                                                {3, 'N', "-", ranged("0%0865535")}};
        // The percent lamp has no record for entry 4, yet its colour temperature stays at entry 5:
        // the numbers are positions in the SV= list, not a running count.
        if (devCode == DevCode::ColourLamp) records.push_back({4, 'N', "-", ranged("0%0865535")});
        records.push_back({5, 'N', "-", colourTemp});
        return records;
    }
    // With an empty SV= list the object skips this rule and may still match a later one, instead
    // of asking for an entry that is not there and failing the whole record.
    if (devCode == DevCode::TwoPartColourLamp && !object.ViewFields.get().SV.empty()) return {{1, 'N', "-", ranged("0%087")}};
    if (devCode == DevCode::SoundPlayer && !object.ViewFields.get().SV.empty()) return {{1, 'N', "-", ranged("0%08255")}};
    if (devCode == DevCode::Fht) return {{0, 'N', "TEMP", temp}};
    if (device != nullptr && object.HK == 55) {
        const std::string high = "0%0880%081%081%08-55", low = "0%0840%081%081%08-55";
        return {{0, 'N', "RAIN", high}, {1, 'N', "RAIN", low}, {2, 'N', "RAIN", high}, {3, 'N', "RAIN", low}};
    }
    auto meters = [](const char* keyword, const std::string& tail) {
        std::vector<TVariableRecord> records;
        for (int i = 0; i < 4; ++i)
            records.push_back({i, 'N', keyword, tail});
        return records;
    };
    if (device != nullptr && IsOneOf(device->DeviceType, {2750, 2755, 2760, 2765}))
        return meters("ENKWH", "0%080%085%081%08-71");
    if (device != nullptr && IsOneOf(device->DeviceType, {2761, 2766}))
        return meters("ENGAS", "0%080%085%081%08-75");
    return {};
}

// The value part; false when an SV= entry it needs names no variable.
bool AppendValuePart(std::string& out, const TRtObject& object, int devCode) {
    for (const TVariableRecord& r : ValueRecords(object, devCode)) {
        // Entry counts from 0 and SvVariable from 1, so a dimmer's record for entry 1 asks for
        // number 2.
        const TRtVariable* var = SvVariable(object, r.Entry + 1);
        if (var == nullptr) return false;
        out += kRecord + var->Name + kField + "-" + kField + "-" + kField + r.Kind + kField + r.Keyword +
               kField + r.Tail;
    }
    return true;
}

// Gives the class before the overrides in buildAppObjectRecord. The flags count only for device
// code 0 here: code 0 with kind 'B' and no flag gives 2, while the same object with a bit of 0xF00
// set in BI gives 1.
int RecordClass(const TRtObject& object) {
    const bool flagged = (object.IN & 8) != 0 || (object.BI & 0xF00) != 0;
    if (object.DevCode == 0) return flagged ? 1 : (object.Kind == 'B' || object.Kind == 'M') ? 2 : 3;
    if (object.DevCode == 1) return 2;
    return object.HT > 1 && object.DevCode >= 5 && object.DevCode <= DevCode::LastSimple ? 1 : 3;
}

// With the filter's 2 clear, Thermostat11 and Thermostat12 both become Thermostat; with it set,
// Thermostat12 reaches the later rule and becomes Thermostat11. Thermostat14 becomes Thermostat11
// and Radiator17 becomes Radiator16 with either filter.
int ReportedCode(int devCode, int filter) {
    if ((filter & 2) == 0 && (devCode == DevCode::Thermostat11 || devCode == DevCode::Thermostat12))
        return DevCode::Thermostat;
    if (devCode == DevCode::Radiator17) return DevCode::Radiator16;
    if (devCode == DevCode::Thermostat12 || devCode == DevCode::Thermostat14) return DevCode::Thermostat11;
    return devCode;
}

// The returned text stands in for the record, so a failing object leaves a log line with its index
// while the list goes on.
std::string RecordFailed(int objectIndex, const char* result) {
    WriteSysLog(1, LogMsg::AppDataError, IntToCStr(objectIndex));
    return result;
}

int ReportedModuleNumber(const TModule& module) {
    const int id = module.ModuleId;
    // Maps 2755 to 2750, 2765 to 2760 and 2766 to 2761, for this MSY only; the replacements below
    // apply whatever the MSY is.
    if (module.MSY == IfKind::Fhz && IsOneOf(id, {2755, 2765, 2766})) return id - 5;
    if (id == 6702) return 6701;
    if (id == 6726) return 6706;
    if (id == 6536) return 6535;
    return id;
}

// An object listed as an entry of its own: NA=, three "%07" and the record.
std::string ObjectEntry(int objectIndex, int filter) {
    const TRtObject* object = ObjectAt(objectIndex);
    return (object != nullptr ? object->Name : std::string()) + kRecord + kRecord + kRecord +
           buildAppObjectRecord(objectIndex, filter) + kEnd;
}

} // namespace

std::string sensorKindKeyword(int code) {
    static constexpr std::pair<int, const char*> kKeywords[] = {
        {51, "TEMP"},   {52, "BRIGHT"}, {53, "HUMI"},   {54, "WSPEED"}, {55, "RAIN"},  {56, "WDIR"},
        {57, "WRANGE"}, {58, "AIRPR"},  {61, "SUNDUR"}, {65, "FREQ"},   {66, "VOLT"},  {67, "AMP"},
        {69, "ENW"},    {70, "ENKW"},   {71, "ENKWH"},  {72, "ENWH"},   {75, "ENGAS"}, {80, "PERCOPEN"},
    };
    for (const auto& [number, keyword] : kKeywords)
        if (number == code) return keyword;
    if (IsOneOf(code, {DevCode::Thermostat, DevCode::Thermostat11, DevCode::Thermostat12,
                       DevCode::Thermostat14, DevCode::Radiator16, DevCode::Radiator17, DevCode::Fht,
                       DevCode::EnOceanRoom60, DevCode::EnOceanRoom65}))
        return "TEMP";
    return {};
}

std::string buildAppObjectRecord(int objectIndex, int filter) {
    const TRtObject* object = ObjectAt(objectIndex);
    if (object == nullptr) return RecordFailed(objectIndex, "ERROR");

    int recordClass = RecordClass(*object);
    int devCode = object->DevCode;
    std::string typeName;
    if (!object->ViewFields.get().ListText.empty()) {
        typeName = AppTypeName(*object);
        if (IsButtonTypeName(typeName)) {
            // The object keeps its stored code until the execution thread applies the note, so
            // this record sets code 1 and class 2 in its local copies; RecordClass has already run
            // with the stored code.
            RouteButtonDeviceCode(objectIndex);
            devCode = 1;
            recordClass = 2;
        }
    } else {
        typeName = sensorKindKeyword(devCode);
    }
    if (typeName.empty()) typeName = IntToCStr(object->HK);

    const std::string detail =
        object->Kind == 'N' ? IntToCStr(object->Decimals) : ListItemNames(object->ViewFields.get().ListText);
    std::string groups;
    for (const std::string& group : object->ViewFields.get().GTable)
        if (!group.empty()) groups += group + "|";
    // Has to follow the button rule: a button with one of these bits set ends as class 1, not 2.
    if ((object->BI & 0xF00) != 0) recordClass = 1;

    std::string out = kRecord + object->Name;
    for (const std::string& field : {object->Description.str(), groups, std::string(1, object->Kind), typeName,
                                     IntToCStr(object->MinValue), IntToCStr(object->MaxValue), detail,
                                     IntToCStr(recordClass), IntToCStr(ReportedCode(devCode, filter))})
        out += kField + field;
    if ((filter & 2) != 0) {
        out += kField;
        if (const auto& si = object->ViewFields.get().SI; !si.empty()) out += si + kField;
    }
    if (!AppendValuePart(out, *object, devCode)) return RecordFailed(objectIndex, "Error");
    return out;
}

std::string buildAppDataList(int filter) {
    std::string out;
    for (const auto& module : ModTable) {
        if (!module) continue;
        std::string collected;
        const bool listedApart = filter == 1 && module->ModuleId == kListedModule;
        for (std::size_t position = 0; position < module->ObjectList.size(); ++position) {
            const int index = module->ObjectList[position];
            if (index < 0) continue;
            // Entries listed apart go straight to out and so stand before their module's own
            // entry; the others wait in collected to follow its header. Position counts skipped
            // negative indices too: with -1, 40, 41 only 40 is listed apart.
            if (listedApart && position < 2)
                out += ObjectEntry(index, filter);
            else
                collected += buildAppObjectRecord(index, filter);
        }
        out += module->Name + kRecord + IntToCStr(module->MSY) + kRecord + module->MKN + kRecord +
               IntToCStr(ReportedModuleNumber(*module)) + collected + kEnd;
    }
    for (int index = std::max(Fivio, 0); index < ObjCount(); ++index)
        out += ObjectEntry(index, filter);
    return out;
}

std::string buildAppValueSnapshot() {
    std::string out;
    const std::int64_t now = NowLocal();
    for (const auto& var : VarTable) {
        if (!var || (var->VS & kSnapshotMask) == 0 || var->Value.Type == TRtValueType::None) continue;
        const TRtObject* owner = var->Owner;
        const std::string& name = var->IsObjectValue != 0 && owner != nullptr ? owner->Name : var->Name;
        switch (var->Value.Type) {
        case TRtValueType::rvListItem:
        case TRtValueType::rvInt:
            out += name + "=" + IntToCStr(var->Value.Int()) + kEnd;
            // Goes on with the next variable: numbers are written without quotes, and only the
            // types that break out of the switch reach the quoted text below.
            continue;
        case TRtValueType::rvDouble:
            out += name + "=" + DoubleToString(var->Value.Double(), 6) + kEnd;
            continue;
        default:
            break;
        }
        const TRtValue text = GetVarValueAs(*var, TRtValueType::rvText);
        if (!text.Text) continue;
        std::string t = *text.Text;
        // Value.Int() is read only once IsIntPayload has confirmed an integer. At 600 seconds the
        // time still shows; at 601 it becomes a blank.
        if (owner != nullptr && (owner->BI & kTimeValueBit) != 0 && IsIntPayload(var->Value.Type) &&
            now - var->Value.Int() > kStaleSeconds)
            t = " ";
        if (t.find('<') != std::string::npos) t = CStrReplaceAll(t, "<<", "\r\n");
        out += name + "=\"" + t + "\"" + kEnd;
    }
    return out;
}

// Returns 1 once the program is queued, not when it has run, and -1 for an unknown name. It takes
// EngineLock shared itself, so the caller must not hold it already.
int startProgramByName(const std::string& text) {
    const std::string name = StrField(text, 1, '=');
    std::shared_lock tables(EngineLock);
    const int index = FindObjectByName(name);
    if (index < 0) return -1;
    QueueObjectProgram(index, 1);
    return 1;
}
