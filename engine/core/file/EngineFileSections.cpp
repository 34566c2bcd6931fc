/*
 * Turns single lines of the small engine-file sections into table entries and settings. @INIT,
 * @VAR and @SUN lines are matched against key tables whose entries carry a handler or a member
 * pointer, and at most one key is applied per line. @TYPES and @VALKEYS lines append whole
 * records, while @MOD lines are told apart by their first four characters. Counts that size a
 * table at once go through ctx.Budget; the others are kept as limits for later appends. Order
 * matters in places: VT= has to come before SV=, and MDC= before MOB=.
 */
#include "engine/core/file/EngineFileSections.h"

#include <array>
#include <string>
#include <utility>
#include <variant>

#include "engine/core/DateTime.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/file/LineKeys.h"
#include "engine/core/logs/History.h"
#include "common/NumberText.h"
#include "engine/core/schedule/SunTimes.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/Tables.h"
#include "common/TextUtils.h"

namespace {

// The value of key in a line of ';'-ended values; empty when the key is missing.
std::string SemicolonValue(std::string_view key, std::string_view line) {
    return StrKeyValue(key, line, ';');
}

// A text shorter than maxLen comes back whole. The result is a view into the same text, so it must
// not outlive the line.
std::string_view Cut(std::string_view text, size_t maxLen) {
    return text.substr(0, maxLen);
}

// --- @INIT ---------------------------------------------------------------------

// A size key that comes again once records fill its table is ignored: the
// records already read are referred to by pointer.
void SizeVarTable(TEngineFileContext& ctx, int n) {
    for (const auto& var : VarTable)
        if (var) return;
    // Clearing first lets a repeated key replace the earlier size while the table holds no record.
    // A count of 0 or less leaves it empty. The new slots are null pointers.
    VarTable.clear();
    if (n > 0) VarTable.resize(static_cast<size_t>(ctx.Budget.Take(n, sizeof(std::unique_ptr<TRtVariable>))));
}

void SizeObjTable(TEngineFileContext& ctx, int n) {
    for (const auto& obj : ObjTable)
        if (obj) return;
    ObjTable.clear();
    // Every slot gets an object when the file is linked, so the allowance
    // counts whole objects.
    if (n > 0) ObjTable.resize(static_cast<size_t>(ctx.Budget.Take(n, sizeof(TRtObject))));
}

void SetSpecial(SpecialObject which, int value) {
    SpecialObjects.Set(which, value);
}

// The handlers capture nothing, so they convert to plain function pointers and the table can stay
// constant.
struct TInitKey {
    std::string_view Key;
    void (*Apply)(TEngineFileContext& ctx, int value);
};

// Table order decides when a line holds several keys, not their order in the line:
// "OBJCNT=5;VARCNT=9;" applies VARCNT= alone. The array size must match the number of entries,
// because a larger one would add entries with an empty key and a null handler.
const std::array<TInitKey, 18> kInitKeys = {{
    {"VARCNT=", [](TEngineFileContext& ctx, int v) { SizeVarTable(ctx, v); }},
    {"OBJCNT=",
     [](TEngineFileContext& ctx, int v) {
         // ObjectsAnnounced is set even when SizeObjTable kept the old table or the count was 0:
         // it tells that the key came, not that there are slots.
         SizeObjTable(ctx, v);
         ctx.ObjectsAnnounced = true;
     }},
    {"OBJTIC=", [](TEngineFileContext& ctx, int v) { ctx.EventCapacity = v > 0 ? v : 0; }},
    {"DEVCNT=", [](TEngineFileContext&, int v) { DevCapacity = v > 0 ? v : 0; }},
    {"MODCNT=", [](TEngineFileContext& ctx, int v) { ctx.ModuleCapacity = v > 0 ? v : 0; }},
    {"FIVIO=", [](TEngineFileContext&, int v) { Fivio = v; }},
    {"PSSWIDX=", [](TEngineFileContext&, int v) { SetSpecial(SpecialObject::PresenceSwitch, v); }},
    {"SAMIDX=", [](TEngineFileContext&, int v) { SetSpecial(SpecialObject::SabotageAlarm, v); }},
    {"LBMIDX=", [](TEngineFileContext&, int v) { SetSpecial(SpecialObject::LowBatteryAlarm, v); }},
    {"CEMIDX=", [](TEngineFileContext&, int v) { SetSpecial(SpecialObject::CommErrorAlarm, v); }},
    {"GEMIDX=", [](TEngineFileContext&, int v) { SetSpecial(SpecialObject::GeneralErrorAlarm, v); }},
    {"HILEV=", [](TEngineFileContext&, int v) { SetSpecial(SpecialObject::HistoryLevel, v); }},
    {"HEATS=", [](TEngineFileContext&, int v) { SetSpecial(SpecialObject::HeatingSeason, v); }},
    {"COOLS=", [](TEngineFileContext&, int v) { SetSpecial(SpecialObject::CoolingSeason, v); }},
    {"SYLSI=", [](TEngineFileContext&, int v) { SetSpecial(SpecialObject::SysLogSwitch, v); }},
    {"HIST=", [](TEngineFileContext&, int v) { HistoryLevel = v; }},
    {"SYSLOG=",
     [](TEngineFileContext&, int v) {
         // Other values leave SysLogOn as it was; SYSLOG=0 does not switch it off.
         if (v == 1) SysLogOn = true;
     }},
    // The file ends with an "@END" section.
    {"ENDSEC=", [](TEngineFileContext& ctx, int v) { ctx.EndAnnounced = v == 1; }},
}};

// --- @VAR ----------------------------------------------------------------------

void SetStartValue(TRtValue& value, const std::string& text) {
    // The text is read by the type the value has at this moment. A VT= that comes later clears the
    // payload again, and the start value is lost.
    value.ClearPayload();
    switch (value.Type) {
    case TRtValueType::rvListItem:
    case TRtValueType::rvInt:
        value.SetInt(StringToInt(text));
        break;
    case TRtValueType::rvDouble:
        // A decimal comma is accepted: "21,5" becomes "21.5" before it is converted.
        value.SetDouble(StringToDouble(StrReplaceChar(text, ',', '.')));
        break;
    case TRtValueType::rvText:
        value.Text = text;
        break;
    case TRtValueType::rvTime:
    case TRtValueType::rvDateTime:
        // Times and dates share the integer payload and are narrowed to 32 bits.
        value.SetInt(static_cast<std::int32_t>(ParseTime(text, ' ')));
        break;
    case TRtValueType::rvDate:
        value.SetInt(static_cast<std::int32_t>(ParseDate(text, ' ')));
        break;
    default: // a boolean (or untyped) variable starts false whatever SV= says
        break;
    }
}

// Only the low byte counts: 258 is taken as 2, and -1 becomes 255, which gives an untyped value.
TRtValueType TypeFromKey(int number) {
    const auto type = static_cast<std::uint8_t>(number & 0xFF);
    // Numbers outside the eight value types give an untyped value.
    return type <= static_cast<std::uint8_t>(TRtValueType::rvDateTime) ? static_cast<TRtValueType>(type)
                                                                       : TRtValueType::None;
}

// With ToLineEnd set, the key counts only at the line start and its value may hold ';'.
struct TVarKey {
    std::string_view Key;
    bool ToLineEnd;
    void (*Apply)(TRtVariable& var, const std::string& value);
};

const std::array<TVarKey, 8> kVarKeys = {{
    {"NA=", false, [](TRtVariable& var, const std::string& v) { var.Name = v; }},
    {"OI=", false,
     [](TRtVariable& var, const std::string& v) {
         // A negative index leaves OwnerIndex unchanged. LinkVariableOwners takes -1 as having no
         // owner index.
         const int index = StringToInt(v);
         if (index > -1) var.OwnerIndex = index;
     }},
    {"VS=", false,
     [](TRtVariable& var, const std::string& v) {
         // Bit 0 switches IsObjectValue on, but a later VS= without that bit does not switch it
         // off: VS=3 and then VS=2 leaves it at 1.
         var.VS = static_cast<std::uint8_t>(StringToInt(v) & 0xFF);
         if (var.VS & 1) var.IsObjectValue = 1;
     }},
    {"VT=", false,
     [](TRtVariable& var, const std::string& v) {
         var.Value.Type = TypeFromKey(StringToInt(v));
         var.Value.ClearPayload();
         var.Value.Text.reset();
     }},
    {"NK=", false,
     [](TRtVariable& var, const std::string& v) {
         var.Decimals = static_cast<std::uint8_t>(StringToInt(v) & 0xFF);
     }},
    {"YI=", false, [](TRtVariable& var, const std::string& v) { var.TypeIndex = StringToInt(v); }},
    {"SV=", true, [](TRtVariable& var, const std::string& v) { SetStartValue(var.Value, v); }},
    {"VY=", false, [](TRtVariable& var, const std::string& v) { var.Datapoint = v; }},
}};

// --- @MOD ----------------------------------------------------------------------

void ReadModuleObjects(TModule& module, std::string_view value) {
    value = Cut(value, 1023);
    const size_t count = module.ObjectList.size();
    size_t read = 0;
    size_t start = 0;
    while (read < count) {
        const auto end = value.find(';', start);
        const auto field =
            value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // An empty field ends the list. With four slots, "12;7;;9" gives 12 and 7, and the 9 is
        // not read.
        if (field.empty()) break;
        module.ObjectList[read++] = StringToInt(field);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // Slots that got no number are dropped, so the list has no -1 left over from MDC=. A second
    // MOB= can then fill no more slots than the first one did.
    module.ObjectList.resize(read);
}

} // namespace

int ReadInitSection(TEngineFileContext& ctx, std::string_view line) {
    for (const auto& key : kInitKeys) {
        const auto value = SemicolonValue(key.Key, line);
        // A key with an empty value counts as missing, so the search goes on with the next key.
        if (value.empty()) continue;
        key.Apply(ctx, CStrToInt(value));
        return 1;
    }
    return 0;
}

void ReadTypeLine(TEngineFileContext& ctx, std::string_view line) {
    // Lines beyond the capacity are dropped without a message.
    if (TypeCount() >= ctx.TypeCapacity) return;
    TTypeEntry entry;
    entry.Name = StrField(line, 1, ';');
    const auto semicolon = line.find(';');
    // The attributes keep their leading ';' and get a closing one, so that each stands between
    // semicolons: "Lamp;A=1" gives the name "Lamp" and the attributes ";A=1;". A line without ';'
    // gives just ";".
    if (semicolon != std::string_view::npos) entry.Attributes.assign(line.substr(semicolon));
    entry.Attributes += ';';
    TypeTable.push_back(std::move(entry));
}

void ReadValKeyLine(TEngineFileContext& ctx, std::string_view line) {
    if (ValueKeyCount() >= ctx.ValueKeyCapacity) return;
    TValueKey key;
    const auto kind = StrField(line, 1, ';');
    // An empty first field is stored as the zero character, since front() needs a non-empty
    // string.
    key.Kind = kind.empty() ? '\0' : kind.front();
    key.Key = StrField(line, 2, ';');
    key.Alias = StrField(line, 3, ';');
    ValueKeyTable.push_back(std::move(key));
}

void ReadVarLine(TRtVariable& var, std::string_view line) {
    // A line that begins with SV= is the start value whole, even when its text
    // holds ";NA=" or another key.
    if (HasPrefix(line, "SV=")) {
        // A bare "SV=" leaves the start value as it is.
        if (line.size() > 3) SetStartValue(var.Value, std::string(line.substr(3)));
        return;
    }
    // A line without ';' can hold only the key it begins with.
    if (!HasChar(line, ';')) {
        // Built at the first call and then reused. The index keeps a reference to kVarKeys, so the
        // table must outlive it.
        static const TLeadingKeyIndex keyIndex(kVarKeys);
        const TVarKey* leading = keyIndex.Find(line);
        if (leading && line.size() > leading->Key.size())
            leading->Apply(var, std::string(line.substr(leading->Key.size())));
        return;
    }
    // As with @INIT, table order decides: "VY=a;NA=b;" sets the name and leaves the datapoint
    // alone.
    for (const auto& key : kVarKeys) {
        std::string value;
        if (key.ToLineEnd) {
            if (line.starts_with(key.Key)) value.assign(line.substr(key.Key.size()));
        } else {
            value = SemicolonValue(key.Key, line);
        }
        if (value.empty()) continue;
        key.Apply(var, value);
        return;
    }
}

void ReadModuleLine(TEngineFileContext& ctx, TModule& module, std::string_view line) {
    // A shorter line cannot hold a key. Unlike the other readers, this one also applies empty
    // values: a bare "MKN=" empties the text.
    if (line.size() < 4) return;
    const auto key = line.substr(0, 4);
    const auto value = line.substr(4);
    if (key == "MSY=") {
        module.MSY = CStrToInt(Cut(value, 8));
    } else if (key == "MKN=") {
        module.MKN.assign(Cut(value, 32));
    } else if (key == "MOI=") {
        module.ModuleId = CStrToInt(Cut(value, 8));
    } else if (key == "MDC=") {
        // Each slot starts at -1 until MOB= fills it. A repeated MDC= discards the numbers already
        // read.
        const int n = ctx.Budget.Take(CStrToInt(Cut(value, 8)), sizeof(int));
        module.ObjectList.assign(static_cast<size_t>(n), -1);
    } else if (key == "MOB=") {
        ReadModuleObjects(module, value);
    } else if (key == "IPA=") {
        module.Address.assign(Cut(value, 16));
    } else if (key == "IPP=") {
        module.Port.assign(Cut(value, 5));
    }
}

int ReadSunLine(std::string_view line) {
    using Field = std::variant<double TSunSettings::*, int TSunSettings::*>;
    // The variant lets one table point to members of two types; the alternative an entry holds
    // picks the conversion below.
    static const std::array<std::pair<std::string_view, Field>, 8> keys = {{
        {"LE=", &TSunSettings::Longitude},
        {"WI=", &TSunSettings::Latitude},
        {"RK=", &TSunSettings::RiseCorrection},
        {"SK=", &TSunSettings::SetCorrection},
        {"RF=", &TSunSettings::RiseEarliest},
        {"RS=", &TSunSettings::RiseLatest},
        {"SF=", &TSunSettings::SetEarliest},
        {"SS=", &TSunSettings::SetLatest},
    }};
    for (const auto& [key, field] : keys) {
        const auto value = SemicolonValue(key, line);
        if (value.empty()) continue;
        bool ok = false;
        if (const auto* number = std::get_if<double TSunSettings::*>(&field))
            SunSettings.*(*number) = CStrToDouble(value, ok);
        else
            SunSettings.*std::get<int TSunSettings::*>(field) = CStrToIntOk(value, ok);
        return 1;
    }
    return 0;
}
