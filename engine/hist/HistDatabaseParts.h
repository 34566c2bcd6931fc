#pragma once
// What the files of THistDatabase share: SQLite's words for damage, its
// locks of the -shm, the header's constant part, and the journal emptied
// under SQLite's own lock. Only for engine/hist/HistDatabase*.cpp.

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace histdb {

// SQLite's locks in the -shm (its WAL format): the writer's, the
// checkpointer's, recovery's and the readers' bytes, then the one every
// connection holds while it has the shared memory open.
constexpr off_t kShmLocksFrom = 120;
constexpr off_t kShmOpenLock = 128;

// SQLite's words for a file that is no database or a damaged one.
inline bool Damaged(int code) {
    code &= 0xff;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

inline std::string SqlError(sqlite3* db, const std::string& what) {
    return what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

inline bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The first 24 bytes of a database header set to what the service writes
// (its text, the page size, WAL versions, the payload fractions) when they
// were overwritten and the rest of the header reads: the schema format and
// text encoding are sound. page: the page size known (0: from the header or
// 4096); wal: the file is open in WAL mode. False when nothing is to be done
// or the rest does not read.
inline bool RepairedHeader(unsigned char* header, int page, bool wal) {
    static const char kText[16] = "SQLite format 3";
    const auto u32 = [&](int at) {
        return (std::uint32_t(header[at]) << 24) | (std::uint32_t(header[at + 1]) << 16) |
               (std::uint32_t(header[at + 2]) << 8) | header[at + 3];
    };
    // The versions: 2 in WAL mode; a file not open yet may be in either.
    const auto version = [wal](unsigned char byte) { return wal ? byte == 2 : byte == 1 || byte == 2; };
    if (std::memcmp(header, kText, 16) == 0 && version(header[18]) && version(header[19]) && header[21] == 64 &&
        header[22] == 32 && header[23] == 32)
        return false;
    const std::uint32_t schemaFormat = u32(44), encoding = u32(56);
    if (schemaFormat < 1 || schemaFormat > 4 || encoding < 1 || encoding > 3) return false;
    if (page == 0) {
        const int field = (header[16] << 8) | header[17];
        page = field == 1 ? 65536 : field;
        if (page < 512 || page > 65536 || (page & (page - 1)) != 0) page = 4096;
    }
    std::memcpy(header, kText, 16);
    header[16] = static_cast<unsigned char>(page == 65536 ? 0 : page >> 8);
    header[17] = static_cast<unsigned char>(page == 65536 ? 1 : 0);
    for (const int at : {18, 19})
        if (!version(header[at])) header[at] = 2;
    header[21] = 64;
    header[22] = header[23] = 32;
    return true;
}

// With no connection of this process open on the database: takes the lock
// SQLite's first connection takes on the -shm, which fails while another
// process has it open and keeps any from opening it meanwhile; then the -wal
// (frames: what the shared memory said it holds) is copied aside and
// emptied, so SQLite's next opening, the first, starts its shared memory
// anew from an empty journal. fence: that lock, kept until the file is open
// again (closing it drops this process's locks of the -shm).
bool EmptyJournal(const std::string& path, long long frames, std::string& aside, std::string& error, int& fence);

} // namespace histdb
