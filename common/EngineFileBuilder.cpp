/*
 * Writes a project, or an add-on with its variables and objects, as the line-based text that the
 * engine reads. Helper functions walk the structures and hand each line to an EngineFileWriter,
 * whose methods check it and pass it to put, which scrambles it and adds the line end. The version
 * line must come first, then sections begun by '@' lines, with '&' markers for the blocks inside
 * them. A value that would break the format throws std::invalid_argument, so no partly written
 * text is returned. saveEngineFile turns that exception into an error message and writes the
 * finished text to disk.
 */
#include "common/EngineFileBuilder.h"

#include "common/FileRewrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <span>
#include <stdexcept>

#include "common/ByteCodeHex.h"
#include "common/LineScramble.h"

namespace enginefile {

namespace {

// The checks here all fail through this one exception type, and saveEngineFile catches exactly
// that type. A check that throws something else would pass by it to the caller.
[[noreturn]] void refuse(std::string_view what, std::string_view why) {
    throw std::invalid_argument(std::string(what) + ": " + std::string(why));
}

// A line break inside a value would make two lines of it, and the end character would cut it short
// or shift the fields behind it. An end of 0 means that only line breaks are refused.
void checkText(std::string_view what, std::string_view text, char end) {
    if (text.find_first_of("\r\n") != std::string_view::npos) refuse(what, "holds a line break");
    if (end != 0 && text.find(end) != std::string_view::npos)
        refuse(what, std::string("holds '") + end + "'");
}

// Counts bytes, not characters, so in UTF-8 text an umlaut takes two.
void checkLength(std::string_view what, std::string_view text, size_t maxLength) {
    if (text.size() > maxLength) refuse(what, "longer than " + std::to_string(maxLength) + " characters");
}

// With noneAllowed, -1 stands for "no entry" and passes; other negative values are refused. For a
// count of 5 the indexes 0 to 4 pass.
void checkIndex(std::string_view what, int index, size_t count, bool noneAllowed) {
    if ((index == -1 && noneAllowed) || (index >= 0 && static_cast<size_t>(index) < count)) return;
    refuse(what, "index " + std::to_string(index) + " outside 0.." + std::to_string(count) + " - 1");
}

// {3, 7} becomes "3;7;" with trailing set and "3;7" without.
std::string joined(const std::vector<int>& values, bool trailing) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        text += std::to_string(values[i]);
        if (trailing || i + 1 < values.size()) text += ';';
    }
    return text;
}

// Lines of the configuration section end their value with ']'.
void configKey(EngineFileWriter& w, std::string_view key, std::string_view value) {
    // An empty value writes no line, which lets writeConfig pass optional texts without testing
    // them first.
    if (value.empty()) return;
    checkText(key, value, ']');
    w.line(std::string(key) + std::string(value) + "]");
}

void configNumber(EngineFileWriter& w, std::string_view key, const std::optional<int>& value) {
    if (value) configKey(w, key, std::to_string(*value));
}

void configDouble(EngineFileWriter& w, std::string_view key, const std::optional<double>& value) {
    if (value) configKey(w, key, numberText(*value));
}

