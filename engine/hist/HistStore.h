#pragma once
// The databases of the service, one per folder a caller names: a batch goes
// into its folder's history.sqlite in one transaction, and is answered only
// once that committed (nothing waits in memory). Folders lie under one root;
// the folder "opendb" named last takes the rows of callers that name none.
// Before each batch, and once a turn between them, every file of the
// database is looked at (THistDatabase::LookAtFiles): a main file renamed
// away is followed where it went (its journal written into it after each
// batch and at every end); one deleted is followed by a new one (its count
// of rows told); another file put at the path is given the rows the open one
// holds and it lacks (by their run and seq); a main file written over in
// place gets the rows stored last again, and those it cannot get are
// counted; a deleted or replaced -wal or -shm has its
// rows written from the open handle into the main file before the file is
// opened anew; a -wal shortened or written over in place has the rows
// answered since the last checkpoint written again from memory; an
// overwritten header is written back; a damaged file (a page a write, the
// upkeep, the day's check or the export could not read) is kept aside and a
// new one started with every row that can still be read, and the next batch
// into it is stored there. What was done goes to the service's output and to
// the engine whose folder it is (the answer of its next batch, until one
// reaches a caller still there). Whether a file was written over is decided
// by its rows (the service's last ones), and a commit of another connection
// that took them has them written again; the -wal and -shm are touched only
// while no other process holds the database, a repair that needs that waits
// (its batches refused, so the engine keeps them). A -wal found emptied or
// shortened first gets a plain copy of the main file beside it, every file
// is checked whole at opening and after every repair, and one that fails is
// rebuilt from what can be read, the copies kept and the rows held (written
// beside it at an end while a repair waits). One service per folder: a lock
// beside each database.
// Upkeep (pruning, filling in old rows, giving back free pages, the day's
// check of every page) runs in bounded steps between batches. Runs on the
// server thread only.

#include "engine/hist/HistDatabase.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class THistStore {
public:
    using TClock = std::chrono::steady_clock;
    // Databases open at once; the one used longest ago is closed beyond it.
    static constexpr std::size_t kMaxOpen = 16;
    // Rows one upkeep step removes or fills in at most (a few milliseconds).
    static constexpr int kUpkeepRows = 2000;
    // Entries one step of the day's check reads at most (a few milliseconds).
    static constexpr int kCheckEntries = 5000;
    static constexpr std::chrono::hours kPruneInterval{24};
    // Answered rows go from the -wal into the main file this long after a
    // batch when no other follows.
    static constexpr std::chrono::seconds kCheckpointAfter{1};
    // Between batches, the files of a database are looked at again after this.
    static constexpr std::chrono::milliseconds kLookAgainAfter{100};
    // A main file written in place by another program is taken as the file
    // at the path once it was not written for this long.
    static constexpr std::chrono::seconds kLeftAlone{1};
    // A journal not written back for this long (another program's read
    // holds it) is told, and again each kJournalToldAgain while it lasts.
    static constexpr std::chrono::seconds kJournalWaitTold{60};
    static constexpr std::chrono::hours kJournalToldAgain{1};
    // A repair that waits for another program is told again this often.
    static constexpr std::chrono::minutes kRepairToldAgain{10};

    // root: the folder every database lies in (or below). keepDays: rows
    // older than this many days are removed; 0 keeps all. notice: where a
    // line for the service's log goes.
    THistStore(std::string root, int keepDays, std::function<void(const std::string&)> notice);
    ~THistStore();

    // The root as resolved at start; empty when it does not exist.
    const std::string& Root() const { return root_; }

    // Opens (creates) the folder's database; where the rows of callers that
    // name no folder go stays as it was.
    bool Open(const std::string& folder, std::string& error);
    // "opendb": Open, and from now on the folder's database takes the rows of
    // callers that name no folder.
    bool OpenDb(const std::string& folder, std::string& error);
    // Stores the rows in the folder's database (empty: the one "opendb" chose
    // last) in one transaction; true once committed. stored: rows new in the
    // table (a resent row is left out). news: what was done to the folder's
    // file (set aside, a new one started, rows written again ...), until an
    // answer carried it to a caller still there.
    // The news stays for the next batch when CallerGone says the caller of
    // this one has gone (it gave up waiting while the service worked).
    bool Write(const std::string& folder, const std::vector<THistRow>& rows, std::string& error,
               int* stored = nullptr, std::string* news = nullptr);
    // Whether the caller of the request in hand has closed its connection;
    // set by the server (empty: it is there).
    std::function<bool()> CallerGone;
    // One bounded step of upkeep on some database; true while more waits.
    bool Upkeep(TClock::time_point now);

    bool IsOpen() const { return !databases_.empty(); }
    // A database was opened (and checked) in this run.
    bool OpenedAny() const { return openedAny_; }
    // What this service is, for the lock beside each of its databases
    // ("port 2501").
    std::string Owner;
    // Another service holds the lock of a folder this one was asked to
    // serve: the line that names it (the service then ends), else empty.
    const std::string& Conflict() const { return conflict_; }
    // Closes every database, its journal written into it (also a file
    // renamed away); true when every answered row is in its file and that
    // file is at its path or followed where it went; what: what to tell.
    bool CloseAll(std::string& what);
    // Under a steady load the journal goes into the file at least this often
    // (passive: a reader never holds the service up).
    std::chrono::milliseconds CheckpointEvery{2000};
    // The Unix time now; replaced by tests.
    std::function<std::int64_t()> UtcNow;

