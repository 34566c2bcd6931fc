/*
 * Merges an add-on file into the loaded tables. LoadAddOnFile reads the text, then either merges
 * it on the calling thread or queues it for the execution thread and waits. TAddOnMerge walks the
 * lines as a state machine: variables are collected, an object section edits a private copy, its
 * link list puts the new variables into VarTable and patches their indices into the code, and the
 * end of the object swaps the copy into ObjTable. Replaced records stay alive until
 * ReleaseRetiredAddOnRecords, because snapshots may still point at them.
 */
#include "engine/core/file/AddOnFile.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <vector>

#include "common/NumberText.h"
#include "common/TextUtils.h"
#include "engine/core/ExecutionWake.h"
#include "engine/core/Tables.h"
#include "engine/core/devices/PeriodicDeviceJobs.h"
#include "engine/core/file/ConfigSection.h"
#include "engine/core/file/EngineFile.h"
#include "engine/core/file/EngineFileContext.h"
#include "engine/core/file/EngineFileLines.h"
#include "engine/core/file/EngineFileLink.h"
#include "engine/core/EngineFileReaders.h"
#include "engine/core/file/EngineFileSections.h"
#include "engine/core/file/ObjectSection.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/schedule/TimeTables.h"
#include "engine/core/values/ValueSetter.h"

namespace {

// The lines of an add-on file as read, framing removed and descrambled.
struct TAddOnText {
    std::vector<std::string> Lines;
    int VersionLine = -1; // index into Lines
    std::uintmax_t Bytes = 0;
};

bool ReadAddOnText(const std::string& path, TAddOnText& text) {
    TEngineFileLines lines;
    if (!lines.Open(path)) return false;
    text.Bytes = lines.FileSize();
    std::string line;
    while (lines.Next(line)) {
        // The index is taken before the push, so it names the line about to be added. Empty lines
        // are stored as well, which keeps this index and the one counted in Merge the same.
        if (lines.IsVersionLine()) text.VersionLine = static_cast<int>(text.Lines.size());
        text.Lines.push_back(StrTrim(line));
    }
    return true;
}

// Records that a merge replaced or read without installing; released with the tables.
std::mutex retiredLock;
std::vector<std::unique_ptr<TRtObject>> retiredObjects;

// Takes ownership instead of deleting, since a published table snapshot may still hold the raw
// pointer.
void Retire(std::unique_ptr<TRtObject> object) {
    std::lock_guard lock(retiredLock);
    retiredObjects.push_back(std::move(object));
}

bool IsConstantName(std::string_view name) {
    return !name.empty() && name.front() == '#';
}

// Equal constant values: list items, ints, times and dates by their integer,
// doubles by the double, texts exactly; bools and untyped values never.
bool EqualConstantValues(const TRtValue& a, const TRtValue& b) {
    if (a.Type != b.Type) return false;
    switch (a.Type) {
    case TRtValueType::rvListItem:
    case TRtValueType::rvInt:
    case TRtValueType::rvTime:
    case TRtValueType::rvDate:
    case TRtValueType::rvDateTime:
        return a.Int() == b.Int();
    case TRtValueType::rvDouble:
        return a.Double() == b.Double();
    case TRtValueType::rvText:
        // A missing text counts as an empty one, so the two compare equal.
        return a.Text.value_or(std::string()) == b.Text.value_or(std::string());
    default:
        return false;
    }
}

int FindVariableNamed(std::string_view name) {
    // Linear search for the exact name; with duplicates the lowest index wins.
    for (int i = 0; i < VarCount(); ++i)
        if (VarTable[i] && !VarTable[i]->Name.empty() && VarTable[i]->Name == name) return i;
    return -1;
}

// The constant's number after '#', when it parses completely.
std::optional<int> ConstantNumber(std::string_view name) {
    // "#12" gives 12; a lone "#" has no number and gives nothing.
    if (!IsConstantName(name) || name.size() < 2) return std::nullopt;
    bool ok = false;
    const int number = CStrToIntOk(name.substr(1), ok);
    if (!ok) return std::nullopt;
    return number;
}

// Every holder of a pointer to old that the engine knows now points at
// replacement. Runs with EngineLock exclusive and no program running.
void RepointObject(TRtObject* old, TRtObject* replacement) {
    for (const auto& device : DevTable)
        if (device && device->Owner == old) device->Owner = replacement;
    for (int i = 0; i <= PeriodicDeviceJobLast && i < PeriodicDeviceJobCapacity; ++i)
        if (PeriodicDeviceJobs[i].JobObject == old) PeriodicDeviceJobs[i].JobObject = replacement;
    for (TEventBits& entry : EventBitList)
        if (entry.Object == old) entry.Object = replacement;
    // Published tables get a re-pointed copy; a reader's snapshot keeps the
    // old record, which stays alive.
    if (auto presence = PresenceTable.Load()) {
        // The table is copied and published only when an entry really names the old record, so an
        // unrelated merge leaves the current snapshot in place.
        if (std::any_of(presence->Entries.begin(), presence->Entries.end(),
                        [old](const TPresenceEntry& e) { return e.Object == old; })) {
            auto copy = std::make_shared<TPresenceTable>(*presence);
            for (TPresenceEntry& e : copy->Entries)
                if (e.Object == old) e.Object = replacement;
            PresenceTable.Store(std::move(copy));
        }
    }
    if (auto times = MacroTimeTable.Load()) {
        if (std::any_of(times->Entries.begin(), times->Entries.end(),
                        [old](const TMacroTimeEntry& e) { return e.Object == old; })) {
            auto copy = std::make_shared<TMacroTimeTable>(*times);
            for (TMacroTimeEntry& e : copy->Entries)
                if (e.Object == old) e.Object = replacement;
            MacroTimeTable.Store(std::move(copy));
        }
    }
    // The exchange writes only if the current program is still the old record. It needs a local
    // variable because a failed exchange overwrites the expected value.
    TRtObject* expected = old;
    CurrentProgram.compare_exchange_strong(expected, replacement);
}

enum class Section { None, Ignored, Config, VarName, Var, ObjectName, Object, Sun, MailAccounts };

// One merge: the reader's state over the lines of one file.
class TAddOnMerge {
public:
    TAddOnMerge(int slot, std::uintmax_t bytes, std::vector<std::string>& log)
        : slot_(slot), ctx_(bytes), log_(log) {}