void writeConfig(EngineFileWriter& w, const Config& c) {
    w.section("@CONFIG");
    // One of the three values is enough for the line, and the others keep their places: a port of
    // 2200 alone gives "HDWIP=;;2200]". A port that is not set is written as 2110.
    if (!c.centralAddress.empty() || !c.ownAddress.empty() || c.ownRpcPort) {
        for (const auto* address : {&c.centralAddress, &c.ownAddress}) {
            // configKey looks only for ']' and line breaks, so the ';' that separates the fields
            // has to be checked here, before the parts are joined.
            checkText("HDWIP= address", *address, ';');
            checkLength("HDWIP= address", *address, 31);
        }
        configKey(w, "HDWIP=",
                  c.centralAddress + ";" + c.ownAddress + ";" + std::to_string(c.ownRpcPort.value_or(2110)));
    }
    if (!c.interfaces.empty()) {
        configKey(w, "HIC=", std::to_string(c.interfaces.size()));
        for (size_t i = 0; i < c.interfaces.size(); ++i) {
            const Interface& f = c.interfaces[i];
            for (const auto* text : {&f.name, &f.address, &f.extra})
                checkText("interface " + f.name, *text, ';');
            checkLength("interface address", f.address, 31);
            // The first field is the interface's position in the list, so reordering the
            // interfaces renumbers them. The fields are position, name, type, address, port and
            // kind; extra follows only when it is set.
            std::string value = std::to_string(i) + ";" + f.name + ";" + std::to_string(f.type) + ";" +
                                f.address + ";" + std::to_string(f.port) + ";" + std::to_string(f.kind);
            if (!f.extra.empty()) value += ";" + f.extra;
            configKey(w, "HIF=", value);
        }
    }
    configKey(w, "GROUPS=", c.groups);
    configDouble(w, "CCMAXT=", c.ccMaxT);
    configDouble(w, "CCMINT=", c.ccMinT);
    configNumber(w, "CCMANTD=", c.ccManTdMinutes);
    if (!c.heatProfiles.empty()) {
        if (c.heatProfiles.size() > 7) refuse("HEATPR=", "more than 7 profiles");
        std::string value;
        // Each pair ends with ';', the last one too: 17 and 21 give "17/21;".
        for (const auto& [low, high] : c.heatProfiles)
            value += numberText(low) + "/" + numberText(high) + ";";
        configKey(w, "HEATPR=", value);
    }
    configKey(w, "VER=", c.version);
    configKey(w, "SMSCode=", c.smsCode);
    configKey(w, "VPNTOKEN=", c.vpnToken);
    configKey(w, "VPNSUBDOMAIN=", c.vpnSubdomain);
    configKey(w, "VPNSERVER=", c.vpnServer);
    configKey(w, "APPUP1=", c.appSignOn);
    if (c.historyToService) configKey(w, "SQLHIST=", "1");
    checkLength("SQLADDR=", c.historyHost, 31);
    configKey(w, "SQLADDR=", c.historyHost);
    checkLength("PFHIST=", c.historyFolder, 254);
    configKey(w, "PFHIST=", c.historyFolder);
    checkLength("PFWRITE=", c.writeFolder, 254);
    configKey(w, "PFWRITE=", c.writeFolder);
    configKey(w, "PUBHOLIS=", c.publicHolidays);
    configKey(w, "FREEDAYS=", c.freeDays);
    configKey(w, "ALARMMAILADDR=", c.alarmMailAddress);
    configKey(w, "ALARMOBJ=", c.alarmObject);
    configNumber(w, "NOHDWREQ=", c.noHdwRequest);
    configNumber(w, "LIMSTART=", c.limStart);
    if (c.saveValues) configKey(w, "SAVEVAL=", "1");
    if (!c.users.empty()) {
        configKey(w, "USRCNT=", std::to_string(c.users.size()));
        for (const auto& user : c.users) {
            // A user line has no closing ']', unlike the keys above, so its text may contain that
            // character, but not at the start, where the text would count as empty.
            if (user.empty() || user.front() == ']') refuse("User=", "empty user text");
            checkText("User=", user, 0);
            w.line("User=" + user);
        }
    }
    if (c.noCentralRegistration) w.line("NOHOMEMATIC");
}

void initKey(EngineFileWriter& w, std::string_view key, const std::optional<int>& value) {
    if (value) w.key(key, static_cast<long long>(*value));
}

