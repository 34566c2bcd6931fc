/*
 * Fills the project's variables and objects from the work-file records. In a first pass each
 * record yields its value variable, a #ZEIT variable, its system variables (*S rows) and its local
 * variables, and their indices are set aside. A second pass builds the objects with these indices
 * and resolves the names their devices refer to. The position in each table is the index that
 * others store, so the order of additions is part of the result. Doubtful entries lead to listing
 * warnings and a fallback, not to a stop.
 */
#include "common/DeviceCodes.h"
#include "common/qt/QtCp1252.h"
#include "compiler/Symbols.h"
#include "compiler/project/MappingContext.h"
#include "compiler/project/MappingSupport.h"
#include "config/model/ProjectModel.h"

using namespace quintor;

namespace projectcompiler {

using enginefile::ValueType;
using enginefile::Variable;

namespace {

std::string cp(const QString& text) { return toCp1252(text); }

bool hasDecimalMark(std::string_view text) {
    return text.find(',') != std::string_view::npos || text.find('.') != std::string_view::npos;
}

// The value variable's type, start value and decimals.
void valueVariable(const TPSObj& o, const ObjectRecord& r, Variable& v) {
    // A kind character beyond 255 becomes 0 and so ends up as Int below.
    const char kind = char(o.ObjArt.unicode() < 256 ? o.ObjArt.unicode() : 0);
    const std::string start = cp(o.StartVal);
    if (kind == 'U') {
        v.type = ValueType::ListItem;
        // Taken from the record's SV entry, not from StartVal. A negative or unreadable number
        // leaves the default start value.
        if (const std::string* sv = r.find("SV"))
            if (auto n = parseInteger(*sv); n && *n >= 0) v.startValue = std::to_string(*n);
        return;
    }
    if (kind == 'N' || kind == 'F') {
        const int dc = o.DevCode, vc = o.ValCode;
        const bool thermostat = DevCode::isClimateDevice(dc);
        // One sign of fractions is enough to make the number a Double: the device or value code, a
        // format with decimals, or a decimal mark in the start value.
        if (thermostat || dc == 55 || dc == 71 || dc == 75 || (vc >= 151 && vc <= 159) || o.Format > 0 ||
            hasDecimalMark(start)) {
            v.type = ValueType::Double;
            // An explicit format wins, then 1 for climate devices, else 2. A start of "21,5" with
            // format 0 and no special code gives a Double with 2 decimals and the start value
            // "21.5".
            v.decimals = o.Format > 0 ? o.Format : thermostat ? 1 : 2;
            if (parseNumber(start)) v.startValue = withDot(trimmed(start));
        } else {
            v.type = ValueType::Int;
            // An empty or unreadable start keeps the variable's default.
            if (auto n = parseInteger(start)) v.startValue = std::to_string(*n);
        }
        return;
    }
    if (kind == 'S') {
        v.type = ValueType::Text;
        // Text keeps its blanks; unlike the numbers it is not trimmed.
        v.startValue = start;
        return;
    }
    v.type = ValueType::Int;
}

// The start value of a list variable: a state name of the row, or its index as written.
std::string stateIndex(const std::vector<enginefile::TypeEntry>& types, int row, const std::string& value) {
    const std::string t = trimmed(value);
    // A number is taken as the index without a look at the list, so it also works for an unknown
    // row. Otherwise the name is searched without regard to case: "An" in "1Z:aus;2Z:an;MAX=2"
    // gives "1", as the first state has index 0. No match gives an empty text.
    if (auto n = parseInteger(t)) return std::to_string(*n);
    if (row < 0 || size_t(row) >= types.size()) return {};
    std::string list = types[size_t(row)].attributes;
    // Completes the last item for the list reader, as compilePrograms does for its symbols.
    if (!list.empty() && list.back() != ';') list += ';';
    const auto states = compiler::statesOfListText(list);
    const std::string wanted = upperName(t);
    for (size_t k = 0; k < states.size(); ++k)
        if (upperName(states[k]) == wanted) return std::to_string(k);
    return {};
}

// The start value by the variable's type (a double also takes its decimals).
void startByType(Variable& v, const std::string& start) {
    // v.type must be settled before the call, since it decides how the text is read. For a Double
    // "3,25" becomes "3.25" with 2 decimals; an unreadable one keeps the default start and gets 1
    // decimal.
    switch (v.type) {
    case ValueType::Double:
        if (parseNumber(start)) {
            v.startValue = withDot(trimmed(start));
            v.decimals = decimalsOf(start);
        } else {
            v.decimals = 1;
        }
        break;
    case ValueType::Int:
        if (auto n = parseInteger(start)) v.startValue = std::to_string(*n);
        break;
    // The start text of a Bool is not taken over.
    case ValueType::Bool:
        break;
    default:
        v.startValue = trimmed(start);
        break;
    }
}

// Works on the shared context by reference, so a variable added by one method is at once visible
// to the name checks of the next.
struct Builder {
    MappingContext& c;

