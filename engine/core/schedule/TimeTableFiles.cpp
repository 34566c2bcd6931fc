/*
 * Moves switching times between the text files in DataFolder and the tables the engine works with.
 * A load reads a whole file, turns object names into indexes, builds new tables and only then
 * publishes them, so a file that does not open changes nothing. Saving goes the other way and
 * covers only the object tables. During engine start the text to save can be parked in memory:
 * HoldTimeTableFileBack must come before the load and WriteHeldTimeTableFile after it.
 */
#include "engine/core/schedule/TimeTableFiles.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/core/EngineArgs.h"
#include "common/FileRewrite.h"
#include "common/NumberText.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/logs/SysLogMessages.h"
#include "engine/core/Tables.h"
#include "common/TextUtils.h"
#include "engine/core/schedule/ObjectNameIndex.h"
#include "engine/core/schedule/TimeTables.h"

std::atomic<std::uint8_t> TimeTableFilesChanged{0};
std::mutex ObjTimeTablesMutex;

namespace {

// The file's text; nothing when it does not open.
std::optional<std::string> ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return std::nullopt;
    std::string text;
    char chunk[16 * 1024];
    // The last, short read sets the stream to failed but still delivers bytes, hence the gcount
    // test: 20000 bytes arrive as 16384 and then 3616.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
    return text;
}

// The lines of text without their "\n" or "\r\n", as views into it: the text
// must stay where it is while they are used.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto feed = text.find('\n');
        std::string_view line = text.substr(0, feed);
        // The line feed goes with its line, so a final "\n" adds no empty line: "a\r\nb\n" gives
        // "a" and "b".
        text.remove_prefix(feed == std::string_view::npos ? text.size() : feed + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
    }
    return lines;
}

// The line with '&' read as ';' and the object name of field nameField put
// back as "#<index>", each field followed by ';'; nothing when no object has
// that name.
std::optional<std::string> WithObjectIndex(std::string line, int fieldCount, int nameField, TObjectNameIndex& names) {
    StrReplaceCharInPlace(line, '&', ';');
    const int index = names.Find(StrField(line, nameField, ';'));
    if (index < 0) return std::nullopt;
    std::string rebuilt;
    // With three fields, the name in the third and index 12, "31&25200&Lamp" becomes
    // "31;25200;#12;". Fields past fieldCount are dropped.
    for (int k = 1; k <= fieldCount; ++k) {
        rebuilt += k == nameField ? "#" + IntToCStr(index) : StrField(line, k, ';');
        rebuilt += ';';
    }
    return rebuilt;
}

// value in decimal, as IntToCStr writes it.
void AppendInt(std::string& text, int value) {
    // The longest int, -2147483648, takes 11 characters, so to_chars cannot run out of room.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
}

// The first line as the count of entries; 0 when it is no number.
int CountLine(const std::vector<std::string_view>& lines) {
    // The result becomes the table's room, so with 0 the line readers accept no entry and the
    // table stays empty.
    if (lines.empty()) return 0;
    bool ok = false;
    return CStrToIntOk(lines.front(), ok);
}

} // namespace

std::string TimeTableFilePath(std::string_view fileName) {
    std::string path = DataFolder.value_or(std::string());
    path.append(fileName);
    return path;
}

// "O&Lamp&3" passes. The search for the second '&' starts at position 2, behind the one that
// belongs to "O&".
bool IsObjectLine(std::string_view line) {
    return line.starts_with("O&") && line.find(';') == std::string_view::npos &&
           line.find('&', 2) != std::string_view::npos;
}

std::optional<std::vector<std::shared_ptr<TObjTimeTable>>> ReadObjTimeTablesFile() {
    const auto text = ReadText(TimeTableFilePath(ObjTimeTableFileName));
    if (!text) return std::nullopt;
    const std::vector<std::string_view> lines = SplitLines(*text);
    // Every object starts without entries; the file's blocks give them theirs.
    std::vector<std::shared_ptr<TObjTimeTable>> tables(ObjTable.size());
    // Object and table that the entry lines belong to; current and table are set together, so a
    // non-null current means table can be dereferenced.
    TRtObject* current = nullptr;
    std::shared_ptr<TObjTimeTable> table;
    TObjectNameIndex names;
    for (const std::string_view line : lines) {
        if (IsObjectLine(line)) {
            // The name runs from "O&" to the last '&', which the count follows.
            const size_t last = line.rfind('&');
            // Taking the last '&' lets a name contain one: "O&A&B&2" names "A&B". With an unknown
            // name current becomes null, and the entry lines are skipped up to the next object
            // line.
            current = ObjectAt(names.Find(line.substr(2, last - 2)));
            table = current ? NewObjTimeTable(StringToInt(line.substr(last + 1))) : nullptr;
            // When a name occurs twice, the later block replaces the earlier one.
            if (current) tables[current->Index] = table;
        } else if (current && !line.empty()) {
            ReadTimeTableEntry(line, *current, *table);
        }
    }
    return tables;
}

void LoadObjTimeTables() {
    const auto tables = ReadObjTimeTablesFile();
    if (!tables) return;
    // The vector was sized from ObjTable while reading, so ObjTable must not grow before this loop
    // ends. A null element takes the object's table away.
    for (size_t i = 0; i < ObjTable.size(); ++i)
        if (ObjTable[i]) ObjTable[i]->TimeTable.Store((*tables)[i]);
}