    // The line must not be empty, since its first character is read unchecked; Merge filters empty
    // lines out. A line starting with '@' changes the section in every state, even inside a link
    // list.
    void Line(const std::string& line) {
        if (line.front() == '@') {
            OpenSection(line);
            return;
        }
        switch (section_) {
        case Section::Config:
            ReadConfigLine(ctx_, line, ConfigSource::AddOnFile);
            break;
        case Section::VarName:
            // The first line after the section header is used as the name line whatever it holds;
            // the lines after it go to the variable reader.
            BeginVariable(StrKeyValue("NA=", line, ';'));
            section_ = Section::Var;
            break;
        case Section::Var:
            // CurrentVar is null when the budget refused the variable, and its lines are then
            // skipped.
            if (ctx_.CurrentVar) ReadVarLine(*ctx_.CurrentVar, line);
            break;
        case Section::ObjectName:
            BeginObject(StrKeyValue("NA=", line, ';'));
            section_ = Section::Object;
            break;
        case Section::Object:
            ObjectLine(line);
            break;
        case Section::Sun:
            if (line.size() >= 4) ReadSunLine(line);
            break;
        case Section::MailAccounts:
            // Account lines count only between the two markers, and only when a mail account
            // reader is registered.
            if (line == "&MD")
                mailLines_ = true;
            else if (line == "&END")
                mailLines_ = false;
            else if (mailLines_ && EngineFileReaders().MailAccounts.Line)
                EngineFileReaders().MailAccounts.Line(line);
            break;
        case Section::None:
        case Section::Ignored:
            break;
        }
    }

