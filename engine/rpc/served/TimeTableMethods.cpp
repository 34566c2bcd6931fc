#include "engine/rpc/served/TimeTableMethods.h"
#include "engine/rpc/served/CallerAccess.h"

#include <algorithm>
#include <cctype>

#include "common/FileRewrite.h"
#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/logs/SysLogMessages.h"
#include "engine/core/schedule/TimeTableFiles.h"
#include "engine/core/schedule/TimeTables.h"
#include "engine/rpc/served/EngineReadGuard.h"
#include "engine/rpc/served/TimeTableWriters.h"

using XmlRpc::XmlRpcValue;
using XmlRpc::XmlRpcValueType;

namespace {

bool StartsWithDigit(const std::string& text) {
    return !text.empty() && std::isdigit(static_cast<unsigned char>(text.front()));
}

// The owner of the variable a selector's index names; null when none.
TRtObject* OwnerOfVariable(const std::string& selector) {
    const TRtVariable* var = VariableAt(StringToInt(selector));
    return var ? ObjectAt(var->OwnerIndex) : nullptr;
}

std::string ItemValueText(const TRtValue& value) {
    switch (value.Type) {
    case TRtValueType::rvListItem:
    case TRtValueType::rvInt:
        return IntToCStr(value.Int());
    case TRtValueType::rvDouble:
        return FormatDoubleStr(value.Double(), "5.2");
    default:
        return {};
    }
}

void AppendBlock(std::string& out, const TRtObject& object, bool indexMode) {
    const auto table = TimeTableOf(object);
    out += indexMode ? "{Index:" + IntToCStr(object.ValueVarIndex) : "{Object:" + object.Name;
    for (const TTimeTableEntry& e : table->Entries)
        if (e.WeekdayBits != 0)
            out += ", Item:" + ItemValueText(e.Value) + ";" + IntToCStr(e.WeekdayBits) + ";" +
                   IntToCStr(e.Time) + ";" + IntToCStr(e.Duration);
    out += "}";
}

// Applies one "value;weekday bits;time;duration" item to the table.
void ApplyItem(TObjTimeTable& table, const std::string& item, char action, TRtValueType type) {
    const std::string valueText = StrField(item, 1, ';');
    const auto weekdays = static_cast<std::uint8_t>(StringToInt(StrField(item, 2, ';')));
    const int time = StringToInt(StrField(item, 3, ';'));
    const int duration = StringToInt(StrField(item, 4, ';'));
    auto fill = [&](TTimeTableEntry& e) {
        e.WeekdayBits = weekdays;
        e.Time = time;
        e.Duration = duration;
        SetValueFromText(e.Value, valueText);
    };
    for (TTimeTableEntry& e : table.Entries) {
        if (e.Time != time || e.WeekdayBits != weekdays) continue;
        if (action == 'D')
            e.WeekdayBits = 0;
        else
            fill(e);
        return;
    }
    if (action != 'N') return;
    for (TTimeTableEntry& e : table.Entries)
        if (e.WeekdayBits == 0) {
            fill(e);
            return;
        }
    TTimeTableEntry added;
    added.Value.Type = type;
    fill(added);
    table.Entries.push_back(std::move(added));
}

TTimeTableEdit Refused() {
    TTimeTableEdit edit;
    edit.Answer = "ERROR";
    return edit;
}

} // namespace

std::string TimeTableItemText(std::string selector) {
    if (selector.empty()) return {};
    selector = StrUpperDe(selector);
    bool indexMode = false;
    int from = 0;
    if (StartsWithDigit(selector)) {
        const TRtObject* owner = OwnerOfVariable(selector);
        if (owner == nullptr) return {};
        selector = owner->Name;
        from = owner->Index;
        indexMode = true;
    } else if (selector == "*ALLIDX") {
        selector = "*ALL";
        indexMode = true;
    }
    const bool all = selector == "*ALL";
    std::string out;
    for (int i = all ? 0 : from; i < ObjCount(); ++i) {
        const TRtObject* object = ObjectAt(i);
        if (object == nullptr || (!all && object->Name != selector)) continue;
        if (TimeTableCount(*object) > 0) {
            if (all && !out.empty()) out += "%07";
            AppendBlock(out, *object, indexMode);
        }
        if (!all) break;
    }
    return out;
}