std::shared_ptr<TPresenceTable> ReadPresenceFile() {
    const auto text = ReadText(TimeTableFilePath(PresenceFileName));
    if (!text) return nullptr;
    const std::vector<std::string_view> lines = SplitLines(*text);
    auto table = NewPresenceTable(CountLine(lines));
    TObjectNameIndex names;
    for (size_t i = 1; i < lines.size(); ++i)
        if (auto line = WithObjectIndex(std::string(lines[i]), 7, 4, names)) ReadPresenceLine(*line, *table);
    return table;
}

std::shared_ptr<TMacroTimeTable> ReadMacroTimeFile() {
    const auto text = ReadText(TimeTableFilePath(MacroTimeFileName));
    if (!text) return nullptr;
    const std::vector<std::string_view> lines = SplitLines(*text);
    auto table = NewMacroTimeTable(CountLine(lines));
    TObjectNameIndex names;
    // Here the name is the third and last field; otherwise this works as for the presence file.
    for (size_t i = 1; i < lines.size(); ++i)
        if (auto line = WithObjectIndex(std::string(lines[i]), 3, 3, names)) ReadMacroTimeLine(*line, *table);
    return table;
}

void LoadPresenceTimeTable() {
    if (auto table = ReadPresenceFile()) PresenceTable.Store(std::move(table));
}

void LoadMacroTimeTable() {
    if (auto table = ReadMacroTimeFile()) MacroTimeTable.Store(std::move(table));
}

std::string ObjTimeTablesText(const std::vector<std::shared_ptr<TObjTimeTable>>& tables) {
    std::string text;
    for (size_t i = 0; i < ObjTable.size() && i < tables.size(); ++i) {
        const auto& object = ObjTable[i];
        const auto& table = tables[i];
        if (!object || object->Kind == 'M' || !table || table->Entries.empty()) continue;
        text += "O&";
        text += object->Name;
        text += '&';
        // Counts disabled entries too, although they get no line below. The reader takes the
        // number as room, not as an exact count: 5 entries with 2 disabled give "&5" and three
        // lines.
        AppendInt(text, static_cast<int>(table->Entries.size()));
        text += '\n';
        for (const TTimeTableEntry& e : table->Entries) {
            if (e.WeekdayBits == 0) continue;
            text += EntryValueText(e.Value);
            // The braces widen the 8-bit weekday bits to int, as the list needs a single element
            // type, and AppendInt then writes them as a number.
            for (const int field : {int{e.WeekdayBits}, e.Time, e.Duration}) {
                text += ';';
                AppendInt(text, field);
            }
            text += '\n';
        }
    }
    return text;
}

std::vector<std::shared_ptr<TObjTimeTable>> CurrentObjTimeTables() {
    std::vector<std::shared_ptr<TObjTimeTable>> tables(ObjTable.size());
    // The vector keeps ObjTable's indexes, with null for empty slots and for objects without a
    // table.
    for (size_t i = 0; i < ObjTable.size(); ++i)
        if (ObjTable[i]) tables[i] = ObjTable[i]->TimeTable.Load();
    return tables;
}

std::string ObjTimeTablesText() {
    return ObjTimeTablesText(CurrentObjTimeTables());
}

namespace {

bool WriteObjTimeTablesFile(const std::string& path, const std::string& text) {
    if (RewriteFile(path, text)) return true;
    WriteSysLog(1, LogMsg::ErrorWritingFile, path);
    return false;
}

// ObjTT.TCF as a load made it, while the engine's start holds its write back.
std::mutex pendingFileMutex; // leaf: guards the three below
bool holdFileBack = false;
std::string pendingPath;
std::string pendingText;

} // namespace

bool SaveObjTimeTables(char mode) {
    // A file that stays is not worth its text.
    const std::string path = TimeTableFilePath(ObjTimeTableFileName);
    // Checked before the text is built, which spares the work on each load that finds its file
    // present.
    if (mode != 'O' && PathExists(path)) return false;
    std::string text = ObjTimeTablesText();
    if (text.empty()) return false;
    if (mode != 'O') {
        std::lock_guard lock(pendingFileMutex);
        // Only a save that is not forced can be held. The text is taken now, so later edits do not
        // reach it, and the held save already reports true.
        if (holdFileBack) {
            pendingPath = path;
            pendingText = std::move(text);
            return true;
        }
    }
    return WriteObjTimeTablesFile(path, text);
}

// The order matters: with a file present the tables come from it and the save does nothing;
// without one, the tables that were there before are written out.
void LoadTimeTableFiles() {
    LoadObjTimeTables();
    LoadPresenceTimeTable();
    LoadMacroTimeTable();
    SaveObjTimeTables(' ');
}

void HoldTimeTableFileBack() {
    std::lock_guard lock(pendingFileMutex);
    holdFileBack = true;
}

void WriteHeldTimeTableFile() {
    std::string path, text;
    {
        // The lock covers only the swap, so the disk write does not block others. The swap also
        // empties the held text, so a second call writes nothing.
        std::lock_guard lock(pendingFileMutex);
        holdFileBack = false;
        path.swap(pendingPath);
        text.swap(pendingText);
    }
    // The file is looked for again, since a forced save may have created it in the meantime and
    // must not be overwritten by the older text.
    if (!path.empty() && !PathExists(path)) WriteObjTimeTablesFile(path, text);
}

void ReloadChangedTimeTableFiles() {
    const std::uint8_t bits = TimeTableFilesChanged.exchange(0);
    if (bits & TimeTableFileBit::Objects) {
        // Held across both reading and publishing, so an edit that takes the same mutex cannot
        // slip in between and get lost.
        std::lock_guard edits(ObjTimeTablesMutex);
        LoadObjTimeTables();
    }
    if (bits & TimeTableFileBit::Presence) LoadPresenceTimeTable();
    if (bits & TimeTableFileBit::MacroTimes) LoadMacroTimeTable();
}