void writeInit(EngineFileWriter& w, const Project& p) {
    w.section("@INIT");
    // The file ends with "@END": a reader knows a file cut at a line end
    // after the last count it can check.
    w.key("ENDSEC=", 1LL);
    if (!p.variables.empty()) w.key("VARCNT=", static_cast<long long>(p.variables.size()));
    w.key("OBJCNT=", static_cast<long long>(p.objects.size()));
    // The counts come from the lists themselves and so match the sections written later. An object
    // counts as timed as soon as timerBits is present, even with the value 0, just as writeObject
    // writes its ET= line.
    long long timed = 0, devices = 0;
    for (const auto& obj : p.objects) {
        timed += obj.timerBits ? 1 : 0;
        devices += static_cast<long long>(obj.devices.size());
    }
    if (timed > 0) w.key("OBJTIC=", timed);
    w.key("DEVCNT=", devices);
    w.key("MODCNT=", static_cast<long long>(p.modules.size()));
    const Init& i = p.init;
    initKey(w, "FIVIO=", i.fivio);
    // These settings are object indexes. One that is not set writes no line, while an explicit -1
    // passes the check and is written. HIST= below is no index and is not checked against the
    // objects.
    for (const auto& [key, value] : {std::pair{"PSSWIDX=", i.presenceSwitch},
                                     {"SAMIDX=", i.sabotageAlarm},
                                     {"LBMIDX=", i.lowBatteryAlarm},
                                     {"CEMIDX=", i.commErrorAlarm},
                                     {"GEMIDX=", i.generalErrorAlarm},
                                     {"HILEV=", i.historyLevelObject},
                                     {"HEATS=", i.heatingSeason},
                                     {"COOLS=", i.coolingSeason},
                                     {"SYLSI=", i.sysLogObject}}) {
        if (value) checkIndex(key, *value, p.objects.size(), true);
        initKey(w, key, value);
    }
    initKey(w, "HIST=", i.historyLevel);
    if (i.sysLog) w.key("SYSLOG=", 1LL);
}

void writeVariable(EngineFileWriter& w, const Project& p, size_t index) {
    const Variable& v = p.variables[index];
    checkIndex("variable " + v.name + " owner", v.owner, p.objects.size(), true);
    w.section("@VAR", static_cast<long long>(index));
    w.key("NA=", v.name);
    if (v.owner >= 0) w.key("OI=", static_cast<long long>(v.owner));
    // Bit 0 is taken from objectValue alone, whatever flags holds there: flags 5 without
    // objectValue gives 4, flags 4 with it gives 5.
    const int flags = (v.flags & ~1) | (v.objectValue ? 1 : 0);
    if (flags != 0) w.key("VS=", static_cast<long long>(flags));
    w.key("VT=", static_cast<long long>(v.type));
    if (v.decimals != 0) w.key("NK=", static_cast<long long>(v.decimals));
    if (v.typeIndex != -1) w.key("YI=", static_cast<long long>(v.typeIndex));
    // A Bool variable gets no start value, even when one is set. For the other types the text may
    // hold any character except a line break.
    if (v.type != ValueType::Bool) w.key("SV=", v.startValue, 0);
    w.key("VY=", v.datapoint);
}

// The device has no index of its own: writeObject calls this for each device after the object's
// own keys and blocks, so its lines belong to the object section above them.
void writeDevice(EngineFileWriter& w, const Device& d) {
    w.marker("&DEV");
    w.key("AD=", d.address);
    w.key("ADO=", d.outputAddress);
    w.key("MD=", d.md);
    if (d.interfaceIndex) w.key("II=", static_cast<long long>(*d.interfaceIndex));
    if (d.ip) w.key("IP=", static_cast<long long>(*d.ip));
    if (d.at != 0) w.key("AT=", std::string(1, d.at));
    if (d.hd) w.key("HD=", static_cast<long long>(*d.hd));
    if (d.nd) w.key("ND=", static_cast<long long>(*d.nd));
    w.key("VK=", d.datapoint);
    // The extra record reads the device type and interface kind: they come first.
    if (d.interfaceKind) w.key("SY=", static_cast<long long>(*d.interfaceKind));
    if (d.deviceType) w.key("DI=", static_cast<long long>(*d.deviceType));
    if (d.bt) w.key("BT=", static_cast<long long>(*d.bt));
    w.key("EI=", d.extra, 0);
    if (d.amountPerCount) w.key("ID1=", static_cast<long long>(*d.amountPerCount));
    w.key("EH=", d.climate, 0);
}

void optionalKey(EngineFileWriter& w, std::string_view key, const std::optional<int>& value) {
    if (value) w.key(key, static_cast<long long>(*value));
}

void flagKey(EngineFileWriter& w, std::string_view key, const std::optional<bool>& value) {
    if (value) w.key(key, *value ? 1LL : 0LL);
}

