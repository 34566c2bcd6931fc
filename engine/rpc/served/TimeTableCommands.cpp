#include "engine/rpc/served/TimeTableCommands.h"

#include "common/NumberText.h"
#include "engine/core/schedule/TimeTableFiles.h"
#include "engine/core/schedule/TimeTables.h"
#include "engine/core/convert/ValueConvert.h"
#include "common/TextUtils.h"
#include "engine/rpc/served/CallerAccess.h"
#include "engine/rpc/served/EngineReadGuard.h"
#include "engine/rpc/served/TimeTableWriters.h"

using XmlRpc::XmlRpcValue;

namespace {

// The value's text form with the object's value variable at hand (a list
// item's name, a double with two decimals and '.'); nothing when it has none.
std::optional<std::string> EntryText(const TRtValue& value, const TRtObject* object) {
    TRtValue text = value;
    if (value.Type == TRtValueType::None) return std::nullopt;
    if (!ConvertValue(TRtValueType::rvText, text, object ? object->ValueVar : nullptr) || !text.Text)
        return std::nullopt;
    return text.Text;
}

// While a client's file waits for the scheduler, the file is what the table will be.
template <typename Table>
std::shared_ptr<Table> PendingOrCurrent(std::uint8_t bit, std::shared_ptr<Table> (*readFile)(),
                                        const TPublishedTable<Table>& current) {
    if ((TimeTableFilesChanged.load() & bit) != 0)
        if (auto pending = readFile()) return pending;
    return current.Load();
}

void MarkChanged(bool written, std::uint8_t bit) {
    if (written) TimeTableFilesChanged.fetch_or(bit);
}

} // namespace

std::string ObjTimeTableText(int objectIndex) {
    TTableReadGuard guard(EngineLock);
    const TRtObject* object = ObjectAt(objectIndex);
    if (object == nullptr) return " ";
    const auto table = TimeTableOf(*object);
    const int count = table ? static_cast<int>(table->Entries.size()) : 0;
    std::string out = IntToCStr(count) + ";" + IntToCStr(objectIndex) + ";";
    if (!table) return out;
    for (const TTimeTableEntry& e : table->Entries) {
        out += IntToCStr(e.WeekdayBits) + "&" + IntToCStr(e.Time) + "&" + IntToCStr(e.Duration) + "&";
        out += EntryText(e.Value, object).value_or(" ") + ";";
    }
    return out;
}

std::string PresenceText() {
    TValueReadGuard guard;
    const auto table = PendingOrCurrent(TimeTableFileBit::Presence, &ReadPresenceFile, PresenceTable);
    const int count = table ? static_cast<int>(table->Entries.size()) : 0;
    std::string out = IntToCStr(count) + ";";
    if (!table) return out;
    for (const TPresenceEntry& e : table->Entries) {
        out += IntToCStr(e.Object ? e.Object->Index : -1) + "&" + IntToCStr(e.WeekdayBits) + "&" +
               IntToCStr(e.TimeFrom) + "&" + IntToCStr(e.TimeTo) + "&" + IntToCStr(e.DurationFrom) + "&" +
               IntToCStr(e.DurationTo) + "&";
        out += EntryText(e.Value, e.Object).value_or(" ") + ";";
    }
    return out;
}

std::string MacroTimesText() {
    TValueReadGuard guard;
    const auto table = PendingOrCurrent(TimeTableFileBit::MacroTimes, &ReadMacroTimeFile, MacroTimeTable);
    const int count = table ? static_cast<int>(table->Entries.size()) : 0;
    std::string out = IntToCStr(count) + ";";
    if (!table) return out;
    for (const TMacroTimeEntry& e : table->Entries)
        out += IntToCStr(e.Object ? e.Object->Index : -1) + "&" + IntToCStr(e.WeekdayBits) + "&" +
               IntToCStr(e.Time) + ";";
    return out;
}

bool RunTimeTableCommand(int code, XmlRpcValue& parameters, XmlRpcValue& result, const TCallerAccess& access) {
    if (access.Kind != TCallerAccess::TKind::All && code >= CmdReadObjectTimeTable && code <= CmdWriteMacroTimes) {
        bool allowed = code == CmdReadPresenceTable || code == CmdReadMacroTimes;
        if (code == CmdReadObjectTimeTable || code == CmdWriteObjectTimeTable) {
            const std::string argument = parameters.checkedAt(1).getString();
            const int object = StringToInt(code == CmdReadObjectTimeTable ? argument : StrField(argument, 2, ';'));
            TTableReadGuard guard(EngineLock);
            allowed = MayUseObjectAt(access, object, code == CmdWriteObjectTimeTable);
        }
        if (access.Kind == TCallerAccess::TKind::None) allowed = false;
        if (!allowed) {
            result.ensureArraySize(1);
            result[0] = "*A";
            return true;
        }
    }
    switch (code) {
    case CmdReadObjectTimeTable:
        result.ensureArraySize(1);
        result[0] = ObjTimeTableText(StringToInt(parameters.checkedAt(1).getString()));
        return true;
    case CmdWriteObjectTimeTable:
        result.ensureArraySize(1);
        MarkChanged(writeObjectTimeTableFile(parameters.checkedAt(1).getString()), TimeTableFileBit::Objects);
        result[0] = "";
        return true;
    case CmdReadPresenceTable:
        result.ensureArraySize(1);
        parameters.checkedAt(1).getString();
        result[0] = PresenceText();
        return true;
    case CmdWritePresenceTable:
        result.ensureArraySize(1);
        MarkChanged(writePresenceTableFile(parameters.checkedAt(1).getString()), TimeTableFileBit::Presence);
        result[0] = "";
        return true;
    case CmdReadMacroTimes:
        result.ensureArraySize(1);
        parameters.checkedAt(1).getString();
        result[0] = MacroTimesText();
        return true;
    case CmdWriteMacroTimes:
        result.ensureArraySize(1);
        MarkChanged(writeMacroTimesFile(parameters.checkedAt(1).getString()), TimeTableFileBit::MacroTimes);
        result[0] = "";
        return true;
    default:
        return false;
    }
}
