/*
 * Keeps a fixed array of app connections, each found by a random id and, where the caller gives
 * one, checked against its source address. Signing on fills a slot; AppendAppChange then adds
 * changes to the slots in use until TakeAppChanges or ClearAppChanges empties them. Sign-off,
 * silence or a takeover frees a slot, and Free keeps the old id and source for LapsedApp. Each
 * public function takes AppConnectionLock itself and the lock is not recursive, so none may call
 * another; the helpers expect it held.
 */
#include "engine/rpc/served/AppConnections.h"

#include "engine/core/DateTime.h"

#include "engine/net/OpenSsl.h"

std::mutex AppConnectionLock;
std::array<TAppConnection, AppConnectionSlots> AppChangeBuffers;

namespace {

constexpr int kLowestId = 2;
constexpr int kHighestId = 65534;

std::int64_t Now() {
    return NowLocal();
}

bool IdInUse(int id) {
    for (const TAppConnection& c : AppChangeBuffers)
        if (c.Id == id) return true;
    return false;
}

// A fresh id from the cryptographic generator, uniform in 2..65534 and
// different from every id held now (the one a takeover replaces included);
// 0 when the generator fails.
int NewConnectionId() {
    const net::TOpenSsl* crypto = net::OpenSsl();
    if (!crypto) return 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        unsigned char bytes[2];
        if (crypto->RAND_bytes(bytes, sizeof bytes) != 1) return 0;
        // The two bytes give 0 to 65535; 1 and 2, for instance, give 1 * 256 + 2 = 258. A value
        // out of range or in use is drawn again rather than folded into the range, which keeps the
        // remaining ids equally likely.
        const int id = bytes[0] << 8 | bytes[1];
        if (id >= kLowestId && id <= kHighestId && !IdInUse(id)) return id;
    }
    return 0;
}

TAppConnection* Find(int id) {
    // Free slots have id 0, so a lookup of 0 would otherwise return one of them.
    if (id <= 0) return nullptr;
    for (TAppConnection& c : AppChangeBuffers)
        if (c.Id == id) return &c;
    return nullptr;
}

void Free(TAppConnection& c) {
    if (c.Id > 0) {
        c.LapsedId = c.Id;
        c.LapsedSource = c.Source;
    }
    c.Id = 0;
    c.Source.clear();
    c.LastContact = 0;
    c.ChangeText.clear();
}

} // namespace

int SignOnApp(const std::string& source) {
    std::lock_guard lock(AppConnectionLock);
    const std::int64_t now = Now();
    TAppConnection* slot = nullptr;
    for (TAppConnection& c : AppChangeBuffers)
        if (c.Id == 0) {
            slot = &c;
            break;
        }
    if (slot == nullptr)
        for (TAppConnection& c : AppChangeBuffers)
            if (c.Id > 0 && now - c.LastContact > AppSilenceSeconds) {
                slot = &c;
                break;
            }
    if (slot == nullptr) return -2;
    // Drawn before the old connection is freed: a takeover cannot get the replaced id again, and
    // when the generator fails the silent app keeps its connection.
    const int id = NewConnectionId();
    if (id == 0) return -2;
    if (slot->Id > 0) Free(*slot); // taken over: its id lapses
    slot->Id = id;
    slot->Source = source;
    slot->ChangeText.clear();
    slot->LastContact = now;
    return id;
}

bool TouchApp(int id, bool refresh, const std::string& source) {
    std::lock_guard lock(AppConnectionLock);
    TAppConnection* c = Find(id);
    if (c == nullptr || c->Source != source) return false;
    if (refresh) c->LastContact = Now();
    return true;
}

bool LapsedApp(int id, const std::string& source) {
    std::lock_guard lock(AppConnectionLock);
    for (const TAppConnection& c : AppChangeBuffers)
        if (id > 0 && c.LapsedId == id && c.LapsedSource == source) return true;
    return false;
}

bool SignOffApp(int id) {
    std::lock_guard lock(AppConnectionLock);
    TAppConnection* c = Find(id);
    if (c == nullptr) return false;
    Free(*c);
    c->Overflow = false;
    return true;
}

std::optional<std::string> TakeAppChanges(int id) {
    std::lock_guard lock(AppConnectionLock);
    TAppConnection* c = Find(id);
    if (c == nullptr) return std::nullopt;
    // After an overflow the collected text is incomplete, so it is discarded and only the marker
    // goes out.
    std::string text = c->Overflow ? std::string("*OVERFLOW") : std::move(c->ChangeText);
    c->ChangeText.clear();
    c->Overflow = false;
    return text;
}

void ClearAppChanges(int id) {
    std::lock_guard lock(AppConnectionLock);
    if (TAppConnection* c = Find(id)) {
        c->ChangeText.clear();
        c->Overflow = false;
    }
}

int AppConnectionCount() {
    std::lock_guard lock(AppConnectionLock);
    int n = 0;
    for (const TAppConnection& c : AppChangeBuffers)
        n += c.Id > 0 ? 1 : 0;
    return n;
}

void AppendAppChange(const std::string& entry) {
    std::lock_guard lock(AppConnectionLock);
    for (TAppConnection& c : AppChangeBuffers) {
        if (c.Id <= 0) continue;
        // The size is tested before the entry is added, so a text just below the limit still takes
        // a whole entry and may end above it.
        if (c.ChangeText.size() < AppChangeTextLimit && !c.Overflow)
            c.ChangeText += entry;
        else
            c.Overflow = true;
    }
}

void SignOffSilentApps() {
    std::lock_guard lock(AppConnectionLock);
    const std::int64_t now = Now();
    for (TAppConnection& c : AppChangeBuffers)
        if (c.Id > 0 && now - c.LastContact > AppSilenceSeconds) Free(c);
}

void ResetAppConnections() {
    std::lock_guard lock(AppConnectionLock);
    for (TAppConnection& c : AppChangeBuffers) {
        // Free records the id as lapsed, so the lapsed fields are wiped after it, not before.
        Free(c);
        c.Overflow = false;
        c.LapsedId = 0;
        c.LapsedSource.clear();
    }
}