// Writes the plain keys first, then the '&' blocks, and the devices last. A key added after the
// first marker would end up inside a block.
void writeObject(EngineFileWriter& w, const Project& p, size_t index) {
    const Object& o = p.objects[index];
    const std::string what = "object " + o.name;
    // Both indexes point into the variables, not the objects, and are checked before the section
    // begins.
    checkIndex(what + " IV=", o.valueVar, p.variables.size(), true);
    checkIndex(what + " IC=", o.changeTimeVar, p.variables.size(), true);
    w.section("@OBJECT", static_cast<long long>(index));
    w.key("NA=", o.name);
    optionalKey(w, "DYNCONC=", o.linkCount);
    if (o.valueVar >= 0) w.key("IV=", static_cast<long long>(o.valueVar));
    if (o.changeTimeVar >= 0) w.key("IC=", static_cast<long long>(o.changeTimeVar));
    w.key("OD=", o.description);
    // OK= before MA=: a kind letter other than N and U sets MA= to 0.
    if (o.kind != 0) w.key("OK=", std::string(1, o.kind));
    w.key("TI=", o.listText, 0);
    w.key("SI=", o.si, 0);
    w.key("VM=", o.vm);
    optionalKey(w, "OF=", o.decimals);
    optionalKey(w, "IN=", o.in);
    optionalKey(w, "EX=", o.exec);
    optionalKey(w, "ET=", o.timerBits);
    optionalKey(w, "ON=", o.on);
    optionalKey(w, "UI=", o.ui);
    optionalKey(w, "HC=", o.hc);
    optionalKey(w, "MI=", o.min);
    optionalKey(w, "MA=", o.max);
    optionalKey(w, "HT=", o.ht);
    optionalKey(w, "HK=", o.hk);
    optionalKey(w, "OC=", o.oc);
    optionalKey(w, "DC=", o.deviceCode);
    optionalKey(w, "BI=", o.bi);
    if (o.av) w.key("AV=", *o.av);
    flagKey(w, "AS=", o.as);
    flagKey(w, "VI=", o.visible);
    flagKey(w, "SA=", o.sa);
    flagKey(w, "SQ=", o.sq);
    flagKey(w, "VC=", o.vc);
    flagKey(w, "BE=", o.be);
    flagKey(w, "HI=", o.history);
    optionalKey(w, "TV=", o.tv);
    if (!o.setValues.empty()) {
        // The number of values stands before the list, and both come from setValues, so they
        // cannot disagree.
        w.key("SC=", static_cast<long long>(o.setValues.size()));
        w.key("SV=", joined(o.setValues, false), 0);
    }
    w.key("VU=", o.unit, 0);
    w.key("TC=", o.tc, 0);
    w.key("LO=", o.lo, 0);
    w.key("RC=", o.rc, 0);

    if (!o.code.empty()) {
        // The marker gives the number of bytes, not of lines: 70 bytes are announced as 70 and
        // follow in lines of 32, 32 and 6 bytes.
        w.marker("&CODE=" + std::to_string(o.code.size()));
        // Upper-case hex pairs, 32 bytes a line.
        const std::span<const std::uint8_t> code(o.code);
        for (size_t start = 0; start < code.size(); start += 32)
            w.line(bytecode::toCodeHex(code.subspan(start, std::min<size_t>(32, code.size() - start))));
    }
    if (!o.groups.empty()) {
        std::string text;
        for (size_t i = 0; i < o.groups.size(); ++i) {
            checkText(what + " group", o.groups[i], ';');
            text += (i ? ";" : "") + o.groups[i];
        }
        w.marker("&G=" + std::to_string(o.groups.size()));
        // line() refuses a text of fewer than two characters, so a single group "5" is written as
        // "5;".
        w.line(text.size() >= 2 ? text : text + ";");
    }
    if (!o.timeTable.empty()) {
        w.marker("&TT=" + std::to_string(o.timeTable.size()));
        for (const auto& e : o.timeTable) {
            checkText(what + " time-table value", e.value, ';');
            // The value comes first on the line, so line() also refuses a value that begins with
            // '@' or '&'.
            w.line(e.value + ";" + std::to_string(e.weekdays) + ";" + std::to_string(e.time) + ";" +
                   std::to_string(e.duration));
        }
    }
    // Both blocks have the same shape, a marker with the line count and then the lines as given.
    // line() is their only check, so their fields must already be in the right form.
    for (const auto& [marker, lines] : {std::pair{"&PL=", &o.places}, {"&VI=", &o.visuals}}) {
        if (lines->empty()) continue;
        w.marker(marker + std::to_string(lines->size()));
        for (const auto& line : *lines)
            w.line(line);
    }
    if (!o.setPoints.empty()) {
        w.marker("&SI=" + std::to_string(o.setPoints.size()));
        for (const auto& values : o.setPoints) {
            if (values.size() > 8) refuse(what + " &SI", "more than 8 values");
            // A row without values still writes "WC", which keeps the number of lines equal to the
            // count in the marker. The values 20 and 18 give "WC=20;18;".
            w.line(values.empty() ? std::string("WC") : "WC=" + joined(values, true));
        }
    }
    for (const auto& device : o.devices)
        writeDevice(w, device);
}