    // The index is the position in the project's table, so variables may only be appended. emplace
    // keeps the first index of a repeated name although the variable is still appended; system and
    // local variables are therefore checked by their callers first. The name must go into the map
    // before v is moved away.
    int addVariable(Variable v) {
        const int index = int(c.project.variables.size());
        c.variableIndex.emplace(v.name, index);
        c.project.variables.push_back(std::move(v));
        return index;
    }

    void warn(int code, const std::string& object, const std::string& text) {
        c.listing.macroWarning(code, object, 0, text);
    }

    // System variables; returns their indices in order.
    std::vector<int> systemVariables(const ObjectRecord& r, int owner, const std::string& name,
                                     std::vector<std::string>& sysNames, int& timeTableVar) {
        std::vector<int> out;
        for (const std::string& entry : r.all("*S")) {
            const auto f = splitFields(entry);
            // Reads a missing field as empty, so short rows need no checks of their own.
            auto field = [&f](size_t k) { return k < f.size() ? f[k] : std::string(); };
            std::string own = trimmed(field(0));
            if (own.empty()) continue;
            // Blanks inside the name become '_': "Soll Wert" of object HEIZUNG is
            // HEIZUNG.SOLL_WERT. Local variables keep theirs.
            for (char& ch : own)
                if (ch == ' ') ch = '_';
            Variable v;
            v.name = name + "." + upperName(own);
            v.owner = owner;
            const std::string type = trimmed(field(1));
            // Compared as text before any number is parsed: "-0" means Int here, but read as the
            // number 0 it would pass for list row 0.
            static const std::pair<const char*, ValueType> codes[] = {
                {"-1", ValueType::Int},  {"-0", ValueType::Int},  {"-2", ValueType::Double},
                {"-3", ValueType::Text}, {"-4", ValueType::Time}, {"-5", ValueType::Date},
                {"-6", ValueType::DateTime}, {"-7", ValueType::Bool}};
            bool known = false;
            for (const auto& [code, vt] : codes)
                if (type == code) {
                    v.type = vt;
                    known = true;
                }
            if (!known) {
                const auto n = parseInteger(type);
                // A number from 0 up is a row of the @TYPES table. It is not checked against the
                // table's size; stateIndex copes with a row that does not exist.
                if (n && *n >= 0 && *n < 100000) {
                    v.type = ValueType::ListItem;
                    v.typeIndex = int(*n);
                    known = true;
                } else {
                    // An unknown type still gives a variable, as Text, so that statements can name
                    // it.
                    v.type = ValueType::Text;
                    warn(913, name, "*S=" + entry);
                }
            }
            if (v.type == ValueType::ListItem)
                v.startValue = stateIndex(c.project.types, v.typeIndex, field(2));
            else
                startByType(v, field(2));
            // Bit 0 is masked out: a field of 7 is stored as 6, and a missing or unreadable field
            // as 0.
            v.flags = int(parseInteger(field(3)).value_or(0)) & 0xFE;
            // The row has two shapes. When field 4 is a number, the datapoint stands in field 5,
            // otherwise in field 4 itself: "S;-1;0;2;7;DP" and "S;-1;0;2;DP" both give "DP".
            v.datapoint = parseInteger(field(4)) ? trimmed(field(5)) : trimmed(field(4));
            // The name may already belong to the object's value, to #ZEIT or to an earlier row.
            // The first one stays and this row is dropped with a warning.
            if (c.variableOf(v.name) >= 0) {
                warn(921, name, "*S=" + entry);
                continue;
            }
            sysNames.push_back(v.name);
            const bool timeTable = upperName(own) == "ZEITTABELLE";
            // The name list and the ZEITTABELLE test come before this line because v is moved
            // here. Only the first such variable becomes the time table, as later ones find
            // timeTableVar set.
            const int index = addVariable(std::move(v));
            if (timeTable && timeTableVar < 0) timeTableVar = index;
            out.push_back(index);
        }
        return out;
    }

