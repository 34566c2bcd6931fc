#include "engine/core/file/EngineFile.h"

#include <malloc.h>

#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <vector>

#include "engine/core/file/ConfigSection.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/file/EngineFileContext.h"
#include "engine/core/file/EngineFileLines.h"
#include "engine/core/file/EngineFileLink.h"
#include "engine/core/EngineFileReaders.h"
#include "engine/core/file/EngineFileSections.h"
#include "engine/core/ProjectStateHooks.h"
#include "engine/core/RecordArena.h"
#include "engine/core/logs/History.h"
#include "engine/core/logs/LogSwitches.h"
#include "common/NumberText.h"
#include "engine/core/file/ObjectSection.h"
#include "engine/core/schedule/SunTimes.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/logs/SysLogMessages.h"
#include "engine/core/Tables.h"

std::string VersionLine;
std::atomic<bool> AbsoluteJumpTargets{false};

namespace {

std::atomic<bool> lastFileComplete{true};

// Lines about the last file read that wait for the system log (at start it is
// opened only after the load, from the file's folders).
struct TLoadNote {
    std::string_view Message;
    std::string Detail;
};
std::mutex heldNotesMutex;
std::vector<TLoadNote> heldNotes;

// Reader states; each section line sets one until the next section line.
enum class Section {
    None,
    Init,
    Types,
    Views,
    Var,
    Object,
    Presence,
    MacroTimes,
    Sun,
    ValueKeys,
    Module,
    Config,
    MailAccounts,
};

// Allowance per entry of tables whose entries another module allocates.
constexpr std::size_t kForeignEntryBytes = 64;

void ResetBeforeRead() {
    ResetConfigBeforeRead();
    VersionLine.clear();
    AbsoluteJumpTargets = false;
    RunProjectResetHooks();
    EngineFileReaders().ResetAll();
}

void CallBegin(const TSectionReader& reader, int count) {
    if (reader.Begin) reader.Begin(count);
}

void CallLine(const TSectionReader& reader, std::string_view line) {
    if (reader.Line) reader.Line(line);
}

template <typename T> std::size_t RecordBytes(int count) {
    return static_cast<std::size_t>(count) * ((sizeof(T) + alignof(T) - 1) / alignof(T) * alignof(T));
}

// Room for the records the counts announce: every object slot is filled when
// the file is linked; devices up to DEVCNT=.
void OpenRecordArena() {
    recordarena::Open(RecordBytes<TRtObject>(ObjCount()) + RecordBytes<TRtVariable>(VarCount()) +
                      RecordBytes<TRtDevice>(DevCapacity));
}

class TSectionDispatcher {
public:
    explicit TSectionDispatcher(TEngineFileContext& ctx) : ctx_(ctx), readers_(EngineFileReaders()) {}