void writeModule(EngineFileWriter& w, const Project& p, const Module& m) {
    checkText("module name", m.name, 0);
    checkLength("MKN=", m.mkn, 32);
    checkLength("IPA=", m.address, 16);
    checkLength("IPP=", m.port, 5);
    w.section("@MOD", m.name);
    if (m.msy) w.line("MSY=" + std::to_string(*m.msy));
    w.key("MKN=", m.mkn, 0);
    if (m.moduleId) w.line("MOI=" + std::to_string(*m.moduleId));
    if (!m.objects.empty()) {
        // Unlike the optional indexes elsewhere, -1 is refused here: each entry must name an
        // existing object.
        for (const int index : m.objects)
            checkIndex("module " + m.name, index, p.objects.size(), false);
        const std::string list = joined(m.objects, true);
        // The limit applies to the finished list, not to the number of objects: three-digit
        // indexes take four characters each, so 255 of them fit with 1020, and 256 do not.
        checkLength("MOB=", list, 1023);
        w.line("MDC=" + std::to_string(m.objects.size()));
        w.line("MOB=" + list);
    }
    w.key("IPA=", m.address, 0);
    w.key("IPP=", m.port, 0);
}

void writeTables(EngineFileWriter& w, const Project& p) {
    if (!p.types.empty()) {
        w.section("@TYPES", static_cast<long long>(p.types.size()));
        for (const auto& t : p.types) {
            checkText("type " + t.name, t.name, ';');
            // The attributes may contain ';' because they are the rest of the line; a ';' in the
            // name would move the point where they begin.
            checkText("type " + t.name, t.attributes, 0);
            w.line(t.attributes.empty() ? t.name : t.name + ";" + t.attributes);
        }
    }
    if (!p.valueKeys.empty()) {
        w.section("@VALKEYS", static_cast<long long>(p.valueKeys.size()));
        for (const auto& k : p.valueKeys) {
            checkText("value key", k.key, ';');
            checkText("value key", k.alias, ';');
            w.line(std::string(1, k.kind) + ";" + k.key + ";" + k.alias);
        }
    }
    if (!p.views.empty()) {
        w.section("@VIEWS", static_cast<long long>(p.views.size()));
        for (const auto& line : p.views)
            w.line(line);
    }
}