    // After the last line. Returns the objects that got a name.
    std::vector<int> Finish() {
        // A file that ends without "@ENDOBJ" leaves a half-read record, which must not reach
        // ObjTable.
        DropOpenObject();
        // Variables that no later link list merged are discarded here; only MergeAddOnVariables
        // moves them into VarTable.
        newVars_.clear();
        LinkVariableOwners(ctx_);
        ActiveObjectCount = CountActiveObjects();
        std::vector<int> named = NameObjects();
        SetModuleIndices();
        return named;
    }

private:
    void OpenSection(std::string_view line) {
        const auto eq = line.find('=');
        const auto name = eq == std::string_view::npos ? line : line.substr(0, eq);
        // Handled before DropOpenObject below, which would otherwise retire the finished object
        // instead of installing it.
        if (name == "@ENDOBJ") {
            EndObject();
            section_ = Section::None;
            return;
        }
        // A section that begins before "@ENDOBJ" drops the open object.
        DropOpenObject();
        // The pointer may refer to an entry of newVars_ that a later merge deletes as a duplicate,
        // so it must not outlive its section.
        ctx_.CurrentVar = nullptr;
        if (name == "@CONFIG")
            section_ = Section::Config;
        else if (name == "@VAR")
            section_ = Section::VarName;
        else if (name == "@OBJECT")
            section_ = Section::ObjectName;
        else if (name == "@SUN")
            section_ = Section::Sun;
        else if (name == "@CDATB")
            section_ = Section::MailAccounts;
        else
            section_ = Section::Ignored; // @INIT, @TYPES, @VIEWS, @PS, @MAT, @VALKEYS, @MOD, others
        mailLines_ = false;
    }

    void BeginVariable(const std::string& name) {
        ctx_.CurrentVar = nullptr;
        const int index = name.empty() ? -1 : FindVariableNamed(name);
        // The name is already loaded: the following lines change that variable in place and
        // nothing is added to newVars_.
        if (index >= 0) {
            ctx_.CurrentVar = VarTable[index].get();
            return;
        }
        if (ctx_.Budget.Take(1, sizeof(TRtVariable)) < 1) return;
        auto var = std::make_unique<TRtVariable>();
        if (!name.empty()) var->Name = name;
        // The raw pointer stays valid when the unique_ptr moves into the vector or the vector
        // grows, because the variable itself does not move.
        ctx_.CurrentVar = var.get();
        newVars_.push_back(std::move(var));
    }

    void BeginObject(const std::string& name) {
        ctx_.LinkCount = 0;
        ctx_.Block = ObjectBlock::Keys;
        replaced_ = name.empty() ? -1 : FindObjectByName(name);
        if (replaced_ >= 0) {
            // Works on a copy of the loaded object, so whatever the file leaves out keeps its
            // loaded state, and ObjTable is untouched until EndObject. An unknown name is still
            // read into a fresh record, which EndObject then logs and retires.
            object_ = std::make_unique<TRtObject>(*ObjTable[replaced_]);
        } else {
            object_ = std::make_unique<TRtObject>();
            object_->Name = name;
        }
        ctx_.CurrentObject = object_.get();
        codeBase_ = -1;
        linking_ = false;
        newTimeTable_ = false;
        linkTable_.clear();
    }

    void ObjectLine(std::string_view line) {
        if (!object_) return;
        // Tested before the '&' keywords: after "&LINKLIST" each line up to the next section
        // header is a link line.
        if (linking_) {
            ApplyLinkLine(line, codeBase_);
            return;
        }
        if (line.front() == '&') {
            const auto eq = line.find('=');
            const auto name = eq == std::string_view::npos ? line : line.substr(0, eq);
            if (name == "&CODE") {
                MergeCode(StringToInt(line.substr(eq + 1)));
                return;
            }
            if (name == "&LINKLIST") {
                // Must come before the first link line, since those lines need the final VarTable
                // indices of the new variables. Doing it here also means the constants' values
                // have been read and can be compared.
                if (!newVars_.empty()) MergeAddOnVariables();
                linking_ = true;
                return;
            }
            if (name == "&DEV") {
                // An add-on object keeps its device: the block and its lines are skipped.
                ctx_.Block = ObjectBlock::None;
                return;
            }
            // Only notes that the file brings its own time table, so EndObject does not put the
            // loaded one back; the line itself still goes to the section reader.
            if (name == "&TT") newTimeTable_ = true;
        }
        ReadObjectSectionLine(ctx_, line);
    }

