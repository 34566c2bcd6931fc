#pragma once
// The rows the service has taken and not yet written: "writehist" only
// queues, and Tick writes what waits in one transaction at most once a
// second (so a card is not written per change), and removes the rows older
// than the kept days once a day. Runs on the server thread only.

#include "engine/hist/HistDatabase.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class THistStore {
public:
    using TClock = std::chrono::steady_clock;
    // At most this many rows wait for a database that cannot be written;
    // beyond it "writehist" is refused, so the sender keeps them.
    static constexpr std::size_t kMaxWaiting = 1000000;
    static constexpr std::chrono::seconds kWriteInterval{1};
    static constexpr std::chrono::hours kPruneInterval{24};

    // keepDays: rows older than this many days are removed; 0 keeps all.
    // notice: where a line for the service's log goes.
    THistStore(int keepDays, std::function<void(const std::string&)> notice);
    ~THistStore();

    // "opendb": the waiting rows go to the open database first; the same
    // folder again changes nothing; a folder that fails keeps the open one.
    bool OpenDb(const std::string& folder, std::string& error);
    // Queues the row; false (nothing queued) without a database or while too
    // many rows wait.
    bool Append(THistRow row, std::string& error);
    // Writes the waiting rows when the interval has passed (at once with
    // force) and prunes once a day.
    void Tick(TClock::time_point now, bool force = false);

    std::size_t Waiting() const { return waiting_.size(); }
    bool IsOpen() const { return db_ && db_->IsOpen(); }
    // The local second now (wall clock read as UTC); replaced by tests.
    std::function<std::int64_t()> LocalNow;

private:
    bool Write();
    void Prune();

    int keepDays_;
    std::function<void(const std::string&)> notice_;
    std::unique_ptr<THistDatabase> db_; // the open one, or null
    std::vector<THistRow> waiting_;
    TClock::time_point lastWrite_{};
    TClock::time_point lastPrune_{};
    bool writeFailed_ = false;
};

// The local second of a system time: the wall clock of the time zone read as
// seconds since 1970 (what the engine sends).
std::int64_t LocalSecondsNow();
