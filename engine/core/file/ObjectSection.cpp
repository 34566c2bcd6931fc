/*
 * Reads the lines of an object section into the object that ctx.CurrentObject points to. A line
 * that begins with '&' can open a block: it sets ctx.Block and prepares the storage, limits and
 * positions that the block's lines rely on, so a header has to come before its lines. Other lines
 * go by ctx.Block to a reader here or to a hook that another module installed. Key lines are
 * looked up in kObjectKeys. View fields are optional per object, so the code looks through get()
 * or has_value() before it calls edit() where there may be nothing to store.
 */
#include "engine/core/file/ObjectSection.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/core/EngineFileReaders.h"
#include "engine/core/file/LineKeys.h"
#include "common/NumberText.h"
#include "common/NumberParse.h"
#include "engine/core/Tables.h"
#include "common/TextUtils.h"

namespace {

// Allowance per entry of block tables whose entries another module allocates.
constexpr std::size_t kForeignEntryBytes = 64;

// Any number other than 0 gives 1, so "2" and "-1" both set the flag.
std::uint8_t Flag(std::string_view v) {
    return CStrToInt(v) != 0 ? 1 : 0;
}

// IV= and IC= name a slot of VarTable; the variable may still be unread, then
// the link is made after reading.
void SetValueVar(TRtObject& obj, int index) {
    // An index outside the table leaves an earlier link as it is. VarTable must have its size by
    // now, or no index passes.
    if (index < 0 || index >= VarCount()) return;
    // The index is kept even when the slot is still null; LinkVariableOwners uses it to make the
    // link after reading.
    obj.ValueVarIndex = index;
    obj.ValueVar = VarTable[index].get();
    if (obj.ValueVar) obj.ValueVar->Owner = &obj;
}

void SetChangeTimeVar(TEngineFileContext& ctx, TRtObject& obj, int index) {
    // The object has no index field for this link, so an unread variable is noted in ctx with a
    // plain pointer to the object. The object must stay alive until LinkVariableOwners has run.
    if (index < 0 || index >= VarCount()) return;
    obj.ChangeTimeVar = VarTable[index].get();
    if (obj.ChangeTimeVar)
        obj.ChangeTimeVar->Owner = &obj;
    else
        ctx.PendingChangeTimeVars.emplace_back(&obj, index);
}

void ReadSetValueList(TRtObject& obj, std::string_view text) {
    if (obj.ViewFields.get().SV.empty()) return; // no SC= entries to fill
    size_t start = 0;
    // The number of entries is fixed by SC=. Missing fields become 0 and surplus ones are ignored:
    // three entries and "5;8" give 5, 8 and 0.
    for (auto& entry : obj.ViewFields.edit().SV) {
        if (start > text.size()) {
            entry = 0;
            continue;
        }
        const auto end = text.find(';', start);
        entry = StringToInt(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        // One past the size marks the text as used up. The size itself is still a valid start,
        // that of an empty last field after a closing ';'.
        start = end == std::string_view::npos ? text.size() + 1 : end + 1;
    }
}

// Sets a text of the object's view fields; an empty text makes no block.
void SetViewText(TRtObject& obj, TSparseText TObjectViewFields::*field, std::string_view text) {
    if (!text.empty() || obj.ViewFields.has_value()) obj.ViewFields.edit().*field = text;
}

using KeyApply = void (*)(TEngineFileContext& ctx, TRtObject& obj, std::string_view value);

struct TObjectKey {
    std::string_view Key;
    bool ToLineEnd; // the value runs to the line end; such a key counts only at the line start
    KeyApply Apply;
};

// The macros serve keys whose value goes into a single field. The field name is pasted into the
// lambda, so each entry remains a plain function pointer.
#define INT_KEY(key, field)                                                                                  \
    {                                                                                                        \
        key, false, [](TEngineFileContext&, TRtObject& o, std::string_view v) { o.field = CStrToInt(v); }  \
    }
#define FLAG_KEY(key, field)                                                                                 \
    {                                                                                                        \
        key, false, [](TEngineFileContext&, TRtObject& o, std::string_view v) { o.field = Flag(v); }       \
    }
#define TEXT_KEY(key, end, field)                                                                            \
    {                                                                                                        \
        key, end, [](TEngineFileContext&, TRtObject& o, std::string_view v) { o.field = v; }               \
    }
#define VIEW_KEY(key, end, field)                                                                            \
    {                                                                                                        \
        key, end, [](TEngineFileContext&, TRtObject& o, std::string_view v) {                              \
            SetViewText(o, &TObjectViewFields::field, v);                                                    \
        }                                                                                                    \
    }

// On a line with ';' that does not begin with a ToLineEnd key, the first key in this order that
// has a value wins: "OD=x;NA=y;" sets the name and not the description. Moving an entry can
// therefore change how such lines are read.
const std::array<TObjectKey, 38> kObjectKeys = {{
    TEXT_KEY("NA=", false, Name),
    {"DYNCONC=", false,
     [](TEngineFileContext& ctx, TRtObject&, std::string_view v) { ctx.LinkCount = StringToInt(v); }},
    {"IV=", false,
     [](TEngineFileContext&, TRtObject& o, std::string_view v) { SetValueVar(o, StringToInt(v)); }},
    {"IC=", false,
     [](TEngineFileContext& ctx, TRtObject& o, std::string_view v) {
         SetChangeTimeVar(ctx, o, StringToInt(v));
     }},
    TEXT_KEY("OD=", false, Description),
    {"TI=", true,
     [](TEngineFileContext&, TRtObject& o, std::string_view v) {
         auto& list = o.ViewFields.edit().ListText; // v is never empty
         list = v;
         // A closing ';' is added when missing, so that the last item ends like the others:
         // "On;Off" becomes "On;Off;".
         if (list.back() != ';') list += ';';
     }},
    VIEW_KEY("SI=", true, SI),
    VIEW_KEY("VM=", false, VM),
    {"OK=", false,
     [](TEngineFileContext&, TRtObject& o, std::string_view v) {
         // front() is valid because ReadObjectLine passes no empty value to a handler.
         o.Kind = v.front();
         // Kinds other than 'N' and 'U' lose their maximum here, so for them MA= has an effect
         // only when it is read after OK=.
         if (o.Kind != 'N' && o.Kind != 'U') o.MaxValue = 0;
     }},
    INT_KEY("OF=", Decimals),
    {"IN=", false,
     [](TEngineFileContext&, TRtObject& o, std::string_view v) {
         o.IN = static_cast<std::uint8_t>(CStrToInt(v) & 0xFF);
     }},
    INT_KEY("EX=", ExecBits),
    {"ET=", false,
     [](TEngineFileContext& ctx, TRtObject& o, std::string_view v) {
         // The bits are stored in the object even when EventBitList has reached the OBJTIC= limit.
         // The list entry points to the object, which must not be destroyed while the list is in
         // use.
         o.TimerBits = CStrToInt(v);
         if (static_cast<int>(EventBitList.size()) < ctx.EventCapacity)
             EventBitList.push_back({&o, o.TimerBits});
     }},
    INT_KEY("ON=", ON),
    INT_KEY("UI=", UI),
    INT_KEY("HC=", HC),
    INT_KEY("MI=", MinValue),
    INT_KEY("MA=", MaxValue),
    INT_KEY("HT=", HT),
    INT_KEY("HK=", HK),
    INT_KEY("OC=", OC),
    INT_KEY("DC=", DevCode),
    INT_KEY("BI=", BI),
    {"AV=", false, [](TEngineFileContext&, TRtObject& o, std::string_view v) { o.AV = StringToDouble(v); }},
    FLAG_KEY("AS=", AS),
    FLAG_KEY("VI=", VI),
    FLAG_KEY("SA=", SA),
    FLAG_KEY("SQ=", SQ),
    FLAG_KEY("VC=", VC),
    FLAG_KEY("BE=", BE),
    FLAG_KEY("HI=", HI),
    INT_KEY("TV=", TV),
    {"SC=", false,
     [](TEngineFileContext& ctx, TRtObject& o, std::string_view v) {
         // Has to come before SV=, which only fills existing entries. A count of 0 empties a list
         // that exists but makes no view fields for an object without them.
         const auto entries = static_cast<size_t>(ctx.Budget.Take(CStrToInt(v), sizeof(int)));
         if (entries > 0 || o.ViewFields.has_value()) o.ViewFields.edit().SV.assign(entries, 0);
     }},
    {"SV=", true, [](TEngineFileContext&, TRtObject& o, std::string_view v) { ReadSetValueList(o, v); }},
    TEXT_KEY("VU=", true, Unit),
    VIEW_KEY("TC=", true, TC),
    VIEW_KEY("LO=", true, LO),
    {"RC=", true,
     [](TEngineFileContext&, TRtObject& o, std::string_view v) {
         // The stored text begins with "R=" in either case: "5" is kept as "R=5", and "R=5" stays
         // as it is.
         if (v.starts_with("R="))
             o.ViewFields.edit().RC = v;
         else
             o.ViewFields.edit().RC = "R=" + std::string(v);
     }},
}};

#undef INT_KEY
#undef FLAG_KEY
#undef TEXT_KEY
#undef VIEW_KEY

// Each line fills the cells from the first one again, so a second line replaces the first. Cells
// without text get "*": three cells and "A;;" give "A", "*" and "*".
void ReadGroupLine(TRtObject& obj, std::string_view line) {
    if (!obj.ViewFields.has_value()) return; // no cells
    size_t start = 0;
    for (auto& cell : obj.ViewFields.edit().GTable) {
        std::string_view field;
        if (start <= line.size()) {
            const auto end = line.find(';', start);
            field = line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            start = end == std::string_view::npos ? line.size() + 1 : end + 1;
        }
        cell = field.empty() ? std::string("*") : std::string(field);
    }
}

void ReadSetPointLine(TEngineFileContext& ctx, TRtObject& obj, std::string_view line) {
    // The position of the line picks the slot. The counter also advances for a line without WC=,
    // whose slot stays as it was, so the lines after it still reach their own slots.
    const int index = ctx.SetPointFill++;
    if (index < 0 || index >= static_cast<int>(obj.ViewFields.get().SITable.size())) return;
    // The value ends at '&' here because its numbers are separated by ';'.
    const auto value = StrKeyValue("WC=", line, '&');
    if (value.empty()) return;
    TSiEntry entry;
    // Element 0 holds the count and the numbers follow from element 1, eight at most. Only numbers
    // closed by ';' are counted: "WC=3;5;7" stores 2, 3, 5, and "WC=3" stores a count of 0.
    const int count = std::min(CStrCountChar(value, ';'), 8);
    entry.Values[0] = count;
    for (int k = 1; k <= count; ++k)
        entry.Values[k] = CStrToInt(StrField(value, k, ';'));
    obj.ViewFields.edit().SITable[index] = entry;
}

// Applies a numbered block header; false when name is none.
bool BeginBlock(TEngineFileContext& ctx, TRtObject& obj, std::string_view name, int n) {
    if (name == "&CODE") {
        const int length = ctx.Budget.Take(n, 1);
        // The buffer has one zero byte more than CodeLength: a length of 3 makes 4 bytes.
        // ProgramCounter starts at 0 because ReadCodeLine uses it as its write position.
        obj.Code.assign(static_cast<size_t>(length) + 1, 0);
        obj.CodeLength = length;
        obj.ProgramCounter = 0;
        ctx.Block = ObjectBlock::Code;
    } else if (name == "&G") {
        const auto cells = static_cast<size_t>(ctx.Budget.Take(n, sizeof(std::string)));
        if (cells > 0 || obj.ViewFields.has_value())
            obj.ViewFields.edit().GTable.assign(cells, std::string());
        ctx.Block = ObjectBlock::Groups;
    } else if (name == "&TT") {
        const auto& reader = EngineFileReaders().TimeTable;
        // Without a Begin hook nothing is taken from the budget. The block is still entered, so
        // that its lines are not read as keys.
        if (reader.Begin) reader.Begin(obj, ctx.Budget.Take(n, kForeignEntryBytes));
        ctx.Block = ObjectBlock::TimeTable;
    } else if (name == "&PL") {
        if (obj.ViewFields.has_value()) obj.ViewFields.edit().PLLines.clear();
        // This count is only a limit for AppendLine and reserves nothing, so the budget is not
        // charged. A negative count becomes 0 and all lines of the block are dropped.
        ctx.PlacesCapacity = std::max(n, 0);
        ctx.Block = ObjectBlock::Places;
    } else if (name == "&VI") {
        if (obj.ViewFields.has_value()) obj.ViewFields.edit().VILines.clear();
        ctx.VisualsCapacity = std::max(n, 0);
        ctx.Block = ObjectBlock::Visuals;
    } else if (name == "&SI") {
        const auto entries = static_cast<size_t>(ctx.Budget.Take(n, sizeof(std::optional<TSiEntry>)));
        // The slots start without a value, which tells a set point that was not read from one that
        // holds zeros.
        if (entries > 0 || obj.ViewFields.has_value()) obj.ViewFields.edit().SITable.assign(entries, std::nullopt);
        ctx.SetPointFill = 0;
        ctx.Block = ObjectBlock::SetPoints;
    } else {
        return false;
    }
    return true;
}

// "&DEV": the n-th such line of the file creates the n-th device while n is
// within DEVCNT=; false when it creates none.
bool BeginDevice(TEngineFileContext& ctx, TRtObject& obj) {
    // Lines that create no device are counted too. With DEVCNT=2 the third "&DEV" line makes none,
    // and the object's index is noted in DevicesNotCreated.
    ++ctx.DeviceLines;
    if (ctx.DeviceLines > DevCapacity) {
        ctx.DevicesNotCreated.push_back(obj.Index);
        return false;
    }
    auto device = std::make_unique<TRtDevice>();
    device->Owner = &obj;
    // DevTable owns the device and the object only points to it. The pointer stays valid when the
    // table grows, because the vector moves the unique_ptr and not the device.
    obj.Device = device.get();
    DevTable.push_back(std::move(device));
    ctx.Block = ObjectBlock::Device;
    return true;
}

// The member pointer lets &PL and &VI share this code. The size is read through get(), so a line
// over the limit does not create view fields.
void AppendLine(TRtObject& obj, TSparseList<std::string> TObjectViewFields::*lines, int capacity,
                std::string_view line) {
    if (static_cast<int>((obj.ViewFields.get().*lines).size()) < capacity)
        (obj.ViewFields.edit().*lines).emplace_back(line);
}

void HandleBlockLine(TEngineFileContext& ctx, TRtObject& obj, std::string_view line) {
    switch (ctx.Block) {
    case ObjectBlock::Keys:
        ReadObjectLine(ctx, obj, line);
        break;
    case ObjectBlock::Code:
        ReadCodeLine(obj, line);
        break;
    case ObjectBlock::TimeTable: {
        const auto& reader = EngineFileReaders().TimeTable;
        if (reader.Line) reader.Line(obj, line);
        break;
    }
    case ObjectBlock::Places:
        AppendLine(obj, &TObjectViewFields::PLLines, ctx.PlacesCapacity, line);
        break;
    case ObjectBlock::Visuals:
        AppendLine(obj, &TObjectViewFields::VILines, ctx.VisualsCapacity, line);
        break;
    case ObjectBlock::Device: {
        const auto& reader = EngineFileReaders().Devices;
        // The reader takes the device by reference, so the object must have one.
        if (reader.Line && obj.Device) reader.Line(obj, *obj.Device, line);
        break;
    }
    case ObjectBlock::SetPoints:
        ReadSetPointLine(ctx, obj, line);
        break;
    case ObjectBlock::Groups:
        ReadGroupLine(obj, line);
        break;
    case ObjectBlock::None:
        break;
    }
}

} // namespace

void ReadObjectSectionLine(TEngineFileContext& ctx, std::string_view line) {
    TRtObject* obj = ctx.CurrentObject;
    // front() below needs a non-empty line, so empty lines end here in every block.
    if (!obj || line.empty()) return;
    if (line.front() == '&') {
        const auto eq = line.find('=', 1);
        if (eq != std::string_view::npos) {
            const auto name = line.substr(0, eq);
            if (BeginBlock(ctx, *obj, name, StringToInt(line.substr(eq + 1)))) return;
            // The number after '=' is cut off, so "&DEV=3" still goes on as "&DEV" and opens a
            // device block.
            line = name; // not a header: its name part goes on
        }
        // When no device is created, ctx.Block is unchanged and "&DEV" goes to the reader of the
        // current block like any other line.
        if (line == "&DEV" && BeginDevice(ctx, *obj)) return;
    }
    HandleBlockLine(ctx, *obj, line);
}

void ReadObjectLine(TEngineFileContext& ctx, TRtObject& obj, std::string_view line) {
    // A line that begins with a key whose value runs to the line end is that
    // key, whatever its text holds. A line without ';' can hold only the key
    // it begins with. Only a line with ';' is searched for the first key of
    // the table that it holds after a ';'.
    static const TLeadingKeyIndex keyIndex(kObjectKeys);
    const TObjectKey* leading = keyIndex.Find(line);
    const bool semicolon = HasChar(line, ';');
    if (leading && (leading->ToLineEnd || !semicolon)) {
        // A key with nothing after it changes nothing. The search below skips empty values too,
        // and the handlers that call front() or back() depend on this.
        if (line.size() > leading->Key.size())
            leading->Apply(ctx, obj, line.substr(leading->Key.size()));
        return;
    }
    if (!semicolon) return;
    for (const auto& key : kObjectKeys) {
        if (key.ToLineEnd) continue; // found only at the line start, handled above
        const auto value = StrKeyValue(key.Key, line, ';');
        if (value.empty()) continue;
        key.Apply(ctx, obj, value);
        return;
    }
}

void ReadCodeLine(TRtObject& obj, std::string_view line) {
    // ParseRadix's digit rule: '0'-'9' their value, any other character its code minus 55.
    const auto digit = [](unsigned char c) { return static_cast<unsigned>(c <= '9' ? c - '0' : c - 55u); };
    // Bytes beyond the header's count (or the room) are dropped.
    const int room = std::min(obj.CodeLength, static_cast<int>(obj.Code.size()));
    // Code lines continue where the line before stopped; the position is kept in the object
    // between calls.
    int pc = obj.ProgramCounter;
    // The common line: digit pairs only, all within the room.
    const bool plain =
        line.size() % 2 == 0 && pc >= 0 && static_cast<std::size_t>(room - std::min(pc, room)) >= line.size() / 2 &&
        std::all_of(line.begin(), line.end(), [](char ch) { return static_cast<unsigned char>(ch) > 47; });
    // The test above limits pc to room before it subtracts, so the free room cannot be negative
    // when it is cast. It covers the whole line, so this loop needs no check per byte. "1F"
    // becomes 1 * 16 + 15 = 31.
    if (plain) {
        std::uint8_t* out = obj.Code.data() + pc;
        for (std::size_t i = 0; i < line.size(); i += 2)
            *out++ = static_cast<std::uint8_t>((digit(static_cast<unsigned char>(line[i])) * 16u +
                                                digit(static_cast<unsigned char>(line[i + 1]))) & 0xFF);
        obj.ProgramCounter = pc + static_cast<int>(line.size() / 2);
        return;
    }
    // Any other line goes character by character. Characters up to code 47, such as spaces, are
    // skipped even inside a pair, so "1 F" also gives 31. The half pair is local to the call: a
    // single digit left at the line end is dropped and not joined to the next line.
    unsigned high = 0;
    bool haveHigh = false;
    for (const char ch : line) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 47) continue;
        if (!haveHigh) {
            high = digit(c);
            haveHigh = true;
            continue;
        }
        haveHigh = false;
        // Pairs without room are still consumed, but pc stays where it is.
        if (pc < 0 || pc >= room) continue;
        obj.Code[pc++] = static_cast<std::uint8_t>((high * 16u + digit(c)) & 0xFF);
    }
    obj.ProgramCounter = pc;
}

// The result can be negative: "FFFFFFFF" in base 16 is 4294967295 and comes back as -1.
int ParseRadix(std::string_view text, int base) {
    // Wraps at 32 bits: the low half of the 64-bit sum.
    return static_cast<int>(static_cast<std::uint32_t>(RadixDigitsValue(text, static_cast<unsigned>(base))));
}

// Returns the index of the first mode byte that follows five bytes of 254, or -1. With 254 at 0 to
// 4 and mode at 5 the result is 5.
int FindCodeMarker(const TRtObject& obj, std::uint8_t mode) {
    const int length = std::min(obj.CodeLength, static_cast<int>(obj.Code.size()));
    // The bound keeps the mode byte at i + 5 inside the code. Fewer than six bytes give no round
    // at all, and the result is -1.
    for (int i = 0; i + 5 < length; ++i) {
        bool run = true;
        for (int k = 0; k < 5 && run; ++k)
            run = obj.Code[i + k] == 254;
        // After a longer run the search moves on by one byte: with six bytes of 254 and then
        // another mode value, i = 0 fails and i = 1 returns 6.
        if (run && obj.Code[i + 5] == mode) return i + 5;
    }
    return -1;
}
