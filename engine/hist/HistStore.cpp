#include "engine/hist/HistStore.h"

#include <sys/stat.h>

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
    auto found = databases_.find(resolved);
    std::string damage;
    if (found != databases_.end() && found->second.Db->StillAtPath() &&
        !found->second.Db->HeaderIntact(damage)) {
        // Damaged while open: checked, kept aside and a new file started, as
        // at opening; the batch in hand is a fault naming it (its sender
        // keeps the rows and sends them again).
        databases_.erase(found);
        const std::string path = HistFolderPrefix(resolved) + HistDatabaseName;
        notice_(path + " is damaged (" + damage + ")");
        error = path + " was damaged (" + damage + "); " + ReopenChecked(resolved);
        failing_ = true;
        return nullptr;
    }
    if (found != databases_.end() && !found->second.Db->StillAtPath()) {
        notice_(HistFolderPrefix(resolved) + HistDatabaseName +
                " was deleted or replaced; it is opened anew");
        found->second.Db->CloseMoved();
        databases_.erase(found);
        found = databases_.end();
    }
    if (found == databases_.end()) {
        if (databases_.size() >= kMaxOpen) {
            auto oldest = databases_.begin();
            for (auto it = databases_.begin(); it != databases_.end(); ++it)
                if (it->second.Used < oldest->second.Used) oldest = it;
            databases_.erase(oldest);
        }
        auto db = std::make_unique<THistDatabase>();
        std::string notice;
        const bool check = checkNext_.erase(resolved) > 0;
        if (!db->Open(resolved, error, notice, check)) {
            Notice("cannot open the history: " + error);
            return nullptr;
        }
        if (!notice.empty()) notice_(notice);
        lastOpenNotice_ = notice;
        found = databases_.emplace(resolved, TOpen{std::move(db), now, now, true}).first;
    }
    found->second.Used = now;
    return found->second.Db.get();
}

std::string THistStore::ReopenChecked(const std::string& resolved) {
    checkNext_[resolved] = true;
    lastOpenNotice_.clear();
    std::string error;
    if (!Get(resolved, error)) return "it cannot be opened again: " + error;
    return lastOpenNotice_.empty() ? "checked, it is sound" : lastOpenNotice_;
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
                       int* stored) {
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
    if (!db->Insert(rows, error, stored)) {
        error = "cannot write " + HistFolderPrefix(resolved) + HistDatabaseName + ": " + error;
        failing_ = true;
        const bool damaged = db->FoundDamaged();
        databases_.erase(resolved);
        if (damaged) error += "; " + ReopenChecked(resolved);
        Notice(error);
        return false;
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
    for (auto& [folder, open] : databases_) {
        if (now >= open.NextPrune) {
            open.UpkeepDue = true;
            open.NextPrune = now + kPruneInterval;
        }
        if (!open.UpkeepDue) continue;
        const std::int64_t keepFrom =
            keepDays_ > 0 ? UtcNow() - static_cast<std::int64_t>(keepDays_) * 86400 : 0;
        std::string error;
        if (open.Db->Upkeep(keepFrom, kUpkeepRows, error)) return true;
        if (!error.empty()) {
            std::string line = "upkeep of " + HistFolderPrefix(folder) + HistDatabaseName + ": " + error;
            if (open.Db->FoundDamaged()) {
                const std::string resolved = folder;
                databases_.erase(resolved);
                Notice(line + "; " + ReopenChecked(resolved));
                return true;
            }
            Notice(line);
        }
        open.UpkeepDue = false;
    }
    return false;
}