    // Keeps the program up to the slot marker (or all but its last byte),
    // writes the marker and makes room for n bytes of new code after it.
    void MergeCode(int announced) {
        TRtObject& obj = *object_;
        const int n = ctx_.Budget.Take(announced, 1);
        // CodeLength may differ from the buffer's size; the smaller one keeps the copy below
        // inside the buffer.
        const int length = std::min(obj.CodeLength, static_cast<int>(obj.Code.size()));
        int kept = 0;
        // The marker position is that of the slot byte, five bytes after the kept part. If a first
        // merge kept 100 bytes, the slot byte is at 105, and merging the same slot again gives
        // kept = 100, so the earlier code is replaced rather than appended. Whatever followed the
        // marker is dropped with it.
        const int marker = FindCodeMarker(obj, static_cast<std::uint8_t>(slot_));
        if (marker >= 0)
            kept = marker - 5;
        else if (length > 0)
            kept = length - 1;
        // With kept = 100 and n = 50 the buffer has 157 bytes: 100 to 104 hold 254, 105 the slot,
        // 106 to 155 the new code, and the last is a spare zero outside CodeLength, which becomes
        // 156.
        std::vector<std::uint8_t> code(static_cast<size_t>(kept) + static_cast<size_t>(n) + 6 + 1, 0);
        std::copy_n(obj.Code.begin(), kept, code.begin());
        std::fill_n(code.begin() + kept, 5, std::uint8_t{254});
        code[static_cast<size_t>(kept) + 5] = static_cast<std::uint8_t>(slot_);
        obj.Code = std::move(code);
        obj.CodeLength = kept + n + 6;
        obj.ProgramCounter = kept + 6;
        // Link offsets count from here, the first byte after the marker. ProgramCounter gets the
        // same position for now; EndObject sets it back to 0.
        codeBase_ = kept + 6;
        codeReplaced_ = true;
        ctx_.Block = ObjectBlock::Code;
    }

    void MergeAddOnVariables() {
        const int entries = ctx_.Budget.Take(ctx_.LinkCount, sizeof(std::pair<int, int>));
        linkTable_.assign(static_cast<size_t>(entries), {-1, -1});
        size_t fill = 0;
        // Remembers which VarTable index a constant number of the file ended up at. Names without
        // a number and entries beyond the granted table size are dropped, and their link lines
        // then patch nothing.
        auto note = [&](const std::string& name, int index) {
            if (const auto number = ConstantNumber(name); number && fill < linkTable_.size())
                linkTable_[fill++] = {*number, index};
        };
        // Looks for variables that are already loaded, so they are reused instead of added twice.
        // Constants match by value and not by name, because their numbers are local to the file;
        // each loaded variable takes up at most one new one.
        for (int i = 0; i < VarCount() && !newVars_.empty(); ++i) {
            const TRtVariable* loaded = VarTable[i].get();
            if (!loaded) continue;
            const auto match = std::find_if(newVars_.begin(), newVars_.end(), [loaded](const auto& var) {
                if (IsConstantName(var->Name))
                    return IsConstantName(loaded->Name) && EqualConstantValues(var->Value, loaded->Value);
                return var->Name == loaded->Name;
            });
            if (match == newVars_.end()) continue;
            if (IsConstantName((*match)->Name)) note((*match)->Name, i);
            newVars_.erase(match);
        }
        // No thread reads VarTable while the merge runs (see AddOnFile.h), so
        // it grows in place.
        VarTable.reserve(VarTable.size() + newVars_.size());
        for (auto& var : newVars_) {
            const int index = VarCount();
            if (IsConstantName(var->Name)) {
                note(var->Name, index);
                // The file's own number could collide with a loaded constant, so the name is made
                // from the new index. A constant "#7" appended at index 340 becomes "#340", and
                // the link table holds {7, 340} for the link lines that still say 7.
                var->Name = "#" + std::to_string(index);
            }
            VarTable.push_back(std::move(var));
        }
        newVars_.clear();
    }