TTimeTableEdit EditTimeTable(std::string request) {
    const std::string selector = StrUpperDe(StrExtractKeyValue("Object:", request, ","));
    const std::string action = StrExtractKeyValue("Action:", request, ",");
    if (selector.empty() || action.empty()) return Refused();
    TRtObject* object =
        StartsWithDigit(selector) ? OwnerOfVariable(selector) : ObjectAt(FindObjectByName(selector));
    if (object == nullptr) return Refused();

    // A file written by code 1111 and not reloaded yet holds the newest
    // tables: take it over first, so the edit builds on it.
    if ((TimeTableFilesChanged.fetch_and(static_cast<std::uint8_t>(~TimeTableFileBit::Objects)) &
         TimeTableFileBit::Objects) != 0)
        LoadObjTimeTables();
    const auto base = TimeTableOf(*object);
    auto table = base ? std::make_shared<TObjTimeTable>(*base) : NewObjTimeTable(0);
    const TRtValueType type = object->ValueVar ? object->ValueVar->Value.Type : TRtValueType::None;
    for (std::string item = StrExtractKeyValue("Item:", request, ","); !item.empty();
         item = StrExtractKeyValue("Item:", request, ","))
        ApplyItem(*table, WithoutLineBreaks(item), action.front(), type);
    table->Room = std::max(table->Room, static_cast<int>(table->Entries.size()));

    // Published before the answer: a read right after "OK" sees the change.
    object->TimeTable.Store(table);
    // Macro objects have no block in the file.
    TTimeTableEdit edit;
    edit.Answer = "OK";
    if (object->Kind == 'M') return edit;
    edit.FileText = ObjTimeTablesText();
    edit.ObjectIndex = object->Index;
    edit.Published = table;
    edit.Replaced = base;
    return edit;
}

std::string SaveTimeTableEdit(const TTimeTableEdit& edit) {
    if (edit.Answer != "OK" || edit.FileText.empty()) return edit.Answer;
    const std::string path = TimeTableFilePath(ObjTimeTableFileName);
    if (!RewriteFile(path, edit.FileText)) {
        WriteSysLog(1, LogMsg::ErrorWritingFile, path);
        return "ERROR";
    }
    return "OK";
}

void UndoTimeTableEdit(const TTimeTableEdit& edit) {
    TRtObject* object = ObjectAt(edit.ObjectIndex);
    if (object == nullptr || !edit.Published || object->TimeTable.Load() != edit.Published) return;
    object->TimeTable.Store(edit.Replaced);
}

void xmlgetTimeTable::execute(XmlRpcValue& parameters, XmlRpcValue& result) {
    result.ensureArraySize(1);
    result[0] = "";
    if (parameters[0].type() != XmlRpcValueType::String) return;
    TTableReadGuard guard(EngineLock);
    result[0] = TimeTableItemText(parameters[0].getString());
}

void xmlsetTimeTable::execute(XmlRpcValue& parameters, XmlRpcValue& result) {
    result.ensureArraySize(1);
    result[0] = "ERROR";
    if (parameters[0].type() != XmlRpcValueType::String) return;
    TTableReadGuard tables(EngineLock);
    // Held until the file is written, so edits reach the file in the order
    // they reached memory.
    std::unique_lock edits(ObjTimeTablesMutex);
    TTimeTableEdit edit;
    {
        std::lock_guard values(ValueLock);
        edit = EditTimeTable(parameters[0].getString());
    }
    // Written without the engine lock: the disk may take its time.
    tables.unlock();
    result[0] = SaveTimeTableEdit(edit);
    if (result[0].getString() == "ERROR" && edit.Answer == "OK") {
        edits.unlock(); // the lock order: tables first
        tables.lock();
        UndoTimeTableEdit(edit);
    }
}
