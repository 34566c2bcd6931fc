#pragma once
// The databases of the service, one per folder a caller names: a batch goes
// into its folder's history.sqlite in one transaction, and is answered only
// once that committed (nothing waits in memory). Folders lie under one root;
// the folder "opendb" named last takes the rows of callers that name none.
// Before each batch the file is checked to be still the one at its path (a
// deleted or replaced file is opened anew) and to begin with a database
// header (a damaged one is checked, kept aside and a new one started; the
// batch is a fault naming the damage, so its sender sends it again). Upkeep (pruning, filling in old
// rows, giving back free pages) runs in bounded steps between batches. Runs
// on the server thread only.

#include "engine/hist/HistDatabase.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class THistStore {
public:
    using TClock = std::chrono::steady_clock;
    // Databases open at once; the one used longest ago is closed beyond it.
    static constexpr std::size_t kMaxOpen = 16;
    // Rows one upkeep step removes or fills in at most (a few milliseconds).
    static constexpr int kUpkeepRows = 2000;
    static constexpr std::chrono::hours kPruneInterval{24};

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
    // table (a resent row is left out).
    bool Write(const std::string& folder, const std::vector<THistRow>& rows, std::string& error,
               int* stored = nullptr);
    // One bounded step of upkeep on some database; true while more waits.
    bool Upkeep(TClock::time_point now);

    bool IsOpen() const { return !databases_.empty(); }
    // The Unix time now; replaced by tests.
    std::function<std::int64_t()> UtcNow;

private:
    struct TOpen {
        std::unique_ptr<THistDatabase> Db;
        TClock::time_point Used;
        TClock::time_point NextPrune;
        bool UpkeepDue = true;
    };

    // The real path of a folder under the root; false with the reason.
    bool Resolve(const std::string& folder, std::string& resolved, std::string& error) const;
    // Resolve and Get.
    bool ResolveAndGet(const std::string& folder, std::string& resolved, std::string& error);
    // The open database of a resolved folder, opened when needed; null with
    // the reason.
    THistDatabase* Get(const std::string& resolved, std::string& error);
    void Notice(const std::string& line);
    // Opens a folder's file anew (it was closed) after damage was found:
    // checked, and when damaged kept aside and a new one started; what was
    // done.
    std::string ReopenChecked(const std::string& resolved);

    std::string root_;
    int keepDays_;
    std::function<void(const std::string&)> notice_;
    std::map<std::string, TOpen> databases_;
    std::map<std::string, bool> checkNext_; // folders whose file a write found damaged
    std::string default_;
    std::string lastNotice_;
    std::string lastOpenNotice_; // what the last opening did to a damaged file
    bool failing_ = false;
};

// The local second of a system time: the wall clock of the time zone read as
// seconds since 1970 (what the engine sends).
std::int64_t LocalSecondsNow();