    // One link line: writes the index it names into the new code at base plus
    // its offset, when all four bytes lie inside the code.
    void ApplyLinkLine(std::string_view line, int base) {
        if (line.empty() || base < 0) return;
        int index = -1;
        int offset = -1;
        switch (line.front()) {
        case 'V': {
            const std::string owner = StrField(line, 2, ',');
            const std::string var = StrField(line, 3, ',');
            offset = CStrToInt(StrField(line, 4, ','));
            // Owner "Lamp" and variable "Level" look up "Lamp.Level", then "Level.Level"; a
            // variable part with a dot is first tried as the full name.
            index = FindVariableNamed(var.find('.') != std::string::npos ? var : owner + "." + var);
            if (index < 0) index = FindVariableNamed(var + "." + var);
            break;
        }
        case 'K': {
            bool ok = false;
            const int number = CStrToIntOk(StrField(line, 2, ','), ok);
            if (!ok) return;
            offset = CStrToInt(StrField(line, 3, ','));
            for (const auto& [constId, varIndex] : linkTable_)
                if (varIndex >= 0 && constId == number) {
                    index = varIndex;
                    break;
                }
            break;
        }
        case 'O':
            offset = CStrToInt(StrField(line, 4, ','));
            index = FindObjectByName(StrField(line, 3, ','));
            break;
        default:
            return;
        }
        if (index < 0 || offset < 0) return;
        TRtObject& obj = *object_;
        // Computed in 64 bits so that a large offset cannot overflow. With base 106 and CodeLength
        // 156, offset 46 writes bytes 152 to 155 and is the last that fits; 47 is ignored.
        const long long at = static_cast<long long>(base) + offset;
        const long long end = std::min<long long>(obj.CodeLength, static_cast<long long>(obj.Code.size()));
        if (at + 4 > end) return;
        // Lowest byte first: index 258 is written as 2, 1, 0, 0.
        for (int k = 0; k < 4; ++k)
            obj.Code[static_cast<size_t>(at + k)] = static_cast<std::uint8_t>((static_cast<std::uint32_t>(index) >> (8 * k)) & 0xFF);
    }

    void EndObject() {
        linkTable_.clear();
        linking_ = false;
        if (!object_) return;
        std::unique_ptr<TRtObject> record = std::move(object_);
        ctx_.CurrentObject = nullptr;
        // Only objects that are already loaded are replaced; an add-on never lengthens ObjTable.
        // The message waits in the log until the locks are released.
        if (replaced_ < 0 || replaced_ >= ObjCount() || !ObjTable[replaced_]) {
            log_.push_back("Add-on object not in the project: " + record->Name);
            Retire(std::move(record));
            return;
        }
        if (codeReplaced_) {
            // A run of the replaced program that waits or resumes cannot go on in new code.
            record->ProgramCounter = 0;
            record->Resume = false;
            std::atomic_ref<int>(record->WaitState).store(0);
            record->WakeUpTime = 0;
        } else {
            // The job thread ends a job's wait on the record it was given, the
            // old one: the new record must not wait for it.
            std::atomic_ref<int>(record->WaitState).fetch_and(~2);
        }
        // The record takes over the same table position, so indices stored elsewhere stay valid.
        record->Index = replaced_;
        std::unique_ptr<TRtObject>& slot = ObjTable[replaced_];
        if (!newTimeTable_) record->TimeTable.Store(slot->TimeTable.Load());
        {
            // The change state is written under ValueLock by the setters.
            std::lock_guard values(ValueLock);
            // The copy dates from the start of the object section, so the current change state is
            // read again from the record still installed.
            record->InList = slot->InList;
            record->OutputPending = slot->OutputPending;
            record->ValueChanged = slot->ValueChanged;
            record->ChangeFlags = slot->ChangeFlags;
            record->Queued = slot->Queued;
        }
        // Pointers are moved over while both records are alive; only then is the table entry
        // swapped and the old record retired.
        RepointObject(slot.get(), record.get());
        std::unique_ptr<TRtObject> old = std::move(slot);
        slot = std::move(record);
        Retire(std::move(old));
        codeReplaced_ = false;
    }

    void DropOpenObject() {
        if (!object_) return;
        ctx_.CurrentObject = nullptr;
        Retire(std::move(object_));
        linkTable_.clear();
        linking_ = false;
        codeReplaced_ = false;
    }

    int slot_;
    TEngineFileContext ctx_;
    std::vector<std::string>& log_;
    Section section_ = Section::None;
    bool mailLines_ = false;