    void Line(std::string_view line) {
        if (line.front() == '@') {
            OpenSection(line);
            return;
        }
        const auto& readers = readers_;
        switch (state_) {
        case Section::None:
            break;
        case Section::Init:
            ReadInitSection(ctx_, line);
            break;
        case Section::Types:
            ReadTypeLine(ctx_, line);
            break;
        case Section::Views:
            CallLine(readers.Views, line);
            break;
        case Section::Var:
            if (ctx_.CurrentVar) ReadVarLine(*ctx_.CurrentVar, line);
            break;
        case Section::Object:
            ReadObjectSectionLine(ctx_, line);
            break;
        case Section::Presence:
            if (line.size() >= 4) {
                ++counts_.Presence;
                CallLine(readers.Presence, line);
            }
            break;
        case Section::MacroTimes:
            if (line.size() >= 4) {
                ++counts_.MacroTimes;
                CallLine(readers.MacroTimes, line);
            }
            break;
        case Section::Sun:
            if (line.starts_with("LE=")) counts_.SunLongitude = true;
            if (line.starts_with("WI=")) counts_.SunLatitude = true;
            if (line.size() >= 4) ReadSunLine(line);
            break;
        case Section::ValueKeys:
            if (line.size() >= 4) ReadValKeyLine(ctx_, line);
            break;
        case Section::Module:
            if (ctx_.CurrentModule) ReadModuleLine(ctx_, *ctx_.CurrentModule, line);
            break;
        case Section::Config:
            ReadConfigLine(ctx_, line);
            break;
        case Section::MailAccounts:
            // Shares the object block state: "&MD" opens the account lines, "&END" ends them.
            if (line == "&MD") {
                ctx_.Block = ObjectBlock::Keys;
                counts_.MailOpen = true;
            } else if (line == "&END") {
                ctx_.Block = ObjectBlock::None;
                counts_.MailOpen = false;
            }
            else if (ctx_.Block == ObjectBlock::Keys)
                CallLine(readers.MailAccounts, line);
            break;
        }
    }

private:
    void OpenSection(std::string_view line) {
        const auto eq = line.find('=');
        const auto name = eq == std::string_view::npos ? line : line.substr(0, eq);
        const auto value = eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
        const int number = StringToInt(value);
        const auto& readers = readers_;

        counts_.Close(state_, ctx_);
        if (name == "@CONFIG") {
            state_ = Section::Config;
        } else if (name == "@INIT") {
            state_ = Section::Init;
        } else if (name == "@TYPES") {
            state_ = Section::Types;
            TypeTable.clear();
            ctx_.TypeCapacity = number > 0 ? number : 0;
        } else if (name == "@VIEWS") {
            state_ = Section::Views;
            CallBegin(readers.Views, ctx_.Budget.Take(number, kForeignEntryBytes));
        } else if (name == "@VAR") {
            state_ = Section::Var;
            OpenRecordArenaOnce();
            ctx_.CurrentVar = nullptr;
            // An index beyond the table or used before is ignored with its lines.
            if (number >= 0 && number < VarCount() && !VarTable[number]) {
                VarTable[number] = std::make_unique<TRtVariable>();
                ctx_.CurrentVar = VarTable[number].get();
            }
        } else if (name == "@OBJECT") {
            state_ = Section::Object;
            OpenRecordArenaOnce();
            ctx_.CurrentObject = nullptr;
            ctx_.Block = ObjectBlock::Keys;
            if (number >= 0 && number < ObjCount() && !ObjTable[number]) {
                ObjTable[number] = std::make_unique<TRtObject>();
                ObjTable[number]->Index = number;
                ctx_.CurrentObject = ObjTable[number].get();
            }
        } else if (name == "@PS") {
            state_ = Section::Presence;
            counts_.Open(number);
            CallBegin(readers.Presence, ctx_.Budget.Take(number, kForeignEntryBytes));
        } else if (name == "@MAT") {
            state_ = Section::MacroTimes;
            counts_.Open(number);
            CallBegin(readers.MacroTimes, ctx_.Budget.Take(number, kForeignEntryBytes));
        } else if (name == "@SUN") {
            state_ = Section::Sun;
            counts_.SunOpen = true;
        } else if (name == "@VALKEYS") {
            state_ = Section::ValueKeys;
            ValueKeyTable.clear();
            ctx_.ValueKeyCapacity = number > 0 ? number : 0;
        } else if (name == "@MOD") {
            state_ = Section::Module;
            ctx_.CurrentModule = nullptr;
            if (ModCount() < ctx_.ModuleCapacity) {
                ModTable.push_back(std::make_unique<TModule>());
                ModTable.back()->Name.assign(value);
                ctx_.CurrentModule = ModTable.back().get();
            }
        } else if (name == "@CDATB") {
            state_ = Section::MailAccounts;
        } else {
            state_ = Section::None;
        }
        // The last section of a file that announces it (nothing follows it).
        counts_.EndSeen = name == "@END";
    }

    void OpenRecordArenaOnce() {
        if (arenaOpened_) return;
        arenaOpened_ = true;
        OpenRecordArena();
    }

public:
    // After the last line: whether the file held what its own counts announce.
    bool Complete() {
        counts_.Close(state_, ctx_);
        state_ = Section::None;
        return counts_.Complete && (!ctx_.EndAnnounced || counts_.EndSeen);
    }

private:
    // What the sections that carry a count, or a closing line, held.
    struct TSectionCounts {
        bool Complete = true;
        int Announced = 0;  // the open @PS or @MAT section's count
        int Presence = 0;   // its lines so far
        int MacroTimes = 0;
        bool SunOpen = false, SunLongitude = false, SunLatitude = false;
        bool MailOpen = false; // "&MD" without its "&END"
        bool EndSeen = false;  // the last section read is "@END"

        void Open(int announced) {
            Announced = announced > 0 ? announced : 0;
            Presence = MacroTimes = 0;
        }
        // The section ends (a new one begins, or the file ends).
        void Close(Section section, const TEngineFileContext& ctx) {
            switch (section) {
            case Section::Presence:
                Complete = Complete && Presence >= Announced;
                break;
            case Section::MacroTimes:
                Complete = Complete && MacroTimes >= Announced;
                break;
            case Section::Sun:
                Complete = Complete && SunLongitude && SunLatitude;
                break;
            case Section::Object:
                if (const TRtObject* obj = ctx.CurrentObject)
                    Complete = Complete && obj->ProgramCounter >= obj->CodeLength;
                break;
            case Section::MailAccounts:
                Complete = Complete && !MailOpen;
                break;
            default:
                break;
            }
        }
    };