private:
    struct TOpen {
        std::unique_ptr<THistDatabase> Db;
        TClock::time_point Used;
        TClock::time_point NextPrune;
        bool UpkeepDue = true;
        bool Checking = false;
        // The last rowid when the file was seen renamed away; -1 at its path.
        long long AwayFromRowid = -1;
        TClock::time_point Looked{}; // when its files were looked at last
        TClock::time_point JournalTold{}; // when the journal's long wait was told last (epoch: not now)
    };


    // The real path of a folder under the root; false with the reason.
    bool Resolve(const std::string& folder, std::string& resolved, std::string& error) const;
    // Resolve and Get.
    bool ResolveAndGet(const std::string& folder, std::string& resolved, std::string& error);
    // The open database of a resolved folder, opened when needed; null with
    // the reason.
    THistDatabase* Get(const std::string& resolved, std::string& error);
    void Notice(const std::string& line);
    // Looks at the files of the folder's open database and follows what it
    // finds; false with the reason when the batch cannot be stored now.
    bool Follow(const std::string& resolved, std::string& error);
    // Follow on every open database (skipRecent: but those looked at within
    // kLookAgainAfter).
    void FollowAll(bool skipRecent);
    // The folder's file is damaged (what): kept aside, a new one started
    // with every row that can still be read.
    void Replace(const std::string& resolved, const std::string& what);
    // Copies what can be read of aside into the folder's open (new) file and
    // tells what was done.
    void Salvaged(const std::string& resolved, const std::string& what, const std::string& aside);
    // The line to the service's output and, kept until read, to the
    // folder's engine.
    void Tell(const std::string& resolved, const std::string& line);
    std::string NewsFor(const std::string& resolved);
    // The folder's news kept on disk by a run before, once.
    void LoadNews(const std::string& resolved);
    // Another file is at the path: rows the open one holds and it lacks are
    // copied into it.
    bool TakeReplaced(const std::string& resolved, const std::string& what, std::string& error);
    // The -wal was shortened or written over, or the main file written over
    // in place (overwritten): opened anew from the main file and the rows
    // held since the last checkpoint written again; overwritten: the rows
    // checkpointed before that the file put in its place lacks are counted.
    bool RewriteAfterWal(const std::string& resolved, const std::string& what, std::string& error,
                         bool overwritten);
    // The journal of the folder's file must be emptied but another process
    // holds the database: the repair waits (error says so). False when it
    // can be done now.
    bool RepairWaits(const std::string& resolved, const std::string& what, std::string& error, bool overwritten);
    // Another connection of SQLite took rows the service stored (a restore):
    // those held in memory are written again, those before them counted.
    bool RewriteRows(const std::string& resolved, const std::string& what, std::string& error);
    // The closed file at path holds the rows of identities (run, seq) and
    // passes SQLite's whole check; found: what is wrong otherwise.
    static bool CheckClosed(const std::string& path, const std::vector<std::pair<long long, long long>>& identities,
                            std::string& found);
    // A copy of the main file, read as a plain file, beside it before a
    // repair of its journal (another program may write the old journal's
    // frames over it meanwhile); named in kept_ until the repair is done.
    void KeepCopy(const std::string& resolved, THistDatabase& db);
    // Writes the rows of the file held at an end (HistHeldName) and, with
    // withKept, of the kept copies into the folder's open file; each is
    // removed once its rows are in the main file.
    void TakeKept(const std::string& resolved, bool withKept);
    // Removes the folder's kept copies (its file holds their rows).
    void DropKept(const std::string& resolved);
    // SQLite's whole check of the folder's open file after a repair; a file
    // that fails it is set aside and rebuilt from what can be read of it,
    // the kept copies and held (the rows answered since its last
    // checkpoint). False when the rows could not all be written.
    bool CheckAfterRepair(const std::string& resolved, const std::string& why, const std::vector<THistRow>& held,
                          std::string& error);
    // Takes the folder's lock (one service per folder); false with the line
    // naming the service that holds it.
    bool LockFolder(const std::string& resolved, std::string& error);
    // While another program's read keeps the journal from the file: false
    // (with the line) when the batch would leave too little room on the
    // disk for writing the journal back into the file once the read ends.
    static constexpr long long kJournalBytesPerRow = 600;
    static constexpr long long kJournalBatchPages = 64 * 1024;
    static constexpr long long kRoomKept = 1 << 20;
    bool RoomForJournal(THistDatabase& db, std::size_t rows, std::string& error);
    // Lines about a journal not written back for a long time (a reader).
    void WatchJournal(const std::string& resolved, TOpen& open, TClock::time_point now);

    std::string root_;
    int keepDays_;
    std::function<void(const std::string&)> notice_;
    std::map<std::string, TOpen> databases_;
    std::map<std::string, std::string> news_; // per folder: for its engine, until an answer carried it
    std::map<std::string, int> fences_; // per folder: the -shm's lock of a repair, until it is open again
    // Per folder: a repair of the journal that waits for other programs to
    // let go of the database (what was found; the main file written over).
    std::map<std::string, std::pair<std::string, bool>> pending_;
    struct TWaitTold {
        TClock::time_point Since{}, Last{};
        long long Refused = 0; // batches refused while it waits
    };
    std::map<std::string, TWaitTold> waitTold_; // per folder with a repair pending
    std::string default_;
    std::string lastNotice_;
    bool failing_ = false;
    long long lost_ = 0; // answered rows of this run that could not be given back
    bool openedAny_ = false;
    std::string conflict_;
    std::map<std::string, int> locks_;                      // per folder: its lock file, held while the service runs
    std::map<std::string, std::vector<std::string>> kept_;  // per folder: copies kept during a repair of its journal
    std::map<std::string, std::vector<std::string>> spent_; // per folder: kept files whose rows await a checkpoint
};

// The local second of a system time: the wall clock of the time zone read as
// seconds since 1970 (what the engine sends).
std::int64_t LocalSecondsNow();
