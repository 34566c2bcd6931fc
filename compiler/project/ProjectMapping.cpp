/*
 * Translates a loaded project into the engine's form, taking some values from the model and others
 * from the collected lines. mapProject first numbers the usable objects; the map functions then
 * share one context and replace object names by these numbers. Names that cannot be resolved
 * mostly cost a listing warning and the entry concerned, not the run. The order of the calls
 * matters, since later steps read the index, the types and the interfaces that earlier ones have
 * filled.
 */
#include "compiler/project/ProjectMapping.h"

#include "common/DeviceCodes.h"
#include "common/qt/QtCp1252.h"
#include "compiler/project/MappingContext.h"
#include "compiler/project/MappingSupport.h"
#include "config/model/ProjectModel.h"

#include <algorithm>

using namespace quintor;

namespace projectcompiler {

using enginefile::Project;

// Names are folded by upperName here and when mapProject fills the index, so both sides must keep
// using the same folding. The result is a position in records, or -1 for an unknown name.
int MappingContext::objectOf(std::string_view name) const {
    const auto it = objectIndex.find(upperName(name));
    return it == objectIndex.end() ? -1 : it->second;
}

// Unlike objectOf, this looks the name up exactly as passed, so the caller must spell it as it was
// stored. Unknown names give -1.
int MappingContext::variableOf(const std::string& engineName) const {
    const auto it = variableIndex.find(engineName);
    return it == variableIndex.end() ? -1 : it->second;
}

// Searches project.types, so it finds nothing before mapTypes has run. Both names are folded, and
// of two equal names the first row wins.
int MappingContext::typeRow(std::string_view name) const {
    const std::string wanted = upperName(name);
    for (size_t i = 0; i < project.types.size(); ++i)
        if (upperName(project.types[i].name) == wanted) return int(i);
    return -1;
}

std::vector<enginefile::ValueKey> builtInValueKeys() {
    return {{'B', "STATE", ""},           {'F', "LEVEL", ""},         {'F', "LEVEL_2", ""},
            {'B', "STOP", ""},            {'F', "SET_TEMPERATURE", ""}, {'F', "SET_POINT_TEMPERATURE", ""},
            {'I', "CONTROL_MODE", ""},    {'B', "BOOST_MODE", ""},    {'B', "AUTO_MODE", ""},
            {'F', "MANU_MODE", ""},       {'B', "LOWERING_MODE", ""}, {'B', "COMFORT_MODE", ""},
            {'F', "ON_TIME", ""},         {'F', "RAMP_TIME", ""},     {'S', "SUBMIT", ""}};
}

namespace {

void mapConfig(MappingContext& c) {
    enginefile::Config& cfg = c.project.config;
    const WorkFileLines& l = c.lines;
    // Fields count by position, and a missing one leaves its default. The port is also left alone
    // when its text is not a number.
    if (const std::string* v = l.configValue("HDWIP")) {
        const auto f = splitFields(*v);
        if (f.size() > 0) cfg.centralAddress = trimmed(f[0]);
        if (f.size() > 1) cfg.ownAddress = trimmed(f[1]);
        if (f.size() > 2)
            if (auto port = parseInteger(f[2])) cfg.ownRpcPort = int(*port);
    }
    // Each interface is paired with the number in its row's first field, because rows may come in
    // another order than the engine file needs. Numbers 2, 1, 1 come out as 1, 1, 2, and the
    // stable sort keeps the two equal ones in file order. A number that does not parse counts as
    // 0.
    std::vector<std::pair<long long, enginefile::Interface>> interfaces;
    for (const auto& [key, value] : l.config) {
        if (key != "HIF") continue;
        const auto f = splitFields(value);
        enginefile::Interface i;
        // Short rows are allowed: a field past the end reads as empty text instead of running off
        // the vector.
        auto field = [&f](size_t k) { return k < f.size() ? f[k] : std::string(); };
        i.name = field(1);
        i.type = int(parseInteger(field(2)).value_or(0));
        i.address = trimmed(field(3));
        i.port = int(parseInteger(field(4)).value_or(0));
        i.kind = int(parseInteger(field(5)).value_or(0));
        i.extra = field(6);
        interfaces.emplace_back(parseInteger(field(0)).value_or(0), std::move(i));
    }
    std::stable_sort(interfaces.begin(), interfaces.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [n, i] : interfaces)
        cfg.interfaces.push_back(std::move(i));

    // Plain texts are copied unchanged through pointers into cfg. A key the file lacks leaves its
    // field as it was.
    const std::pair<const char*, std::string*> texts[] = {
        {"GROUPS", &cfg.groups},          {"VER", &cfg.version},           {"SMSCode", &cfg.smsCode},
        {"APPUP1", &cfg.appSignOn},       {"PFHIST", &cfg.historyFolder},  {"PFWRITE", &cfg.writeFolder},
        {"PUBHOLIS", &cfg.publicHolidays}, {"FREEDAYS", &cfg.freeDays},    {"SQLADDR", &cfg.historyHost},
        {"ALARMMAILADDR", &cfg.alarmMailAddress}};
    for (const auto& [key, field] : texts)
        if (const std::string* v = l.configValue(key)) *field = *v;
    if (const std::string* v = l.configValue("ALARMOBJ")) cfg.alarmObject = upperName(*v);
    if (const std::string* v = l.configValue("HEATPR"))
        for (const std::string& pair : splitFields(*v)) {
            // "21/17" gives the pair (21, 17). An entry without a slash, or with a side that is
            // not a number, is skipped without a warning.
            const size_t slash = pair.find('/');
            if (slash == std::string::npos) continue;
            const auto a = parseNumber(pair.substr(0, slash)), b = parseNumber(pair.substr(slash + 1));
            if (a && b) cfg.heatProfiles.emplace_back(*a, *b);
        }
    // Only the exact text "1" switches these on. The pointer is tested first because a missing key
    // gives null.
    cfg.historyToService = l.configValue("SQLHIST") && *l.configValue("SQLHIST") == "1";
    cfg.saveValues = l.configValue("SAVEVAL") && *l.configValue("SAVEVAL") == "1";
    if (const std::string* v = l.configValue("NOHDWREQ"))
        if (auto n = parseInteger(*v)) cfg.noHdwRequest = int(*n);
    if (const std::string* v = l.configValue("LIMSTART"))
        if (auto n = parseInteger(*v)) cfg.limStart = int(*n);
    // The whole list is walked, so a later line with the same key replaces the earlier value.
    for (const auto& [key, value] : l.multiProject) {
        if (key == "CCMAXTEMP") {
            if (auto d = parseNumber(value)) cfg.ccMaxT = *d;
        } else if (key == "CCMINTEMP") {
            if (auto d = parseNumber(value)) cfg.ccMinT = *d;
        } else if (key == "CCMANTDUR") {
            if (auto n = parseInteger(value)) cfg.ccManTdMinutes = int(*n);
        }
    }
    for (const auto& [key, value] : l.config)
        if (key == "User") cfg.users.push_back(value);

    // No registration at a central unit the project does not use.
    bool central = false;
    // One device or one interface is enough to count as use. The second loop reads cfg.interfaces,
    // which must therefore be filled by now.
    for (int i = 0; i < c.model.DevList.count(); ++i)
        if (const TDevice* d = c.model.DevList.object(i); d && d->SysID == IfKind::Central) central = true;
    for (const enginefile::Interface& i : cfg.interfaces)
        if (i.type <= IfType::LastRegistered) central = true;
    cfg.noCentralRegistration = !central;
}

void mapInit(MappingContext& c) {
    enginefile::Init& init = c.project.init;
    const std::pair<const char*, std::optional<int>*> specials[] = {
        {"PSIMSW", &init.presenceSwitch},     {"SM", &init.sabotageAlarm},     {"LM", &init.lowBatteryAlarm},
        {"CM", &init.commErrorAlarm},         {"GE", &init.generalErrorAlarm}, {"HS", &init.historyLevelObject},
        {"SL", &init.sysLogObject},           {"SH", &init.heatingSeason},     {"SC", &init.coolingSeason}};
    // A missing or blank entry is passed over silently, an unknown name gives warning 912, and in
    // both cases the optional stays unset. Unset has to differ from 0, because 0 is the index of
    // the first object.
    for (const auto& [key, field] : specials) {
        const std::string* v = c.lines.initValue(key);
        if (!v || trimmed(*v).empty()) continue;
        const int index = c.objectOf(*v);
        if (index >= 0)
            *field = index;
        else
            c.listing.warning(912, std::string(key) + "=" + *v);
    }
    if (const std::string* v = c.lines.initValue("Hist"); v && *v == "1") init.historyLevel = 1;
    if (const std::string* v = c.lines.initValue("SysLog"); v && *v == "1") init.sysLog = true;
    // Counts only numbered objects, since records leaves out the ones mapProject skipped. With no
    // grouped object fivio stays untouched instead of becoming 0.
    int grouped = 0;
    for (const ObjectRecord* r : c.records)
        if (r->inGroup) ++grouped;
    if (grouped > 0) init.fivio = grouped;
}

void mapTypes(MappingContext& c) {
    for (const std::string& row : c.lines.typeRows) {
        // Only the first semicolon separates: "LAMP;a;b" gives the name "LAMP" and the attributes
        // "a;b". A row without one is all name.
        const size_t semi = row.find(';');
        enginefile::TypeEntry t;
        t.name = semi == std::string::npos ? row : row.substr(0, semi);
        t.attributes = semi == std::string::npos ? std::string() : row.substr(semi + 1);
        c.project.types.push_back(std::move(t));
    }
    c.project.valueKeys = builtInValueKeys();
}

// The objects a list-view row stands for: "O;<name>;..." one, "G;<group>;..." every member.
std::vector<int> rowObjects(MappingContext& c, const std::vector<std::string>& f) {
    std::vector<int> out;
    if (f.size() < 2) return out;
    // Anything but "G" is taken as an object name. Group names are compared trimmed and without
    // regard to case, and the break keeps an object that carries the group twice from being listed
    // twice. Members come out in index order.
    if (f[0] == "G") {
        const QString group = fromCp1252(trimmed(f[1]));
        for (size_t i = 0; i < c.records.size(); ++i) {
            const TPSObj* o = c.records[i]->object;
            for (int g = 0; g < o->Groups.count(); ++g)
                if (o->Groups.text(g).trimmed().compare(group, Qt::CaseInsensitive) == 0) {
                    out.push_back(int(i));
                    break;
                }
        }
    } else {
        const int index = c.objectOf(f[1]);
        if (index >= 0) out.push_back(index);
    }
    return out;
}

// Rebuilds the views with object numbers in place of names. The rows are held back until the view
// ends, because their count stands before them and is known only once groups are expanded. If
// group Licht has the objects 0 and 3, "-Obj=G;Licht;1" becomes "-Obj=0;1" and "-Obj=3;1" under
// "-ObjCnt=2".
void mapViews(MappingContext& c) {
    std::vector<std::string>& views = c.project.views;
    std::vector<std::string> head, rows;
    bool open = false, hasList = false;
    auto flush = [&] {
        if (!open) return;
        views.insert(views.end(), head.begin(), head.end());
        // A view with list lines but no resolved object still gets "-ObjCnt=0"; a view without
        // list lines gets no count at all.
        if (hasList) {
            views.push_back("-ObjCnt=" + std::to_string(rows.size()));
            views.insert(views.end(), rows.begin(), rows.end());
        }
        head.clear();
        rows.clear();
        open = hasList = false;
    };
    for (const auto& [key, value] : c.lines.init) {
        if (key == "View") {
            flush();
            open = true;
            head.push_back(value);
        } else if (!open) {
            // Lines before the first View belong to no view and are dropped.
            continue;
        } else if (key == "-Vals" || key == "-ColsW" || key == "-Head") {
            hasList = true;
            head.push_back(key + "=" + value);
        } else if (key == "-Obj") {
            hasList = true;
            const auto f = splitFields(value);
            std::string rest;
            // Fields from the third on are carried over unchanged, each with its semicolon in
            // front, so they can follow the number directly.
            for (size_t k = 2; k < f.size(); ++k)
                rest += ";" + f[k];
            const std::vector<int> objects = rowObjects(c, f);
            if (objects.empty()) c.listing.warning(914, "-Obj=" + value);
            for (int index : objects)
                rows.push_back("-Obj=" + std::to_string(index) + rest);
        }
    }
    // No further View line closes the last view, so it would be lost without this call.
    flush();
}

void mapModules(MappingContext& c) {
    for (int m = 0; m < c.model.ModulList.count(); ++m) {
        const TPSModul* mod = c.model.ModulList.object(m);
        if (!mod) continue;
        enginefile::Module out;
        out.name = toCp1252(mod->Name);
        out.mkn = toCp1252(mod->ModTyp).substr(0, 32);
        out.msy = mod->SysID;
        // At most eight decimal digits are passed on. A larger id is reported, and the module is
        // still written with the default moduleId.
        if (mod->ModID <= 99999999u)
            out.moduleId = int(mod->ModID);
        else
            c.listing.warning(913, "MID=" + std::to_string(mod->ModID));
        out.address = toCp1252(mod->IPAdr).substr(0, 16);
        // The port is given only together with an address, as at most five characters.
        if (!mod->IPAdr.trimmed().isEmpty()) out.port = std::to_string(mod->IPPort).substr(0, 5);
        for (const ModuleGroup& g : c.lines.groups)
            if (fromCp1252(g.name) == mod->Name) {
                // A group holds positions in lines.objects, which differ from engine indexes once
                // a record has been skipped: if record 0 has no name, record 1 is object 0.
                // Comparing addresses finds the right index, and a skipped record matches nothing.
                // The first group with the module's name is used.
                for (int record : g.objects)
                    for (size_t i = 0; i < c.records.size(); ++i)
                        if (c.records[i] == &c.lines.objects[size_t(record)]) out.objects.push_back(int(i));
                break;
            }
        c.project.modules.push_back(std::move(out));
    }
}

void mapTables(MappingContext& c) {
    for (const std::string& row : c.lines.presenceRows) {
        const auto f = splitFields(row);
        auto field = [&f](size_t k) { return k < f.size() ? f[k] : std::string(); };
        // The object is resolved first because a row without one is dropped as a whole, with a
        // warning. Other fields that are missing or not numeric take defaults: every day, from 0,
        // and -1 as the end.
        const int object = c.objectOf(field(3));
        if (object < 0) {
            c.listing.warning(910, row);
            continue;
        }
        enginefile::PresenceEntry e;
        e.weekdays = int(parseInteger(field(0)).value_or(enginefile::kEveryDay));
        e.timeFrom = int(parseInteger(field(1)).value_or(0));
        e.timeTo = int(parseInteger(field(2)).value_or(-1));
        e.object = object;
        e.value = field(4);
        e.durationFrom = int(parseInteger(field(5)).value_or(0));
        e.durationTo = int(parseInteger(field(6)).value_or(-1));
        c.project.presence.push_back(std::move(e));
    }
    for (const std::string& row : c.lines.macroTimeRows) {
        const auto f = splitFields(row);
        auto field = [&f](size_t k) { return k < f.size() ? f[k] : std::string(); };
        const int object = c.objectOf(field(2));
        if (object < 0) {
            c.listing.warning(911, row);
            continue;
        }
        enginefile::MacroTime t;
        t.weekdays = int(parseInteger(field(0)).value_or(enginefile::kEveryDay));
        t.time = int(parseInteger(field(1)).value_or(0));
        t.object = object;
        c.project.macroTimes.push_back(t);
    }
    // Without any sun line project.sun is not set. Coordinates that do not parse keep the defaults
    // of Sun, while the other values fall back to 0.
    if (!c.lines.sun.empty()) {
        enginefile::Sun sun;
        for (const auto& [key, value] : c.lines.sun) {
            if (key == "LE") sun.longitude = parseNumber(value).value_or(sun.longitude);
            else if (key == "WI") sun.latitude = parseNumber(value).value_or(sun.latitude);
            else if (key == "RK") sun.riseCorrection = int(parseInteger(value).value_or(0));
            else if (key == "SK") sun.setCorrection = int(parseInteger(value).value_or(0));
            else if (key == "RF") sun.riseEarliest = int(parseInteger(value).value_or(0));
            else if (key == "RS") sun.riseLatest = int(parseInteger(value).value_or(0));
            else if (key == "SF") sun.setEarliest = int(parseInteger(value).value_or(0));
            else if (key == "SS") sun.setLatest = int(parseInteger(value).value_or(0));
        }
        c.project.sun = sun;
    }
    // The test matches at position 0 only, so "SMA=" is not mistaken for "MA=". Matching lines are
    // kept whole, key included, and others are dropped.
    static const char* const mailKeys[] = {"SMS=", "US=", "PW=", "MA=", "SMP=", "SSL=", "SMA="};
    for (const std::string& line : c.lines.mailLines)
        for (const char* key : mailKeys)
            if (line.rfind(key, 0) == 0) {
                c.project.mailAccount.push_back(line);
                break;
            }
}

} // namespace

// Numbers the objects, then runs the mapping steps. The context keeps references to the arguments
// and addresses of elements in lines.objects, so that vector must not change during the run.
Project mapProject(const ProjectModel& model, const WorkFileLines& lines, compiler::Listing& listing) {
    MappingContext c{model, lines, listing, {}, {}, {}, {}, {}};
    for (const ObjectRecord& r : lines.objects) {
        if (!r.object) continue;
        const std::string name = upperName(toCp1252(r.object->ObjNam));
        if (name.empty()) continue;
        // The index is taken before the push, so it equals the position the record is about to
        // get. emplace keeps the first entry: with two objects of one name, both get a number, but
        // the name leads to the first.
        c.objectIndex.emplace(name, int(c.records.size()));
        c.records.push_back(&r);
        c.names.push_back(name);
    }
    mapConfig(c);
    // Must come before any use of typeRow, which searches the list filled here.
    mapTypes(c);
    mapInit(c);
    mapVariablesAndObjects(c);
    compilePrograms(c);
    mapViews(c);
    mapModules(c);
    mapTables(c);
    // A member is not moved on return by itself; without std::move the whole project would be
    // copied.
    return std::move(c.project);
}

} // namespace projectcompiler
