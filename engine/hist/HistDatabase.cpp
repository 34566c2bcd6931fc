#include "engine/hist/HistDatabase.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS history ("
    " time INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " kind TEXT NOT NULL,"
    " value TEXT NOT NULL,"
    " text TEXT NOT NULL,"
    " source TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS history_name_time ON history(name, time);";

// SQLite's words for a file that is no database or a damaged one.
bool Damaged(int code) {
    code &= 0xff;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

std::string SqlError(sqlite3* db, const std::string& what) {
    return what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

// Runs the statements; the SQLite result code.
int Exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) error = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return rc;
}

// "ok" from a quick check, or the first problem (as a code).
int QuickCheck(sqlite3* db, std::string& error) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            const std::string answer = text ? reinterpret_cast<const char*>(text) : "";
            rc = answer == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
            if (rc != SQLITE_OK) error = answer;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK && error.empty()) error = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return rc;
}

bool Exists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

// The first free "<path>.damaged-yyyymmdd-hhmmss[-n]".
std::string AsidePath(const std::string& path) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string aside = path + ".damaged-" + stamp;
    for (int n = 2; Exists(aside); ++n)
        aside = path + ".damaged-" + stamp + "-" + std::to_string(n);
    return aside;
}

} // namespace

std::string HistFolderPrefix(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + '/';
}

THistDatabase::~THistDatabase() {
    Close();
}

void THistDatabase::Close() {
    sqlite3_finalize(insert_);
    insert_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    folder_.clear();
}

bool THistDatabase::OpenFile(const std::string& path, bool create, std::string& error) {
    if (create && !Exists(path)) {
        // Created owner-only before SQLite opens it; its -wal and -shm files
        // take the same permissions.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            error = "cannot create " + path + ": " + std::strerror(errno);
            return false;
        }
        if (fd >= 0) ::close(fd);
    }
    const int flags = create ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        error = SqlError(db_, "cannot open " + path);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    sqlite3_extended_result_codes(db_, 1);
    return true;
}

bool THistDatabase::Prepare(std::string& error) {
    const int rc = sqlite3_prepare_v2(
        db_, "INSERT INTO history(time, name, kind, value, text, source) VALUES (?, ?, ?, ?, ?, ?)", -1, &insert_,
        nullptr);
    if (rc != SQLITE_OK) error = SqlError(db_, "cannot prepare the insert");
    return rc == SQLITE_OK;
}

bool THistDatabase::Open(const std::string& folder, std::string& error, std::string& notice) {
    Close();
    notice.clear();
    const std::string prefix = HistFolderPrefix(folder);
    struct stat st{};
    if (!prefix.empty() && (::stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        error = "no such folder: " + folder;
        return false;
    }
    const std::string path = prefix + HistDatabaseName;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!OpenFile(path, true, error)) return false;
        std::string problem;
        int rc = Exec(db_, "PRAGMA journal_mode=WAL", problem);
        if (rc == SQLITE_OK) rc = QuickCheck(db_, problem);
        if (rc == SQLITE_OK) rc = Exec(db_, kSchema, problem);
        if (rc == SQLITE_OK) rc = Exec(db_, "PRAGMA synchronous=NORMAL", problem);
        if (rc == SQLITE_OK) {
            if (!Prepare(error)) {
                Close();
                return false;
            }
            ::chmod(path.c_str(), 0600);
            folder_ = folder;
            return true;
        }
        Close();
        if (!Damaged(rc) || attempt > 0) {
            error = "cannot use " + path + ": " + problem;
            return false;
        }
        // Damaged: keep it (and its journal) aside and start a new one.
        const std::string aside = AsidePath(path);
        if (::rename(path.c_str(), aside.c_str()) != 0) {
            error = path + " is damaged (" + problem + ") and cannot be moved aside: " + std::strerror(errno);
            return false;
        }
        for (const char* suffix : {"-wal", "-shm"})
            if (Exists(path + suffix)) ::rename((path + suffix).c_str(), (aside + suffix).c_str());
        notice = path + " is damaged (" + problem + "); kept as " + aside + ", a new one is started";
    }
    return false;
}

bool THistDatabase::OpenForReading(const std::string& folder, std::string& error) {
    Close();
    const std::string path = HistFolderPrefix(folder) + HistDatabaseName;
    if (!Exists(path)) {
        error = "no history database: " + path;
        return false;
    }
    if (!OpenFile(path, false, error)) return false;
    std::string problem;
    if (Exec(db_, "SELECT count(*) FROM sqlite_schema", problem) != SQLITE_OK) {
        error = "cannot read " + path + ": " + problem;
        Close();
        return false;
    }
    folder_ = folder;
    return true;
}

bool THistDatabase::Insert(const std::vector<THistRow>& rows, std::string& error) {
    if (!db_) {
        error = "no database open";
        return false;
    }
    if (Exec(db_, "BEGIN IMMEDIATE", error) != SQLITE_OK) return false;
    for (const THistRow& row : rows) {
        sqlite3_reset(insert_);
        sqlite3_bind_int64(insert_, 1, row.Time);
        const std::string* texts[] = {&row.Name, &row.Kind, &row.Value, &row.Text, &row.Source};
        for (int i = 0; i < 5; ++i)
            sqlite3_bind_text(insert_, i + 2, texts[i]->data(), static_cast<int>(texts[i]->size()), SQLITE_STATIC);
        if (sqlite3_step(insert_) != SQLITE_DONE) {
            error = SqlError(db_, "insert failed");
            sqlite3_reset(insert_);
            std::string ignored;
            Exec(db_, "ROLLBACK", ignored);
            return false;
        }
    }
    sqlite3_reset(insert_);
    sqlite3_clear_bindings(insert_);
    if (Exec(db_, "COMMIT", error) != SQLITE_OK) {
        std::string ignored;
        Exec(db_, "ROLLBACK", ignored);
        return false;
    }
    return true;
}

long long THistDatabase::DeleteBefore(std::int64_t localSecond, std::string& error) {
    if (!db_) {
        error = "no database open";
        return -1;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "DELETE FROM history WHERE time < ?", -1, &statement, nullptr) != SQLITE_OK) {
        error = SqlError(db_, "cannot prepare the pruning");
        return -1;
    }
    sqlite3_bind_int64(statement, 1, localSecond);
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
        error = SqlError(db_, "pruning failed");
        return -1;
    }
    return sqlite3_changes64(db_);
}