void writeSchedules(EngineFileWriter& w, const Project& p) {
    if (!p.presence.empty()) {
        w.section("@PS", static_cast<long long>(p.presence.size()));
        for (const auto& e : p.presence) {
            // The entry refers to its object by position, so the schedules must be renumbered when
            // objects are inserted or removed. The '#' in the line marks this field.
            checkIndex("presence object", e.object, p.objects.size(), false);
            checkText("presence value", e.value, ';');
            w.line(std::to_string(e.weekdays) + ";" + std::to_string(e.timeFrom) + ";" +
                   std::to_string(e.timeTo) + ";#" + std::to_string(e.object) + ";" + e.value + ";" +
                   std::to_string(e.durationFrom) + ";" + std::to_string(e.durationTo));
        }
    }
    if (!p.macroTimes.empty()) {
        w.section("@MAT", static_cast<long long>(p.macroTimes.size()));
        for (const auto& e : p.macroTimes) {
            checkIndex("macro time object", e.object, p.objects.size(), false);
            w.line(std::to_string(e.weekdays) + ";" + std::to_string(e.time) + ";#" +
                   std::to_string(e.object));
        }
    }
    if (p.sun) {
        const Sun& s = *p.sun;
        w.section("@SUN");
        w.key("LE=", s.longitude);
        w.key("WI=", s.latitude);
        for (const auto& [key, value] : {std::pair{"RK=", s.riseCorrection},
                                         {"SK=", s.setCorrection},
                                         {"RF=", s.riseEarliest},
                                         {"RS=", s.riseLatest},
                                         {"SF=", s.setEarliest},
                                         {"SS=", s.setLatest}})
            if (value != 0) w.key(key, static_cast<long long>(value));
    }
}

} // namespace

