/*
 * Holds the waiting sign-ons in three views that must agree: by source, in the order kept, and the
 * sources grouped by how many they have waiting. An edit of one source's map notes the size
 * before, changes the map and passes that size to Recount, which corrects the groups and the
 * total. The order is corrected lazily: entries of removed sign-ons stay until DropOrder skips
 * them, and Keep needs that done before it reads the front. No timer sweeps lapsed sign-ons;
 * lookups pass over them and Keep removes those it meets.
 */
#include "engine/rpc/served/PendingSignOns.h"

#include <algorithm>

namespace {

bool Lapsed(const TPendingSignOn& p, std::int64_t nowMs) {
    return nowMs - p.Ms > TPendingSignOns::LifeMs;
}

} // namespace

// Call it right after the edit, with the size from before. Going from 2 to 3 moves the source from
// group 2 to group 3 and adds one to the total; going from 1 to 0 also erases the source's map, so
// references to it end here.
void TPendingSignOns::Recount(const std::string& source, std::size_t before) {
    const auto it = bySource_.find(source);
    const std::size_t now = it == bySource_.end() ? 0 : it->second.size();
    if (now == before) return;
    if (before > 0) byCount_[std::min(before, PerSource)].erase(source);
    if (now > 0) byCount_[std::min(now, PerSource)].insert(source);
    count_ = count_ + now - before;
    if (it != bySource_.end() && it->second.empty()) bySource_.erase(it);
}

void TPendingSignOns::EraseSeq(const std::string& source, std::uint64_t seq) {
    const auto it = bySource_.find(source);
    if (it == bySource_.end()) return;
    const std::size_t before = it->second.size();
    it->second.erase_if([seq](const auto&, const TPendingSignOn& p) { return p.Seq == seq; });
    Recount(source, before);
}

// Drops the order's leading entries that no longer stand for a kept sign-on,
// and rebuilds the order when replaced entries make up most of it.
void TPendingSignOns::DropOrder() {
    auto live = [this](const std::pair<std::uint64_t, std::string>& o) {
        const auto it = bySource_.find(o.second);
        return it != bySource_.end() && std::any_of(it->second.begin(), it->second.end(),
                                                    [&](const auto& p) { return p.second.Seq == o.first; });
    };
    while (!order_.empty() && !live(order_.front()))
        order_.pop_front();
    // Live entries number at most count_, so a rebuild removes more than half: with 100 kept it
    // starts at 265 entries and leaves at most 100.
    if (order_.size() > 2 * count_ + 64) {
        std::deque<std::pair<std::uint64_t, std::string>> kept;
        for (auto& o : order_)
            if (live(o)) kept.push_back(std::move(o));
        order_ = std::move(kept);
    }
}

bool TPendingSignOns::DropOneOfTheBusiest() {
    for (std::size_t count = PerSource; count >= 2; --count) {
        if (byCount_[count].empty()) continue;
        // A copy, because Recount erases this very string from its group and still needs it
        // afterwards.
        const std::string source = *byCount_[count].begin();
        TSourceSignOns& own = bySource_.at(source);
        const std::size_t before = own.size();
        own.DropLowest(); // its oldest
        Recount(source, before);
        DropOrder();
        return true;
    }
    return false;
}

// The entry's own Ms serves as the present time. A client signing on again first gives up its
// earlier entry, so it finds room even in a full table.
bool TPendingSignOns::Keep(TPendingSignOn entry) {
    const std::int64_t nowMs = entry.Ms;
    const std::string source = entry.Source;
    if (const auto found = bySource_.find(source); found != bySource_.end()) {
        TSourceSignOns& own = found->second;
        const std::size_t before = own.size();
        own.erase_if([&](const auto& client, const TPendingSignOn& p) {
            return (client.first == entry.Address && client.second == entry.Port) || Lapsed(p, nowMs);
        });
        own.MakeRoom(); // the source's oldest goes
        Recount(source, before);
    }
    DropOrder();
    // Full: the oldest of all goes when it is not young, else one of an
    // address that waits with several; else this one is not kept.
    while (count_ >= Capacity && !order_.empty()) {
        // Copied, since DropOrder pops this front. DropOrder has run before each pass, so the
        // front stands for a kept sign-on and the search below finds it.
        const auto [seq, oldestSource] = order_.front();
        const TSourceSignOns& own = bySource_.at(oldestSource);
        const auto p =
            std::find_if(own.begin(), own.end(), [seq = seq](const auto& q) { return q.second.Seq == seq; });
        if (Lapsed(p->second, nowMs) || nowMs - p->second.Ms >= ProtectedMs) {
            EraseSeq(oldestSource, seq);
            DropOrder();
        } else if (!DropOneOfTheBusiest()) {
            return false;
        }
    }
    order_.emplace_back(entry.Seq, source);
    // Looked up afresh: Recount may have erased the source's emptied map above.
    TSourceSignOns& own = bySource_[source];
    const std::size_t before = own.size();
    const std::pair<std::string, int> client(entry.Address, entry.Port);
    own.Touch(client) = std::move(entry); // room made above
    Recount(source, before);
    return true;
}

const TPendingSignOn* TPendingSignOns::Latest(const std::string& source, int slot, std::int64_t nowMs) const {
    const auto it = bySource_.find(source);
    if (it == bySource_.end()) return nullptr;
    const TPendingSignOn* latest = nullptr;
    // The highest Seq wins, not the latest Ms. The result points into the table, so use it before
    // the table changes.
    for (const auto& [client, p] : it->second)
        if (p.Slot == slot && !Lapsed(p, nowMs) && (!latest || p.Seq > latest->Seq)) latest = &p;
    return latest;
}

std::array<bool, TPendingSignOns::PerSource> TPendingSignOns::ToldToOthers(const std::string& source,
                                                                          const std::string& address, int port,
                                                                          std::int64_t nowMs) const {
    std::array<bool, PerSource> told{};
    const auto it = bySource_.find(source);
    if (it == bySource_.end()) return told;
    // Another port at the same address counts as another client. The range check keeps the slot a
    // valid index.
    for (const auto& [client, p] : it->second)
        if (!(p.Address == address && p.Port == port) && !Lapsed(p, nowMs) && p.Slot >= 0 &&
            p.Slot < static_cast<int>(PerSource))
            told[static_cast<std::size_t>(p.Slot)] = true;
    return told;
}

void TPendingSignOns::Forget(const std::string& source, std::uint64_t seq) {
    EraseSeq(source, seq);
    DropOrder();
}

void TPendingSignOns::ForgetSlot(const std::string& source, int slot) {
    const auto it = bySource_.find(source);
    if (it == bySource_.end()) return;
    const std::size_t before = it->second.size();
    it->second.erase_if([slot](const auto&, const TPendingSignOn& p) { return p.Slot == slot; });
    Recount(source, before);
    DropOrder();
}

void TPendingSignOns::clear() {
    bySource_.clear();
    order_.clear();
    for (auto& sources : byCount_)
        sources.clear();
    // seq_ runs on, so a number from before the clear never matches a later sign-on.
    count_ = 0;
}

void TPendingSignOns::Age(const std::string& source, std::int64_t ms) {
    const auto it = bySource_.find(source);
    if (it != bySource_.end())
        for (auto& [client, p] : it->second)
            p.Ms -= ms;
}
