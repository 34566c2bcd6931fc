#pragma once
// Sign-ons in a project with users that wait for their proof. They hold no
// slot: a sign-on keeps only what the slot needs once a user proves (where
// pushes go, the kind and the push path, the slot it was told and when); its
// challenge is derived from these with a secret of the run (VisuSignOn.cpp),
// so nothing a proof is checked against is stored apart from them.
//
// Bounded per source address (a computer runs at most as many clients as
// there are slots: a source's new sign-on drops its own oldest, a bounded map
// of its clients) and in all, by a rule of the whole table:
// When the table is full it drops its oldest sign-on when that one is older
// than ProtectedMs, else the oldest of an address that waits with the most
// when that address waits with two or more; else the new sign-on is answered
// but not kept (its proof is not checked, "*R", and the client signs on
// again). So a flood from any number of addresses at any rate removes no
// address's only sign-on younger than ProtectedMs, up to Capacity /
// ProtectedMs sign-ons a second (about 10,900) none is refused, and beyond
// that a new sign-on is kept unless Capacity addresses each signed on once
// within ProtectedMs.

#include "common/BoundedMap.h"
#include "common/Limits.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

struct TPendingSignOn {
    std::string Source; // the caller's real source address
    std::string Address;
    int Port = 0;
    char Kind = 'V';
    std::string PushPath;
    std::int64_t Ms = 0; // steady milliseconds of the sign-on
    int Slot = 0;        // the slot number the sign-on answered
    std::uint64_t Seq = 0;
};

// Guarded by VisuClientLock (VisuClientSlots.h).
class TPendingSignOns {
public:
    static constexpr std::size_t PerSource = LimitOf("sign-ons per address");
    static constexpr std::size_t Capacity = LimitOf("sign-ons");
    // A client proves about 2 s after its sign-on (at a person's pace).
    static constexpr std::int64_t ProtectedMs = LimitTime("young sign-on").count();
    // A challenge serves one checked proof within this time.
    static constexpr std::int64_t LifeMs = LimitTime("challenge life").count();

    // The next sign-on's number (part of its challenge).
    std::uint64_t NextSeq() { return ++seq_; }
    // Keeps the sign-on in place of the same client's (source, address and
    // port); false when the table is full of sign-ons younger than ProtectedMs.
    bool Keep(TPendingSignOn entry);
    // The source's latest sign-on that told slot and has not lapsed at nowMs.
    const TPendingSignOn* Latest(const std::string& source, int slot, std::int64_t nowMs) const;
    // The slots told to the source's waiting clients other than (address, port).
    std::array<bool, PerSource> ToldToOthers(const std::string& source, const std::string& address,
                                             int port, std::int64_t nowMs) const;
    // Drops the sign-on (its challenge served a checked proof).
    void Forget(const std::string& source, std::uint64_t seq);
    // Drops the source's sign-ons told slot (the client gave the slot back).
    void ForgetSlot(const std::string& source, int slot);
    void clear();
    std::size_t size() const { return count_; }
    // Tests: the source's sign-ons as if made ms earlier.
    void Age(const std::string& source, std::int64_t ms);

private:
    // A source's waiting sign-ons, one per client (its address and port):
    // beyond PerSource its oldest goes, forgotten.
    struct TPerSource {
        static constexpr std::size_t Capacity = PerSource;
        static std::uint64_t Rank(const TPendingSignOn& p) { return p.Seq; }
    };
    using TSourceSignOns = TBoundedMap<std::pair<std::string, int>, TPendingSignOn, TPerSource>;

    void DropOrder();
    void EraseSeq(const std::string& source, std::uint64_t seq);
    // The source's count of waiting sign-ons went from before to its size now.
    void Recount(const std::string& source, std::size_t before);
    // Drops the oldest sign-on of an address that waits with the most, when
    // that is two or more.
    bool DropOneOfTheBusiest();

    std::unordered_map<std::string, TSourceSignOns> bySource_;
    // (sequence, source) in the order kept; entries replaced since are skipped.
    std::deque<std::pair<std::uint64_t, std::string>> order_;
    // The sources by their count of waiting sign-ons (index: the count).
    std::array<std::unordered_set<std::string>, PerSource + 1> byCount_;
    std::size_t count_ = 0;
    std::uint64_t seq_ = 0;
};
