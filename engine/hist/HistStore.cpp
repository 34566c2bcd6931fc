#include "engine/hist/HistStore.h"

#include "engine/hist/HistSalvage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

std::string RealPath(const std::string& path) {
    char* real = ::realpath(path.empty() ? "." : path.c_str(), nullptr);
    if (!real) return {};
    std::string resolved = real;
    std::free(real);
    return resolved;
}

} // namespace

std::int64_t LocalSecondsNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<std::int64_t>(now) + local.tm_gmtoff;
}

THistStore::THistStore(std::string root, int keepDays, std::function<void(const std::string&)> notice)
    : UtcNow([] { return static_cast<std::int64_t>(std::time(nullptr)); }), root_(RealPath(root)),
      keepDays_(keepDays), notice_(std::move(notice)) {}

THistStore::~THistStore() = default;

void THistStore::Notice(const std::string& line) {
    if (line == lastNotice_) return;
    lastNotice_ = line;
    notice_(line);
}

bool THistStore::Resolve(const std::string& folder, std::string& resolved, std::string& error) const {
    if (folder.empty()) {
        error = "no folder given";
        return false;
    }
    resolved = RealPath(folder);
    struct stat st {};
    if (resolved.empty() || ::stat(resolved.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "no such folder: " + folder;
        return false;
    }
    const bool under =
        !root_.empty() && (resolved == root_ || root_ == "/" ||
                           (resolved.size() > root_.size() && resolved.compare(0, root_.size(), root_) == 0 &&
                            resolved[root_.size()] == '/'));
    if (!under) {
        error = "folder " + folder + " lies outside the service's root " + root_;
        return false;
    }
    return true;
}

THistDatabase* THistStore::Get(const std::string& resolved, std::string& error) {
    const TClock::time_point now = TClock::now();
    if (databases_.count(resolved) > 0 && !Follow(resolved, error)) {
        failing_ = true;
        return nullptr;
    }
    auto found = databases_.find(resolved);
    if (found == databases_.end()) {
        if (databases_.size() >= kMaxOpen) {
            auto oldest = databases_.begin();
            for (auto it = databases_.begin(); it != databases_.end(); ++it)
                if (it->second.Used < oldest->second.Used) oldest = it;
            databases_.erase(oldest);
        }
        auto db = std::make_unique<THistDatabase>();
        std::string notice;
        if (!db->Open(resolved, error, notice)) {
            Notice("cannot open the history: " + error);
            return nullptr;
        }
        const std::string aside = db->AsideAtOpen();
        found = databases_.emplace(resolved, TOpen{std::move(db), now, now, true}).first;
        if (!aside.empty())
            Salvaged(resolved, notice, aside);
        else if (!notice.empty())
            notice_(notice);
    }
    found->second.Used = now;
    return found->second.Db.get();
}

bool THistStore::Follow(const std::string& resolved, std::string& error) {
    auto found = databases_.find(resolved);
    if (found == databases_.end()) return true;
    THistDatabase& db = *found->second.Db;
    std::string what;
    switch (db.LookAtFiles(what)) {
    case THistFiles::Intact:
        return true;
    case THistFiles::Moved:
        notice_(what);
        db.CloseMoved();
        databases_.erase(found);
        return true;
    case THistFiles::CompanionGone: {
        // The open handle still reads the deleted journal: its rows go into
        // the main file before anything else is stored or answered.
        const std::string path = db.Path();
        if (!db.WriteBackAndClose(error)) {
            error = what + "; " + error;
            Notice(error);
            return false;
        }
        notice_(what + "; every row it held is written into " + path + ", which is opened anew");
        databases_.erase(found);
        return true;
    }
    case THistFiles::Damaged:
    case THistFiles::CheckAsked:
        Replace(resolved, what);
        return true;
    }
    return true;
}

void THistStore::Replace(const std::string& resolved, const std::string& what) {
    auto found = databases_.find(resolved);
    std::string error, aside;
    if (found != databases_.end()) {
        aside = found->second.Db->SetAside(error);
        databases_.erase(found);
    }
    ::unlink((HistFolderPrefix(resolved) + HistCheckMarkName).c_str());
    if (aside.empty()) {
        const std::string line = what + "; " + error;
        notice_(line);
        news_[resolved] = line;
        return;
    }
    std::string ignored;
    if (!Get(resolved, ignored)) return; // named by Get
    Salvaged(resolved, what + "; kept as " + aside + ", a new file is started", aside);
}

void THistStore::Salvaged(const std::string& resolved, const std::string& what, const std::string& aside) {
    const THistWalk walk = SalvageHistRows(aside, databases_.at(resolved).Db->Handle());
    std::string line = what + " with the " + std::to_string(walk.Read) + " rows that could still be read";
    if (!walk.Skipped.empty()) line += "; not readable: " + walk.Skipped;
    if (!walk.Error.empty()) line += "; " + walk.Error;
    notice_(line);
    news_[resolved] = line;
}

bool THistStore::ResolveAndGet(const std::string& folder, std::string& resolved, std::string& error) {
    return Resolve(folder, resolved, error) && Get(resolved, error);
}

bool THistStore::Open(const std::string& folder, std::string& error) {
    std::string resolved;
    return ResolveAndGet(folder, resolved, error);
}

bool THistStore::OpenDb(const std::string& folder, std::string& error) {
    std::string resolved;
    if (!ResolveAndGet(folder, resolved, error)) return false;
    default_ = resolved;
    return true;
}

bool THistStore::Write(const std::string& folder, const std::vector<THistRow>& rows, std::string& error,
                       int* stored, std::string* news) {
    if (stored) *stored = 0;
    std::string resolved = default_;
    if (!folder.empty() && !Resolve(folder, resolved, error)) return false;
    if (resolved.empty()) {
        error = "no database open (call opendb first)";
        return false;
    }
    THistDatabase* db = Get(resolved, error);
    if (!db) {
        failing_ = true;
        return false;
    }
    int added = 0;
    if (stored == nullptr) stored = &added;
    bool inserted = db->Insert(rows, error, stored);
    if (!inserted && db->FoundDamaged()) {
        // Kept aside, a new file with what could be read, and the batch in it.
        Replace(resolved, HistFolderPrefix(resolved) + HistDatabaseName + " is damaged (" + error + ")");
        db = Get(resolved, error);
        inserted = db && db->Insert(rows, error, stored);
    }
    if (!inserted) {
        error = "cannot write " + HistFolderPrefix(resolved) + HistDatabaseName + ": " + error;
        failing_ = true;
        databases_.erase(resolved);
        Notice(error);
        return false;
    }
    if (news) {
        auto found = news_.find(resolved);
        if (found != news_.end()) {
            *news = found->second;
            news_.erase(found);
        }
    }
    if (*stored < static_cast<int>(rows.size()))
        notice_(std::to_string(rows.size() - *stored) +
                " rows of a batch were stored before (sent again); left out");
    if (failing_) {
        failing_ = false;
        lastNotice_.clear();
        notice_("the history is written again");
    }
    return true;
}

bool THistStore::Upkeep(TClock::time_point now) {
    // Every file of every open database, once a turn: a journal deleted
    // between batches is written back at once.
    std::vector<std::string> folders;
    for (const auto& entry : databases_)
        folders.push_back(entry.first);
    for (const std::string& folder : folders) {
        std::string error;
        Follow(folder, error);
    }
    for (auto& [folder, open] : databases_) {
        if (now >= open.NextPrune) {
            open.UpkeepDue = true;
            open.NextPrune = now + kPruneInterval;
        }
        if (!open.UpkeepDue) continue;
        const std::int64_t keepFrom =
            keepDays_ > 0 ? UtcNow() - static_cast<std::int64_t>(keepDays_) * 86400 : 0;
        std::string error;
        bool more = false;
        if (!open.Checking) {
            more = open.Db->Upkeep(keepFrom, kUpkeepRows, error);
            if (!more && error.empty()) {
                // The day's check, after the pruning: every page read in steps.
                open.Checking = true;
                open.Db->StartCheck();
            }
        }
        if (open.Checking && error.empty()) more = open.Db->CheckStep(kCheckEntries, error);
        if (more) return true;
        if (!error.empty()) {
            const std::string line = HistFolderPrefix(folder) + HistDatabaseName;
            if (open.Db->FoundDamaged()) {
                const std::string resolved = folder;
                Replace(resolved, line + " is damaged (upkeep: " + error + ")");
                return true;
            }
            Notice("upkeep of " + line + ": " + error);
        }
        open.UpkeepDue = false;
        open.Checking = false;
    }
    return false;
}
