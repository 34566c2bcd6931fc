/*
 * Keeps variable values across a stop of the engine as plain text, one "name=value" line each
 * under a time line. Saving builds the whole text under ValueLock and then rewrites the file next
 * to the engine file. Restoring feeds each line after the first to ApplyStateLine, which looks the
 * name up in the loaded tables and sets the value, so the engine file must be loaded first. The
 * quoting done on writing mirrors the unquoting done on reading, and the two must change together.
 */
#include "engine/core/file/StateFile.h"

#include <cstdio>
#include <exception>
#include <mutex>

#include "common/FileRewrite.h"
#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/EngineArgs.h"
#include "engine/core/Tables.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/logs/SysLogMessages.h"
#include "engine/core/DateTime.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/core/values/ValueSetter.h"

namespace {

constexpr int kNotOpened = 9002;
constexpr int kNotRead = 9005;

// Objects whose value is not kept: plain switches (DC= 1) and the kinds 'B' and 'M'.
bool Skipped(const TRtVariable& var) {
    // Constants and other variables without an owner are left out as well. DevCode and Kind count
    // only for the object's own value, so a further variable of an 'M' object is still written.
    const TRtObject* owner = var.Owner;
    if (!owner) return true;
    return var.IsObjectValue && (owner->DevCode == 1 || owner->Kind == 'B' || owner->Kind == 'M');
}

// The reader takes a value's first and last character off when it begins with
// a quote, and trims unquoted values: such a value goes out in quotes.
bool NeedsQuotes(std::string_view value) {
    if (value.empty()) return false;
    return value.front() == '"' || value.front() == '\'' || value.front() == ' ' || value.back() == ' ';
}

// The comparison is exact, which is why ApplyStateLine upper-cases and trims the name before the
// call.
TRtVariable* VariableNamed(std::string_view name) {
    for (const auto& var : VarTable)
        if (var && var->Name == name) return var.get();
    return nullptr;
}

} // namespace

std::string StateFilePath(std::string_view engineFile) {
    std::string path(engineFile);
    // The last three characters go whatever they are: "Fuzz.QVP" becomes "Fuzz.###", while "ab"
    // becomes "ab###".
    if (path.size() >= 3)
        path.replace(path.size() - 3, 3, "###");
    else
        path += "###";
    return path;
}

std::string BuildStateFile(std::int64_t now) {
    std::string out = IntToCStr(static_cast<int>(now)) + "\n";
    std::lock_guard lock(ValueLock);
    for (const auto& var : VarTable) {
        if (!var || Skipped(*var)) continue;
        const TRtValue text = ValueToText(*var, 0, true);
        // ApplyStateLine ignores "(null)", so a variable without text keeps its loaded value on
        // restore.
        std::string value = text.Text ? *text.Text : std::string("(null)");
        // This must come before the quote test: "on" plus a line break turns into "on" plus a
        // blank, which then needs quotes to survive trimming.
        for (char& c : value)
            if (c == '\r' || c == '\n') c = ' ';
        out += var->Name;
        out += '=';
        if (NeedsQuotes(value)) {
            out += '"';
            out += value;
            out += '"';
        } else {
            out += value;
        }
        out += '\n';
    }
    return out;
}

void SaveStateFile() {
    RewriteFile(StateFilePath(EngineFilePath), BuildStateFile(NowLocal()), 0600);
}

int RemoveStateFileLeftovers() {
    return RemoveRewriteLeftovers(StateFilePath(EngineFilePath));
}

int RestoreStateFile() {
    const std::string path = StateFilePath(EngineFilePath);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return kNotOpened;
    char* buffer = nullptr;
    std::size_t capacity = 0;
    std::int64_t written = 0;
    bool first = true;
    ssize_t n;
    while ((n = getline(&buffer, &capacity, file)) >= 0) {
        std::string_view line(buffer, static_cast<std::size_t>(n));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        if (first) {
            // An unreadable time counts as 0, which makes the age very large; the values below are
            // applied all the same.
            bool ok = false;
            written = CStrToIntOk(line, ok);
            if (!ok) written = 0;
            first = false;
            continue;
        }
        ApplyStateLine(line, ChangeSource::Silent, 99);
    }
    // getline returns -1 both at the end and on an error, so the stream is asked before it is
    // closed. Lines applied before a failure stay applied.
    const bool failed = std::ferror(file) != 0;
    std::free(buffer);
    std::fclose(file);
    if (failed) {
        WriteSysLog(9, LogMsg::ErrorReading, path, true);
        return kNotRead;
    }
    const std::int64_t age = NowLocal() - written;
    return age > 2147483647 ? 2147483647 : static_cast<int>(age);
}

int ApplyStateLine(std::string_view line, std::uint8_t source, std::uint8_t origin) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) return 0;
    std::string value(line.substr(eq + 1));
    if (value.empty() || value == "(null)") return 0;
    if (value.size() > 2) {
        if (value.front() == '"' || value.front() == '\'')
            value = value.substr(1, value.size() - 2);
        else
            CStrTrim(value);
    }
    std::string name(line.substr(0, eq));
    CStrUpper(name);
    CStrTrim(name);
    const std::size_t dot = name.find('.');
    TRtVariable* var = nullptr;
    // "LAMP.LEVEL" is looked up as a variable, "LAMP" as an object whose value variable is set.
    if (dot != std::string::npos && dot != 0) {
        var = VariableNamed(name);
    } else if (TRtObject* object = ObjectAt(FindObjectByName(name))) {
        var = object->ValueVar;
    }
    if (!var) return 1;
    // A value the setter refuses is logged and the line still counts as handled, so one bad line
    // does not stop the rest of the file.
    try {
        SetVarValue(var, TRtValue::MakeText(value), source, 0, origin);
    } catch (const std::exception&) {
        WriteSysLog(9, LogMsg::ErrorAssignLine, value, true);
    }
    return 1;
}

void WriteStateFile() {
    SaveStateFile();
}