    std::vector<std::unique_ptr<TRtVariable>> newVars_; // AddOnNewVars
    std::vector<std::pair<int, int>> linkTable_;        // AddOnLinkTable: {ConstId, VarIndex}
    std::unique_ptr<TRtObject> object_;                 // the open add-on object
    int replaced_ = -1;                                 // index of the object it replaces
    int codeBase_ = -1;                                 // where the new code begins
    bool linking_ = false;
    bool codeReplaced_ = false;
    bool newTimeTable_ = false;
};

// Lives on the stack of LoadAddOnFile, which does not return before the merge is finished. Done is
// written and read under mergeLock; Log and Named are read only afterwards.
struct TPendingMerge {
    const TAddOnText* Text = nullptr;
    int Slot = 0;
    std::vector<std::string> Log;
    std::vector<int> Named;
    bool Done = false;
};

// Guards executionTakesMerges, pendingMerges and the Done marks. The atomic flag repeats "queue
// not empty" so that the execution thread can check for work without locking.
std::mutex mergeLock;
std::condition_variable mergeDone;
bool executionTakesMerges = false;
std::vector<TPendingMerge*> pendingMerges;
std::atomic<bool> anyPendingMerge{false};

void Merge(TPendingMerge& job) {
    // Held exclusively for the whole file, so holders of EngineLock see the tables before or after
    // a merge and not in between.
    std::unique_lock tables(EngineLock);
    TAddOnMerge merge(job.Slot, job.Text->Bytes, job.Log);
    for (size_t i = 0; i < job.Text->Lines.size(); ++i) {
        const std::string& line = job.Text->Lines[i];
        if (static_cast<int>(i) == job.Text->VersionLine) VersionLine = line;
        if (!line.empty()) merge.Line(line);
    }
    job.Named = merge.Finish();
}

} // namespace

int LoadAddOnFile(const std::string& path, int slot) {
    // The slot is stored as a single byte in the code marker, hence the limit of 255.
    if (slot < 1 || slot > 255) return -1;
    TAddOnText text;
    if (!ReadAddOnText(path, text)) return -3;
    TPendingMerge job;
    job.Text = &text;
    job.Slot = slot;
    {
        std::unique_lock lock(mergeLock);
        if (executionTakesMerges) {
            pendingMerges.push_back(&job);
            anyPendingMerge.store(true);
            // Wakes the execution thread so a queued merge need not wait for its next regular
            // cycle; the wait below releases mergeLock, which that thread needs to fetch the job.
            WakeExecutionThread();
            mergeDone.wait(lock, [&job] { return job.Done; });
        } else {
            // Held while merging so the execution thread cannot start meanwhile.
            Merge(job);
        }
    }
    // Written only now, when neither mergeLock nor EngineLock is held by this call.
    for (const std::string& line : job.Log)
        WriteSysLog(1, line);
    LogNamedObjects(job.Named);
    return 1;
}

void ApplyPendingAddOnMerges() {
    if (!anyPendingMerge.load()) return;
    std::vector<TPendingMerge*> jobs;
    {
        std::lock_guard lock(mergeLock);
        // The queue is emptied under the lock but merged outside it, so other callers can queue
        // files meanwhile.
        jobs.swap(pendingMerges);
        anyPendingMerge.store(false);
    }
    for (TPendingMerge* job : jobs)
        Merge(*job);
    {
        std::lock_guard lock(mergeLock);
        // Once Done is set and the lock released, the waiting caller may return and its job
        // disappear, so the pointers must not be used after this block.
        for (TPendingMerge* job : jobs)
            job->Done = true;
    }
    mergeDone.notify_all();
}

void TakeAddOnMergesOnExecutionThread(bool take) {
    {
        std::lock_guard lock(mergeLock);
        executionTakesMerges = take;
    }
    // Jobs queued before the switch would otherwise wait forever. The call stands outside the
    // block above because it takes the same non-recursive mutex.
    if (!take) ApplyPendingAddOnMerges();
}

void ReleaseRetiredAddOnRecords() {
    std::vector<std::unique_ptr<TRtObject>> released;
    {
        std::lock_guard lock(retiredLock);
        // Swapped out so the records are destroyed after retiredLock is released. Call this only
        // when no snapshot or pointer to a replaced record is still in use.
        released.swap(retiredObjects);
    }
}