    TEngineFileContext& ctx_;
    const TEngineFileReaders& readers_;
    Section state_ = Section::None;
    TSectionCounts counts_;
    bool arenaOpened_ = false;
};

// Every record the @INIT counts and the table headers announce was read.
// DEVCNT= is a capacity: fewer "&DEV" blocks load (DevCount is the number
// read); a cut is proved by the end marker of the files that announce it and
// by the counts of the other sections.
bool TablesComplete(const TEngineFileContext& ctx) {
    const auto filled = [](const auto& table) {
        int n = 0;
        for (const auto& entry : table)
            n += entry ? 1 : 0;
        return n;
    };
    return ctx.ObjectsAnnounced && filled(VarTable) == VarCount() && filled(ObjTable) == ObjCount() &&
           ModCount() >= ctx.ModuleCapacity && TypeCount() >= ctx.TypeCapacity &&
           ValueKeyCount() >= ctx.ValueKeyCapacity;
}

// What the log is told about DEVCNT= and the "&DEV" blocks read: blocks beyond
// it are not created (named by their objects); fewer blocks in a file without
// the end marker (where the count was the only sign of a cut before).
std::vector<TLoadNote> DeviceCountNotes(const TEngineFileContext& ctx) {
    const std::string counts =
        "DEVCNT=" + std::to_string(DevCapacity) + ", " + std::to_string(ctx.DeviceLines) + " read";
    if (!ctx.DevicesNotCreated.empty()) {
        std::string detail = counts + "; objects:";
        for (const int index : ctx.DevicesNotCreated) {
            detail += ' ';
            const TRtObject* obj = ObjectAt(index);
            detail += obj ? obj->Name : std::to_string(index);
            if (detail.size() > kSysLogLineLimit) break;
        }
        return {{LogMsg::DevicesNotCreated, std::move(detail)}};
    }
    if (ctx.DeviceLines < DevCapacity && !ctx.EndAnnounced) return {{LogMsg::FewerDevicesThanAnnounced, counts}};
    return {};
}

void WriteHeldNotes(std::vector<TLoadNote> notes) {
    for (const TLoadNote& note : notes)
        WriteSysLog(1, note.Message, note.Detail);
}

// Returns the objects that got a name, for the log.
std::vector<int> LinkTables(TEngineFileContext& ctx) {
    LinkVariableOwners(ctx);
    ActiveObjectCount = CountActiveObjects();
    std::vector<int> named = NameObjects();
    CompleteDevices();
    SetModuleIndices();
    EngineFileReaders().CompleteAll();
    MarkLogSwitchObjects();
    return named;
}

} // namespace

int ReadEngineFile(const std::string& path) {
    std::unique_lock lock(EngineLock);
    ResetBeforeRead();

    TEngineFileLines lines;
    if (!lines.Open(path)) return -3;
    ReleaseEngineTablesLocked();

    TEngineFileContext ctx(lines.FileSize());
    const recordarena::TScope arena;
    TSectionDispatcher dispatcher(ctx);
    std::string_view line;
    while (lines.Next(line)) {
        if (lines.IsVersionLine()) {
            VersionLine = line;
            AbsoluteJumpTargets = line.size() >= 5 && line[4] == '1';
        }
        dispatcher.Line(line);
    }
    // A file cut at a line end reads as a smaller project: the engine runs
    // it only when it holds all that its counts announce.
    const bool complete = dispatcher.Complete() && TablesComplete(ctx);
    lastFileComplete.store(complete);
    const std::vector<int> named = LinkTables(ctx);
    std::vector<TLoadNote> notes = DeviceCountNotes(ctx);
    RunProjectLoadedHooks();
    lock.unlock();
    LogNamedObjects(named);
    {
        std::lock_guard held(heldNotesMutex);
        heldNotes = std::move(notes);
    }
    return 1;
}

bool EngineFileHeldItsCounts() {
    return lastFileComplete.load();
}

void ForgetEngineFileCounts() {
    lastFileComplete.store(true);
}

void WriteEngineFileNotes() {
    std::vector<TLoadNote> notes;
    {
        std::lock_guard held(heldNotesMutex);
        notes.swap(heldNotes);
    }
    WriteHeldNotes(std::move(notes));
}

int LoadEngineFile(const std::string& path) {
    SpecialObjects.ClearProjectEntries();
    NoCentralRegistration = false;
    const int result = ReadEngineFile(path);
    if (result > 0) {
        {
            std::shared_lock lock(EngineLock);
            if (const TRtObject* obj = ObjectAt(SpecialObjects[SpecialObject::HistoryLevel]))
                ApplyLogSwitch(*obj);
        }
        // At a restart the log is open already; at start the caller writes them
        // once it is (a refused file leaves them unsaid).
        if (EngineFileHeldItsCounts() && !SysLogPath().empty()) WriteEngineFileNotes();
    }
    return result;
}

void ReturnFreedMemory() {
    ::malloc_trim(0);
}
