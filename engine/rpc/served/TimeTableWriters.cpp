/*
 * Cuts a client's text at ';' into a head with the count (field 1) and items (from field 2), and
 * turns the items into lines of a time-table file. The object file is merged: its old text, or the
 * tables in memory when there is no file, is filtered line by line and the new block goes at the
 * end. The other two files are written from the request alone or deleted. Every write goes through
 * Rewrite, which logs a failure.
 */
#include "engine/rpc/served/TimeTableWriters.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>

#include "common/FileRewrite.h"
#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/logs/SysLogMessages.h"
#include "engine/core/schedule/TimeTableFiles.h"
#include "engine/rpc/served/EngineReadGuard.h"

namespace {

// Items are the ';'-fields 2 up to the first empty one, at most up to field 999.
constexpr int kLastItemField = 999;

// A file that cannot be opened gives nullopt, an empty one an empty string; the caller treats the
// two differently. Binary mode keeps carriage returns, so copied lines stay byte for byte.
std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The item lines of a client text: each item with '&' read as ';'.
std::string ItemLines(const std::string& text) {
    std::string lines;
    for (int k = 2; k <= kLastItemField; ++k) {
        std::string item = WithoutLineBreaks(StrField(text, k, ';'));
        // Line breaks are already gone here, so an item made only of them also ends the list.
        if (item.empty()) break;
        StrReplaceCharInPlace(item, '&', ';');
        lines += item + "\n";
    }
    return lines;
}

bool Rewrite(const std::string& path, const std::string& content) {
    if (RewriteFile(path, content)) return true;
    WriteSysLog(1, LogMsg::ErrorWritingFile, path);
    return false;
}

// An ObjTT.TCF text without the block of the named object; every other line
// stays as it was.
std::string WithoutBlock(const std::string& text, const std::string& name) {
    // The copying state changes only at object lines: item lines share the fate of the header
    // above them, and lines before the first header are kept.
    std::string kept;
    bool copying = true;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view raw(text.data() + start, end - start);
        std::string_view line = raw;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        // The name lies between "O&" and the last '&': in "O&Lamp&3" rfind gives 6, so 4
        // characters from position 2 are "Lamp". A name holding '&' itself is still compared
        // whole.
        if (IsObjectLine(line)) copying = line.substr(2, line.rfind('&') - 2) != name;
        if (copying) kept.append(raw);
        start = end;
    }
    // The caller appends its block directly, so the kept text has to end with a line break or the
    // new header would join the last line.
    if (!kept.empty() && kept.back() != '\n') kept += '\n';
    return kept;
}

bool WriteCountedFile(const char* fileName, const std::string& text) {
    const std::string path = TimeTableFilePath(fileName);
    const int n = text.size() >= 2 ? StringToInt(StrField(text, 1, ';')) : 0;
    if (n < 1) {
        // With nothing to delete the answer is still true.
        std::remove(path.c_str());
        return true;
    }
    return Rewrite(path, IntToCStr(n) + "\n" + ItemLines(text));
}

} // namespace

std::string WithoutLineBreaks(std::string text) {
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

bool writeObjectTimeTableFile(const std::string& text) {
    std::string name;
    int n = 0;
    if (text.size() > 1) {
        const std::string head = StrField(text, 1, ';');
        name = WithoutLineBreaks(StrField(head, 2, '&'));
        n = StringToInt(StrField(head, 3, '&'));
    }
    const std::string path = TimeTableFilePath(ObjTimeTableFileName);
    std::optional<std::string> old = ReadWholeFile(path);
    const bool existed = old.has_value();
    // The guard covers only the copying of the tables, not the disk write below.
    if (!old) {
        // Without a file the tables in memory are what the other objects keep.
        TTableReadGuard guard(EngineLock);
        old = ObjTimeTablesText();
    }
    std::string content = WithoutBlock(*old, name);
    if (n > 0) content += "O&" + name + "&" + IntToCStr(n) + "\n" + ItemLines(text);
    if (!existed && content == *old) return false; // nothing to change, no file to create
    return Rewrite(path, content);
}

bool writePresenceTableFile(const std::string& text) {
    return WriteCountedFile(PresenceFileName, text);
}

bool writeMacroTimesFile(const std::string& text) {
    return WriteCountedFile(MacroTimeFileName, text);
}
