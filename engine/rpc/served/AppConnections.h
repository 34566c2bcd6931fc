#pragma once
// The app connections ("app connections" of common/Limits.h): sign-on and
// sign-off, the change texts the value setter fills and the apps poll, and the
// timeout sign-off.
//
// Every field is guarded by AppConnectionLock, a leaf lock: the change sink
// runs with ValueLock held and takes only AppConnectionLock. The lock order
// of all engine locks: engine/core/Tables.h.

#include "common/Limits.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

struct TAppConnection {
    int Id = 0;                   // 0 = free
    std::string ChangeText;       // entries collected since the last poll
    bool Overflow = false;        // an entry was dropped at the limit
    std::int64_t LastContact = 0; // local seconds of the sign-on or the last request above code 3
    std::string Source;           // the real source address of the sign-on: only it uses the id
    // The id the connection had before it was signed off or taken over, and
    // its source: that app asking with it is no guess.
    int LapsedId = 0;
    std::string LapsedSource;
};

inline constexpr int AppConnectionSlots = LimitOf("app connections");
// A change text at or above this length takes no further entries.
inline constexpr std::size_t AppChangeTextLimit = LimitOf("app change text");
// A connection silent this long may be taken over by a new sign-on (more
// than) or is signed off by the scheduler (at least 31 s).
inline constexpr int AppSilenceSeconds = LimitOf("app silence") / 1000;

extern std::mutex AppConnectionLock;
extern std::array<TAppConnection, AppConnectionSlots> AppChangeBuffers;

// Takes a free connection, else the lowest one silent for more than 30 s,
// and gives it a new id (2 to 65534, from a cryptographic source, unique among
// the six), bound to the caller's source address. The id, or -2 when none is
// free.
int SignOnApp(const std::string& source);
// Finds the connection of id signed on from source; refresh sets its last
// contact. False when none has it (another address's id included).
bool TouchApp(int id, bool refresh, const std::string& source);
// The source held id until it was signed off or taken over (the last id of
// some connection).
bool LapsedApp(int id, const std::string& source);
// Frees the connection of id. False when none has it.
bool SignOffApp(int id);
// The change text of id ("*OVERFLOW" when the flag is set), cleared with the
// flag; nothing when no connection has the id.
std::optional<std::string> TakeAppChanges(int id);
// Clears the change text and flag of id (after a snapshot).
void ClearAppChanges(int id);
// Number of connections in use.
int AppConnectionCount();

// The value setter's sink: appends the entry to every connection in use
// whose text is below the limit and whose flag is clear; sets the flag of the
// others.
void AppendAppChange(const std::string& entry);
// Once a minute: signs off the connections silent for 31 s or more.
void SignOffSilentApps();
// At every engine initialisation: every connection free and empty.
void ResetAppConnections();