    void localVariables(const TPSObj& o, int owner, const std::string& name,
                        const std::vector<std::string>& sysNames) {
        for (int i = 0; i < o.VarList.count(); ++i) {
            const std::string entry = cp(o.VarList.text(i));
            const auto f = splitFields(entry);
            auto field = [&f](size_t k) { return k < f.size() ? f[k] : std::string(); };
            std::string own = trimmed(field(0));
            if (own.empty()) continue;
            Variable v;
            v.name = name + "." + upperName(own);
            v.owner = owner;
            bool clash = false;
            for (const std::string& s : sysNames)
                clash = clash || s == v.name;
            // The object's system variables are already in the table, so they win over a local one
            // of the same name.
            if (clash || c.variableOf(v.name) >= 0) {
                warn(921, name, "*V=" + entry);
                continue;
            }
            const std::string type = trimmed(field(1));
            const std::string value = field(2);
            const int row = c.typeRow(type);
            const std::string upper = upperName(type);
            // A list type of the project is tried before the built-in words, so a row named like
            // one of them takes precedence.
            if (row >= 0) {
                v.type = ValueType::ListItem;
                v.typeIndex = row;
                v.startValue = stateIndex(c.project.types, row, value);
            } else if (upper == "ZAHL") {
                // The start value decides: "2,50" gives a Double with start "2.50" and 2 decimals,
                // while "2" or an empty value gives an Int.
                v.type = hasDecimalMark(value) ? ValueType::Double : ValueType::Int;
                startByType(v, value);
            } else if (upper == "ZEICHEN" || upper == "UHR" || upper == "DATUM" || upper == "ZEIT") {
                v.type = upper == "ZEICHEN" ? ValueType::Text
                         : upper == "UHR"   ? ValueType::Time
                         : upper == "DATUM" ? ValueType::Date
                                            : ValueType::DateTime;
                startByType(v, value);
            } else {
                // Kept as Text after the warning rather than dropped, so its name still resolves
                // in statements.
                v.type = ValueType::Text;
                warn(913, name, "*V=" + entry);
                startByType(v, value);
            }
            addVariable(std::move(v));
        }
    }