std::string numberText(double value) {
    if (!std::isfinite(value)) refuse("number", "not finite");
    char buffer[400];
    // Gives the shortest digits that read back as the same double, without an exponent and
    // independent of the locale: 21.5 becomes "21.5" and 17.0 becomes "17". The longest fixed form
    // of a double has fewer than 400 characters, so the result fits the buffer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

std::string versionLineFor(bool absoluteJumpTargets, std::string_view rest) {
    std::string line = absoluteJumpTargets ? "V3.71" : "V3.70";
    if (!rest.empty()) line += " " + std::string(rest);
    return line;
}

EngineFileWriter::EngineFileWriter(const WriteOptions& options) : options_(options) {
    if (options_.scrambleKey > 223) refuse("scramble key", "above 223");
    // The header goes straight into out_ instead of through put, so it is not scrambled and
    // started_ stays false; version() can still follow as the first line. With a key of 0 there is
    // no header.
    if (options_.scrambleKey != 0)
        out_ = MakeScrambleHeader(options_.scrambleKey, options_.filler1, options_.filler2) +
               (options_.crlf ? "\r\n" : "\n");
}

void EngineFileWriter::version(std::string_view line) {
    if (started_) refuse("version line", "not the first line");
    // An '@' in front would make the version line look like a section, which is how put recognises
    // that the version line was left out.
    if (line.size() < 2 || line.front() == '@')
        refuse("version line", "shorter than two characters or beginning with '@'");
    checkText("version line", line, 0);
    put(std::string(line));
}

void EngineFileWriter::section(std::string_view name, std::string_view value) {
    // The '=' is added below when there is a value, so a name that already has one is refused.
    // "@VAR" with 12 becomes "@VAR=12", and with an empty value it stays "@VAR".
    if (!name.starts_with('@') || name.find('=') != std::string_view::npos)
        refuse("section", std::string(name));
    checkText(name, value, 0);
    put(value.empty() ? std::string(name) : std::string(name) + "=" + std::string(value));
}

void EngineFileWriter::section(std::string_view name, long long number) {
    section(name, std::to_string(number));
}

void EngineFileWriter::key(std::string_view key, std::string_view value, char end) {
    if (value.empty()) return; // an empty value reads as an absent key
    checkText(key, value, end);
    put(std::string(key) + std::string(value));
}

// Callers cast to long long because a plain int converts equally well to long long and to double,
// which leaves the choice between these two overloads ambiguous.
void EngineFileWriter::key(std::string_view key, long long number) {
    put(std::string(key) + std::to_string(number));
}

void EngineFileWriter::key(std::string_view key, double number) {
    put(std::string(key) + numberText(number));
}

void EngineFileWriter::line(std::string_view text) {
    checkText("line", text, 0);
    if (text.size() < 2) refuse("line", "shorter than two characters");
    // '@' begins a section and '&' a marker, so free text from the project cannot open either of
    // them by accident.
    if (text.front() == '@' || text.front() == '&')
        refuse("line", "begins with '@' or '&': " + std::string(text));
    put(std::string(text));
}

// Checks only for line breaks; the caller supplies the '&' and the count.
void EngineFileWriter::marker(std::string_view text) {
    checkText("marker", text, 0);
    put(std::string(text));
}

// The one way for a line into out_, whichever method it came from, so scrambling and line ends are
// decided here alone.
void EngineFileWriter::put(std::string text) {
    if (!started_ && !text.empty() && text.front() == '@')
        refuse("engine file", "must begin with its version line");
    started_ = true;
    // Changes the text in place before the line end is added, so the line end itself is not
    // scrambled.
    ScrambleLine(options_.scrambleKey, text);
    out_ += text;
    out_ += options_.crlf ? "\r\n" : "\n";
}

// The order is part of the format: the version line first, and the counts of @INIT before the
// variables, objects and modules they announce. Variables and objects are numbered by their place
// in the project, and every index in the file refers to these numbers.
std::string writeEngineFile(const Project& project, const WriteOptions& options) {
    EngineFileWriter w(options);
    w.version(project.versionLine);
    writeConfig(w, project.config);
    writeInit(w, project);
    writeTables(w, project);
    for (size_t i = 0; i < project.variables.size(); ++i)
        writeVariable(w, project, i);
    for (size_t i = 0; i < project.objects.size(); ++i)
        writeObject(w, project, i);
    for (const auto& module : project.modules)
        writeModule(w, project, module);
    writeSchedules(w, project);
    if (!project.mailAccount.empty()) {
        w.section("@CDATB");
        w.marker("&MD");
        for (const auto& line : project.mailAccount) {
            // line() would refuse this text as well because of its '&'; the test here names the
            // mail account in the message.
            if (line == "&END") refuse("mail account line", line);
            w.line(line);
        }
        w.marker("&END");
    }
    // Must stay the last line, since writeInit announces it with ENDSEC=.
    w.section("@END");
    return w.text();
}

bool saveEngineFile(const std::string& path, const Project& project, const WriteOptions& options,
                    std::string* error) {
    auto fail = [error](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };
    std::string text;
    // The whole text is built before RewriteFile is called, so a refused project leaves the file
    // at the path untouched. Exceptions of other types are not caught here.
    try {
        text = writeEngineFile(project, options);
    } catch (const std::invalid_argument& e) {
        return fail(e.what());
    }
    return RewriteFile(path, text, 0600, error);
}

// Add-on sections carry no numbers and there are no counts of variables or objects up front; each
// object is closed by "@ENDOBJ" instead.
std::string writeAddOnFile(const AddOnFile& file, const WriteOptions& options) {
    EngineFileWriter w(options);
    w.version(file.version);
    for (const Variable& v : file.variables) {
        w.section("@VAR");
        w.key("NA=", v.name);
        w.key("VT=", static_cast<long long>(v.type));
        // Unlike in writeVariable, the decimals depend on the type: a Double gets NK= even for 0,
        // and other types never do.
        if (v.type == ValueType::Double) w.key("NK=", static_cast<long long>(v.decimals));
        if (v.type != ValueType::Bool && !v.startValue.empty()) w.key("SV=", v.startValue, 0);
    }
    for (const AddOnObject& o : file.objects) {
        w.section("@OBJECT");
        w.key("NA=", o.name);
        w.key("DYNCONC=", static_cast<long long>(o.linkCount));
        for (const std::string& k : o.keys)
            w.line(k);
        // Code that is present but empty still writes "&CODE=0", whereas writeObject leaves the
        // block out for empty code.
        if (o.code) {
            const std::vector<std::uint8_t>& code = *o.code;
            w.marker("&CODE=" + std::to_string(code.size()));
            for (size_t at = 0; at < code.size(); at += 32)
                w.line(bytecode::toCodeHex(
                    std::span<const std::uint8_t>(code).subspan(at, std::min<size_t>(32, code.size() - at))));
        }
        // The marker is written even without links and carries no count; the list runs up to
        // "@ENDOBJ".
        w.marker("&LINKLIST");
        for (const std::string& l : o.links)
            w.line(l);
        w.section("@ENDOBJ");
    }
    return w.text();
}

} // namespace enginefile
