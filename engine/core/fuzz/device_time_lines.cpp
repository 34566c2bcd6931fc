// Feeds arbitrary lines to the device-block and time-table readers of a small
// project, and checks that values written for the time-table files read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/file/DeviceLines.h"
#include "engine/core/Tables.h"
#include "engine/core/schedule/TimeTableFiles.h"
#include "engine/core/schedule/TimeTables.h"

namespace {

constexpr int kCodes[] = {0, 55, 71, 75, 1010, 1300, 10010, 10011, 10012, 10014, 10016, 10017, 10020, 10060};
constexpr TRtValueType kTypes[] = {TRtValueType::rvBool,   TRtValueType::rvListItem, TRtValueType::rvInt,
                                   TRtValueType::rvDouble, TRtValueType::rvText,     TRtValueType::rvTime,
                                   TRtValueType::rvDate,   TRtValueType::rvDateTime, TRtValueType::None};

// The first three variables are bound to the three objects and take the type passed in, so only
// variables 3 to 7 keep theirs from kTypes, rvDouble to rvDateTime. With eight variables the index
// never reaches None; that type comes in only through the type argument.
void BuildProject(int code, TRtValueType type) {
    FreeEngineTables();
    for (int i = 0; i < 8; ++i) {
        auto var = std::make_unique<TRtVariable>();
        var->Value.Type = kTypes[i % 9];
        VarTable.push_back(std::move(var));
    }
    for (int i = 0; i < 3; ++i) {
        auto obj = std::make_unique<TRtObject>();
        obj->Index = i;
        obj->Name = "O" + std::to_string(i);
        obj->DevCode = code;
        // VarTable keeps ownership; the object holds a raw pointer that is good only while the
        // variable stays in the table.
        obj->ValueVar = VarTable[i].get();
        obj->ValueVarIndex = i;
        VarTable[i]->Value.Type = type;
        ObjTable.push_back(std::move(obj));
    }
}

// Values whose text form carries them whole.
bool RoundTrips(const TRtValue& v) {
    switch (v.Type) {
    case TRtValueType::rvBool:
    case TRtValueType::rvListItem:
    case TRtValueType::rvInt:
        return true;
    case TRtValueType::rvText:
        // A ';' would end the field and a CR or LF the line, so such texts are left out, as is a
        // text value holding no string.
        return v.Text && v.Text->find_first_of(";\r\n") == std::string::npos;
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // Both choices wrap to the array sizes: a first byte of 16 gives 16 % 14 = 2, code 71.
    const int code = kCodes[data[0] % std::size(kCodes)];
    const TRtValueType type = kTypes[data[1] % std::size(kTypes)];
    BuildProject(code, type);
    TRtObject& object = *ObjTable[0];
    auto device = std::make_unique<TRtDevice>();
    device->Owner = &object;
    // Taken before the move below, which leaves device null and DevTable as the owner.
    object.Device = device.get();
    DevTable.push_back(std::move(device));
    BeginTimeTable(object, 64);
    BeginPresenceTable(64);
    BeginMacroTimeTable(64);

    std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
    while (!text.empty()) {
        // Without a '\n' the rest is the last line: "a\nb" gives "a", then "b", then ends. A final
        // '\n' adds no empty line, and a '\r' stays in its line.
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        ReadDeviceLine(line, object);
        ReadTimeTableEntry(line, object);
        ReadPresenceLine(line);
        ReadMacroTimeLine(line);
        (void)IsObjectLine(line);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }

    for (const TTimeTableEntry& e : TimeTableOf(object)->Entries) {
        if (!RoundTrips(e.Value)) continue;
        const TRtValue back = ReadEntryValue(EntryValueText(e.Value), e.Value.Type);
        // Bools compare by truth value, the other types by payload and text together.
        if (e.Value.Type == TRtValueType::rvBool
                ? back.Bool() != e.Value.Bool()
                : back.Payload != e.Value.Payload || back.Text != e.Value.Text)
            std::abort();
    }
    FreeEngineTables();
    return 0;
}
