// The user's versions of the switching times, kept in DataFolder so that
// they survive a restart: ObjTT.TCF (object time tables), PSiTT.TCF (presence
// simulation) and MacTT.TCF (macro execution times).
//
// ObjTT.TCF: per object an object line "O&<name>&<entry count>", then one
// line "value;weekday bits;time;duration" per enabled entry.
// PSiTT.TCF: a count line, then "weekday bits;time from;time to;<object
// name>;value;duration from;duration to" per entry.
// MacTT.TCF: a count line, then "weekday bits;time;<object name>" per entry.
// Readers accept '&' as field separator in the last two and lines ending in
// "\r\n"; the engine writes "\n".
//
// A missing file is never read as empty: the tables then keep what they have.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TObjTimeTable;
struct TPresenceTable;
struct TMacroTimeTable;

inline constexpr const char* ObjTimeTableFileName = "ObjTT.TCF";
inline constexpr const char* PresenceFileName = "PSiTT.TCF";
inline constexpr const char* MacroTimeFileName = "MacTT.TCF";

// Which files a client command rewrote; the scheduler reloads them.
namespace TimeTableFileBit {
inline constexpr std::uint8_t Objects = 1;
inline constexpr std::uint8_t Presence = 2;
inline constexpr std::uint8_t MacroTimes = 4;
} // namespace TimeTableFileBit
extern std::atomic<std::uint8_t> TimeTableFilesChanged;

// Serialises the writers of the objects' tables that go through ObjTT.TCF:
// the scheduler's reload of the file and "settimetable" (edit, publish, write),
// so a reload never replaces a newer edit with an older file. Its place in
// the lock order: engine/core/Tables.h.
extern std::mutex ObjTimeTablesMutex;

// DataFolder (the working folder when there is none) joined with the name.
std::string TimeTableFilePath(std::string_view fileName);

// True for an object line of ObjTT.TCF: "O&", a name and "&" with the count,
// and no ';' (which every entry line has, whatever its value text).
bool IsObjectLine(std::string_view line);

// Each reads its file when it opens and replaces the table(s) whole.
// LoadObjTimeTables takes every object's entries away first, so objects the
// file does not name end up with none.
void LoadObjTimeTables();
void LoadPresenceTimeTable();
void LoadMacroTimeTable();
// The table the file gives, without publishing it; null when it does not open.
std::shared_ptr<TPresenceTable> ReadPresenceFile();
std::shared_ptr<TMacroTimeTable> ReadMacroTimeFile();

// The tables ObjTT.TCF gives the objects, by object index (null: none),
// without publishing them; nothing when the file does not open.
std::optional<std::vector<std::shared_ptr<TObjTimeTable>>> ReadObjTimeTablesFile();
// Snapshots of the objects' published tables, by object index.
std::vector<std::shared_ptr<TObjTimeTable>> CurrentObjTimeTables();

// The text of ObjTT.TCF for the objects' present entries (macro objects and
// objects without entries have no block).
std::string ObjTimeTablesText();
// The same for the tables given by object index.
std::string ObjTimeTablesText(const std::vector<std::shared_ptr<TObjTimeTable>>& tables);
// Writes ObjTT.TCF: mode 'O' always, any other mode only when the file is
// missing. Nothing when no object but a macro has entries. The file is
// replaced through a temporary file in the same folder; a failed write keeps
// the old file and is logged. True when the file was written.
bool SaveObjTimeTables(char mode);

// After an engine or add-on file is read: the three files replace the
// tables, then ObjTT.TCF is created from the tables when it is missing.
void LoadTimeTableFiles();
// From here to WriteHeldTimeTableFile, ObjTT.TCF made by a load is kept in
// memory: the engine's start writes it (a write flushed to disk) while its
// server binds the port, not before.
void HoldTimeTableFileBack();
void WriteHeldTimeTableFile();

// The scheduler's reload: takes the bits of TimeTableFilesChanged (clearing
// them at once, so a rewrite during the reload is not lost) and reloads those
// files in the order objects, presence, macro times.
void ReloadChangedTimeTableFiles();
