#include "engine/hist/HistStore.h"

#include <ctime>

std::int64_t LocalSecondsNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<std::int64_t>(now) + local.tm_gmtoff;
}

THistStore::THistStore(int keepDays, std::function<void(const std::string&)> notice)
    : LocalNow(LocalSecondsNow), keepDays_(keepDays), notice_(std::move(notice)) {}

THistStore::~THistStore() {
    Write();
}

bool THistStore::OpenDb(const std::string& folder, std::string& error) {
    if (db_ && db_->Folder() == folder) return true;
    if (!Write()) {
        error = "the rows of " + HistFolderPrefix(db_->Folder()) + HistDatabaseName + " cannot be written yet";
        return false;
    }
    auto opened = std::make_unique<THistDatabase>();
    std::string notice;
    if (!opened->Open(folder, error, notice)) return false;
    if (!notice.empty()) notice_(notice);
    db_ = std::move(opened);
    Prune();
    return true;
}

bool THistStore::Append(THistRow row, std::string& error) {
    if (!db_) {
        error = "no database open (call opendb first)";
        return false;
    }
    if (waiting_.size() >= kMaxWaiting) {
        error = "the database cannot be written; " + std::to_string(waiting_.size()) + " rows wait";
        return false;
    }
    waiting_.push_back(std::move(row));
    return true;
}

bool THistStore::Write() {
    if (waiting_.empty() || !db_) return true;
    std::string error;
    if (!db_->Insert(waiting_, error)) {
        if (!writeFailed_) notice_("cannot write the history: " + error);
        writeFailed_ = true;
        return false;
    }
    if (writeFailed_) notice_("the history is written again");
    writeFailed_ = false;
    waiting_.clear();
    return true;
}

void THistStore::Prune() {
    lastPrune_ = TClock::now();
    if (keepDays_ <= 0 || !db_) return;
    std::string error;
    const long long removed = db_->DeleteBefore(LocalNow() - static_cast<std::int64_t>(keepDays_) * 86400, error);
    if (removed < 0) notice_("cannot remove old rows: " + error);
}

void THistStore::Tick(TClock::time_point now, bool force) {
    if (force || now - lastWrite_ >= kWriteInterval) {
        if (!waiting_.empty()) lastWrite_ = now;
        Write();
    }
    if (now - lastPrune_ >= kPruneInterval) Prune();
}
