// THistStore: the copies and rows kept beside a database while its journal
// cannot be trusted, and the whole check after a repair.

#include "engine/hist/HistKept.h"
#include "engine/hist/HistStore.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

// Keeps rows reachable while a database's journal is under repair, by setting a copy of the main
// file aside first and later either deleting it or reading its rows back. kept_ names the copies
// per resolved path, and spent_ names files already read back but not yet deletable. KeepCopy has
// to run before the repair changes anything. CheckAfterRepair then drops the copies if the
// integrity check passes, or has the file replaced and inserts the held rows again. A failed copy
// is only reported and leaves the list empty, so the next call tries again.
void THistStore::KeepCopy(const std::string& resolved, THistDatabase& db) {
    std::vector<std::string>& kept = kept_[resolved];
    if (!kept.empty()) return; // one copy per repair: taken before the first look found it
    const std::string copy = HistAsidePath(HistFolderPrefix(resolved) + HistDatabaseName, HistKeptWhy);
    std::string error;
    if (db.KeepMainCopy(copy, error)) {
        kept.push_back(copy);
        notice_(db.Path() + " is kept as " + copy + " until the repair of its journal is done");
    } else {
        notice_(db.Path() + ": no copy of it can be kept before the repair of its journal (" + error + ")");
    }
}

// Erasing the entry matters as much as deleting the files: KeepCopy returns early while the list
// is non-empty, so a later repair would otherwise get no copy of its own.
void THistStore::DropKept(const std::string& resolved) {
    const auto found = kept_.find(resolved);
    if (found == kept_.end()) return;
    for (const std::string& copy : found->second)
        ::unlink(copy.c_str());
    kept_.erase(found);
}

// Reads the set-aside files back into the open database: the held file whenever it exists, the
// kept copies only if withKept is set. With withKept the kept_ entry goes even if a file could not
// be taken, so a later DropKept cannot delete that file.
void THistStore::TakeKept(const std::string& resolved, bool withKept) {
    const auto found = databases_.find(resolved);
    if (found == databases_.end()) return;
    THistDatabase& db = *found->second.Db;
    const std::string held = HistFolderPrefix(resolved) + HistHeldName;
    std::vector<std::string> files;
    if (withKept) files = KeptCopiesIn(resolved);
    struct stat st {};
    if (::stat(held.c_str(), &st) == 0) files.push_back(held);
    if (files.empty()) return;
    std::string line = db.Path() + ":";
    bool allIn = true;
    for (const std::string& file : files) {
        long long added = 0, dropped = 0;
        std::string error;
        const THistWalk walk = ReadRowsOfFile(
            file,
            [&](std::vector<THistRow>& rows) {
                int stored = 0;
                // Returning false reports the failed insert to the walk; error then marks this
                // file as not fully taken. stored counts only the rows newly added, so a file of
                // 500 rows of which 480 were present reads "500 rows ... (20 it lacked)".
                if (!db.Insert(rows, error, &stored, true)) return false;
                added += stored;
                return true;
            },
            &dropped);
        const bool isHeld = file == held;
        line += std::string(line.back() == ':' ? " " : "; ") + "the " + std::to_string(walk.Read) +
                (isHeld ? " rows an end before kept in " : " rows of the copy kept as ") + file + " (" +
                std::to_string(added) + " it lacked) are written into it";
        if (dropped > 0)
            line += "; " + std::to_string(dropped) + " rows answered before those were not held and are lost";
        if (!walk.Skipped.empty()) line += "; not readable there: " + walk.Skipped;
        if (!walk.Error.empty() || !error.empty()) {
            allIn = false;
            line += "; not all could be written (" + (error.empty() ? walk.Error : error) + "), so " + file +
                    " stays";
            continue;
        }
        // Removed once its rows are in the main file: until then a -wal
        // emptied again would lose them.
        spent_[resolved].push_back(file);
    }
    std::vector<std::string>& spent = spent_[resolved];
    // One file that failed skips the checkpoint and keeps them all. The list is a member, so files
    // left here are deleted by a later call that gets this far.
    if (allIn && db.Checkpoint(false)) {
        for (const std::string& file : spent)
            ::unlink(file.c_str());
        spent.clear();
    } else if (!spent.empty()) {
        line += "; kept until those rows are in its main file";
    }
    // The copies named by this run's repair are taken with the rest.
    if (withKept) kept_.erase(resolved);
    Tell(resolved, line);
}

// True means the held rows are in the database, either because the check passed or because they
// went into the replacement file.
bool THistStore::CheckAfterRepair(const std::string& resolved, const std::string& why,
                                  const std::vector<THistRow>& held, std::string& error) {
    const auto found = databases_.find(resolved);
    if (found == databases_.end()) return false;
    std::string problem;
    if (HistCheck(found->second.Db->Handle(), "PRAGMA integrity_check(1)", problem) == SQLITE_OK) {
        DropKept(resolved);
        return true;
    }
    // Every row that can be read once (the new file's unique index keeps a
    // row stored twice out), the kept copies' rows, then the rows held.
    Replace(resolved, HistFolderPrefix(resolved) + HistDatabaseName + " fails SQLite's integrity check " +
                          why + " (" + problem + ")");
    // Looked up again because Replace may have changed the entry, which would leave the earlier
    // iterator stale.
    const auto fresh = databases_.find(resolved);
    int again = 0;
    if (fresh == databases_.end() || !fresh->second.Db->Insert(held, error, &again, true)) {
        lost_ += static_cast<long long>(held.size());
        Tell(resolved, "the " + std::to_string(held.size()) +
                           " rows answered since its last checkpoint cannot be written into the new file (" +
                           error + ")");
        return false;
    }
    fresh->second.Db->Checkpoint(false);
    Tell(resolved, "the " + std::to_string(held.size()) +
                       " rows answered since its last checkpoint are written into the new file again (" +
                       std::to_string(again) + " were missing)");
    return true;
}