    enginefile::Device device(const TPSObj& o, const ObjectRecord& r, const std::string& name) {
        enginefile::Device d;
        // Returns the first hardware entry with that key, or null. The pointer leads into the
        // record and is used only while the record lives.
        auto value = [&r](const char* key) -> const std::string* {
            for (const KeyValue& kv : r.hardware)
                if (kv.first == key) return &kv.second;
            return nullptr;
        };
        // A missing or unreadable number gives nothing, so the optional device field stays unset
        // and differs from a real 0.
        auto integer = [&value](const char* key) -> std::optional<int> {
            if (const std::string* v = value(key))
                if (auto n = parseInteger(*v)) return int(*n);
            return std::nullopt;
        };
        if (const std::string* v = value("AD")) d.address = *v;
        if (const std::string* v = value("ADO")) d.outputAddress = *v;
        if (const std::string* v = value("MD")) d.md = *v;
        // The engine keeps the value's first character.
        if (const std::string* v = value("AT"); v && !v->empty()) d.at = (*v)[0];
        if (const std::string* v = value("VK")) d.datapoint = *v;
        d.hd = integer("HD");
        d.nd = integer("ND");
        d.interfaceKind = integer("SY");
        d.deviceType = integer("DI");
        d.bt = integer("BT");
        d.ip = integer("IPP");
        if (const TDevice* dev = o.DeviceP.get()) {
            const QString iface = dev->HdwInterf.trimmed();
            if (!iface.isEmpty())
                for (size_t i = 0; i < c.project.config.interfaces.size(); ++i) {
                    const enginefile::Interface& f = c.project.config.interfaces[i];
                    // Names are compared trimmed and without regard to case; the first match ends
                    // the search, and without one interfaceIndex keeps its default.
                    if (fromCp1252(f.name).trimmed().compare(iface, Qt::CaseInsensitive) != 0) continue;
                    // A channel behind an FHZ entry names the entry's type, any other its interface's slot.
                    d.interfaceIndex = dev->SysID == IfKind::Fhz && isFhzType(f.type)
                                           ? fhzInterfaceIndex(f.type)
                                           : int(i);
                    break;
                }
        }
        // Turns names of the object's own variables into indices, keeping the positions.
        // "SOLL;;IST;" with SOLL at 12 and IST unknown gives "12;-1;-1;" and one warning, for IST.
        // This needs the variables to be complete.
        if (const std::string* v = value("EI"); v && !trimmed(*v).empty()) {
            std::string extra;
            for (const std::string& field : splitFields(*v)) {
                const std::string wanted = name + "." + upperName(field);
                const int index = c.variableOf(wanted);
                // The engine reads an empty field as 0, another object's variable: -1 names none.
                if (index < 0 && !trimmed(field).empty()) warn(914, name, "EI=" + trimmed(field));
                extra += std::to_string(index) + ";";
            }
            d.extra = extra;
        }
        if (o.DevCode == 55) {
            d.amountPerCount = integer("ID1");
        }
        if (const std::string* v = value("EH"); v && !trimmed(*v).empty()) {
            const auto f = splitFields(*v);
            std::string climate;
            // Exactly four fields are written, whatever the row holds: object names at 0 and 2,
            // numbers at 1 and 3. "HEIZUNG;5" with HEIZUNG at index 3 becomes "3;5;-1;0;", since
            // an absent object gives -1 and an absent number 0.
            for (size_t k = 0; k < 4; ++k) {
                const std::string field = k < f.size() ? trimmed(f[k]) : std::string();
                if (k % 2 == 0) {
                    int index = field.empty() ? -1 : c.objectOf(field);
                    if (index < 0 && !field.empty()) warn(914, name, "EH=" + field);
                    climate += std::to_string(index) + ";";
                } else {
                    climate += std::to_string(parseInteger(field).value_or(0)) + ";";
                }
            }
            d.climate = climate;
        }
        return d;
    }

    enginefile::Object object(const TPSObj& o, const ObjectRecord& r, const std::string& name, int valueVar,
                              int changeVar, std::vector<int> setValues, int timeTableVar) {
        enginefile::Object out;
        out.name = name;
        const std::string description = cp(o.ObjDescr);
        out.description = engineDescription(description);
        // The comparison finds out whether a character had to be replaced, and the warning shows
        // the description as it was written.
        if (out.description != description) warn(916, name, "OD=" + description);
        const char kind = char(o.ObjArt.unicode() < 256 ? o.ObjArt.unicode() : 0);
        out.kind = kind == ' ' ? 0 : kind;
        out.valueVar = valueVar;
        out.changeTimeVar = changeVar;
        // Tells whether the work file gave the key at all. The values come from the model object,
        // which cannot show that; without the test a field left out would look like one written as
        // 0.
        auto written = [&r](const char* key) { return r.find(key) != nullptr; };
        out.listText = cp(o.TypInfo);
        out.si = cp(o.TypInfoB);
        out.vm = cp(o.VoiceComand);
        out.unit = cp(o.VUnit);
        out.lo = cp(o.Location);
        out.tc = cp(o.TypeCode);
        out.rc = cp(o.RoomCode);
        if (written("OF")) out.decimals = o.Format;
        if (written("ON")) out.on = int(o.OrdNo);
        if (written("OUI")) out.ui = o.ObjUserID;
        if (written("HWC")) out.hc = o.HdwConfirm;
        if (written("MIV")) out.min = int(o.minVal);
        // For a list the number of states sets the maximum and MAV is not consulted:
        // "1Z:aus;2Z:an;MAX=2" gives 2. With no states max stays unset.
        if (kind == 'U') {
            std::string list = out.listText;
            if (!list.empty() && list.back() != ';') list += ';';
            const int states = int(compiler::statesOfListText(list).size());
            if (states > 0) out.max = states;
        } else if (written("MAV")) {
            out.max = int(o.maxVal);
        }
        if (written("HWT")) out.ht = o.HdwTyp;
        if (written("HWK")) out.hk = o.HdwKind;
        if (written("OVC")) out.oc = o.ValCode;
        if (written("ODC")) out.deviceCode = o.DevCode;
        if (written("BI")) out.bi = o.BitInfos;
        if (written("INO")) out.in = o.InternObj & 0xFE;
        // Bit 0x8000 switches the event off whatever the other bits say; otherwise the low three
        // bits count: 0x000B gives 3, 0x8003 gives 0.
        out.exec = (o.ExecEvent & 0x8000) ? 0 : (o.ExecEvent & 7);
        if (o.ExecTime != 0) out.timerBits = o.ExecTime;
        if (written("ALLV")) out.av = o.AllVal;
        // Set only when it departs from the default, like the flags below; otherwise the optional
        // field stays empty.
        if (o.NotActive) out.as = false;
        out.visible = !o.Unvisible;
        if (o.SendAssign) out.sa = true;
        if (o.StatusCheck) out.sq = true;
        if (o.VoiceControl) out.vc = true;
        if (o.DoBeep) out.be = true;
        if (o.History) out.history = true;
        // A negative index means that no system variable named ZEITTABELLE was found.
        if (timeTableVar >= 0) out.tv = timeTableVar;
        out.setValues = std::move(setValues);
        for (int g = 0; g < o.Groups.count(); ++g)
            if (!o.Groups.text(g).trimmed().isEmpty()) out.groups.push_back(cp(o.Groups.text(g)));
        // Missing fields get defaults: "21;;480" is value 21 on every day, time 480, duration 0.
        for (const std::string& row : r.all("*T")) {
            const auto f = splitFields(row);
            auto field = [&f](size_t k) { return k < f.size() ? f[k] : std::string(); };
            enginefile::TimeTableEntry e;
            e.value = field(0);
            e.weekdays = int(parseInteger(field(1)).value_or(enginefile::kEveryDay));
            e.time = int(parseInteger(field(2)).value_or(0));
            e.duration = int(parseInteger(field(3)).value_or(0));
            out.timeTable.push_back(std::move(e));
        }
        out.places = r.places;
        out.visuals = r.visuals;
        // Needs both the device of the model and hardware entries in the record; an object has at
        // most one device here.
        if (o.DeviceP.get() && !r.hardware.empty()) out.devices.push_back(device(o, r, name));
        return out;
    }
};

} // namespace

// Expects c.records and c.names filled in the same order, and the project's objects still empty:
// the owner index stored in a variable is the record's position and must match the object's later
// place.
void mapVariablesAndObjects(MappingContext& c) {
    Builder b{c};
    struct Pending {
        int value, change, timeTable;
        std::vector<int> sys;
    };
    // Keeps each object's variable indices between the two passes, one entry per record in the
    // same order.
    std::vector<Pending> pending;
    for (size_t i = 0; i < c.records.size(); ++i) {
        const ObjectRecord& r = *c.records[i];
        const TPSObj& o = *r.object;
        const std::string& name = c.names[i];
        Variable value;
        value.name = name + "." + name;
        value.owner = int(i);
        value.objectValue = true;
        valueVariable(o, r, value);
        Pending p;
        // The value variable is added first, as the symbol table expects it to lead the object's
        // variables. Adding it and #ZEIT before the others also lets the clash checks protect both
        // names.
        p.value = b.addVariable(std::move(value));
        Variable change;
        change.name = name + ".#ZEIT";
        change.owner = int(i);
        change.type = ValueType::DateTime;
        p.change = b.addVariable(std::move(change));
        // Must be -1 before systemVariables runs, which sets it only while it is negative.
        p.timeTable = -1;
        std::vector<std::string> sysNames;
        p.sys = b.systemVariables(r, int(i), name, sysNames, p.timeTable);
        b.localVariables(o, int(i), name, sysNames);
        pending.push_back(std::move(p));
    }
    // Devices name variables of their own object only, so objects follow all variables.
    for (size_t i = 0; i < c.records.size(); ++i) {
        // Not const, because the list of system variables is moved out of it; each entry is used
        // once.
        Pending& p = pending[i];
        c.project.objects.push_back(
            b.object(*c.records[i]->object, *c.records[i], c.names[i], p.value, p.change, std::move(p.sys), p.timeTable));
    }
}

} // namespace projectcompiler
