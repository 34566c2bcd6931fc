#pragma once
// The bounds a peer of the engine can meet, in one table: each row's name, its value
// (in the row's unit), the unit and the sentence of engine/MANUAL.md that states it,
// "{}" standing for the value as the manual writes it (LimitText). The code takes its
// bounds from here by name (LimitOf, at compile time: a name not in the table
// does not compile); a test holds the manual to the table. The server rows bound every
// server of common/xmlrpc: the engine's, and by default the history service's and the
// communication library's callback server's.
//
// Adding a bound: append a row (a name not used yet, the value, the unit, the sentence
// the manual says it in) and write the constant as `= LimitOf("name")` where it was;
// then the manual test names the sentence the manual must hold.

#include <array>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

enum class TLimitUnit { Count, Ms, Minutes, Hours, Days, Bytes };

struct TLimit {
    std::string_view Name;
    long long Value;
    TLimitUnit Unit;
    std::string_view Sentence; // of engine/MANUAL.md's "Limits", "{}": the value
};

inline constexpr std::array kLimits{
    // connections
    TLimit{"connections", 64, TLimitUnit::Count, "At most {} connections"},
    TLimit{"connections per address", 16, TLimitUnit::Count, "at most {} from one address"},
    TLimit{"kept places", 8, TLimitUnit::Count, "and {} of these places are kept for them"},
    TLimit{"rights share", 16, TLimitUnit::Count,
           "an address with rights (but the engine's own machine and the central) holds a share of {} connections"},
    TLimit{"stall grace", 1500, TLimitUnit::Ms, "taken nothing of its answer for {}"},
    TLimit{"stranger send buffer", 128 << 10, TLimitUnit::Bytes,
           "a stranger's send buffer is asked for {} (the kernel doubles it)"},
    TLimit{"crowded address", 60000, TLimitUnit::Ms,
           "a stranger address that lost a connection or was refused one within {} is crowding"},
    TLimit{"crowded addresses", 4096, TLimitUnit::Count,
           "at most {} crowding addresses are remembered (beyond, the one marked longest ago is forgotten)"},
    // deadlines
    TLimit{"silent", 10000, TLimitUnit::Ms, "A connection must send something within {}"},
    TLimit{"request", 30000, TLimitUnit::Ms, "a whole request must arrive within {} of its first byte"},
    TLimit{"idle", 60000, TLimitUnit::Ms, "an idle kept-alive connection is closed after {}"},
    TLimit{"answer not taken", 60000, TLimitUnit::Ms,
           "a connection whose peer takes (acknowledges) not one byte of its answer for {} is closed"},
    TLimit{"stranger answer", 30000, TLimitUnit::Ms, "a stranger's whole answer must be taken within {}"},
    TLimit{"stranger answer step", 1024, TLimitUnit::Bytes, "and one second more for each {} of it"},
    // outgoing jobs and mail
    TLimit{"job deadline", 30000, TLimitUnit::Ms,
           "a web request, SMS or script job of the central ends {} after it began with what came"},
    TLimit{"mail retry", 10000, TLimitUnit::Ms, "alarm mail a server refused for now is tried again after {}"},
    TLimit{"longest mail retry", 10, TLimitUnit::Minutes, "doubling up to {} between tries"},
    TLimit{"mail given up", 1, TLimitUnit::Hours, "and given up {} after its first try"},
    TLimit{"mail quit grace", 3000, TLimitUnit::Ms, "a quit gives the mails still waiting {}"},
    // sizes
    TLimit{"request size", 16 << 20, TLimitUnit::Bytes, "a body over {} with \"413\""},
    TLimit{"header size", 64 << 10, TLimitUnit::Bytes, "a header over {} with \"400 Bad Request\""},
    TLimit{"answer size", 8 << 20, TLimitUnit::Bytes, "one answer may be at most {}"},
    TLimit{"multicall calls", 10000, TLimitUnit::Count, "One `system.multicall` may hold at most {} calls"},
    TLimit{"stranger multicall calls", 1000, TLimitUnit::Count,
           "Such a caller's `system.multicall` holds at most {} calls"},
    TLimit{"stranger budget", 32 << 20, TLimitUnit::Bytes, "share one budget of {} for the whole engine"},
    TLimit{"stranger small hold", 64 << 10, TLimitUnit::Bytes, "a connection's first {} are never refused"},
    TLimit{"refused rest", 1 << 20, TLimitUnit::Bytes, "a rest of up to {} is read and dropped first"},
    // the log
    TLimit{"error lines", 20, TLimitUnit::Count, "Connection errors are logged at most {} a minute"},
    // looks at the central
    TLimit{"pong wait", 3000, TLimitUnit::Ms, "sends no \"PONG\" within {}"},
    TLimit{"pong wait after close", 1000, TLimitUnit::Ms, "({} when it closed the kept connection"},
    TLimit{"longest pong wait", 20000, TLimitUnit::Ms,
           "a central whose \"PONG\" came late is given that long and half as much again, at most {}"},
    TLimit{"kept connection watched", 6000, TLimitUnit::Ms,
           "a kept connection the central closed is watched anew for {}"},
    // registration at a central
    TLimit{"init retry", 1000, TLimitUnit::Ms, "a port whose \"init\" failed gets it again after {}"},
    TLimit{"longest init retry", 15000, TLimitUnit::Ms, "up to {} between tries"},
    TLimit{"init retry after refusal", 5000, TLimitUnit::Ms, "an HTTP error status, waits at least {}"},
    TLimit{"init retry while away", 2000, TLimitUnit::Ms, "is tried at least every {} while its central is away"},
    TLimit{"first look", 1000, TLimitUnit::Ms, "is looked at {} later"},
    TLimit{"look period", 5000, TLimitUnit::Ms, "later, then every {};"},
    TLimit{"renewal", 900000, TLimitUnit::Ms, "is renewed every {} by default"},
    // client slots
    TLimit{"client slots", 8, TLimitUnit::Count, "with all {} active the sign-on answers \"-1\""},
    TLimit{"dormant rights", 120000, TLimitUnit::Ms,
           "a dormant slot (a push to it failed) keeps its user's rights for its address for {} after the failure"},
    // sign-ons that wait for their proof
    TLimit{"sign-ons per address", 8, TLimitUnit::Count, "at most {} sign-ons wait per address"},
    TLimit{"sign-ons", 32768, TLimitUnit::Count, "and {} in all"},
    TLimit{"young sign-on", 3000, TLimitUnit::Ms,
           "an address's only sign-on younger than {} is safe from a flood"},
    TLimit{"challenge life", 2, TLimitUnit::Minutes, "a challenge lives {}"},
    // user proofs: per address
    TLimit{"free wrong proofs", 3, TLimitUnit::Count,
           "an address's proofs are checked freely until {} have failed"},
    TLimit{"first proof wait", 1000, TLimitUnit::Ms, "then after a wait of {}"},
    TLimit{"longest proof wait", 30000, TLimitUnit::Ms, "doubling with each further wrong proof up to {}"},
    TLimit{"wrong proofs refused", 10, TLimitUnit::Count, "after {} wrong proofs the address is refused"},
    TLimit{"address refused", 5, TLimitUnit::Minutes, "the address is refused for {}"},
    TLimit{"guessers' record", 16384, TLimitUnit::Count, "the record of guessers holds at most {} addresses"},
    TLimit{"names per address", 64, TLimitUnit::Count,
           "each keeping at most {} names apart "
           "(beyond, the name tried longest ago counts as one no user has)"},
    // user proofs: per name
    TLimit{"proved before", 14, TLimitUnit::Days, "an address that proved a name within the last {}"},
    TLimit{"proved before per name", 16, TLimitUnit::Count, "has proved it before, at most {} per name"},
    TLimit{"proved before allowance", 5, TLimitUnit::Count, "with an allowance of {} checked wrong proofs"},
    TLimit{"proved before allowance time", 1, TLimitUnit::Hours, "per address and name within {}"},
    TLimit{"proved before written", 1, TLimitUnit::Hours,
           "a right proof is written to the file again {} after the last at the earliest"},
    TLimit{"names", 1024, TLimitUnit::Count, "at most {} names are kept with their pools"},
    // user proofs: device tokens
    TLimit{"device token allowance", 3, TLimitUnit::Count,
           "is checked in the token's own allowance of {} checked wrong proofs"},
    TLimit{"device token allowance time", 1, TLimitUnit::Hours, "per token within {}"},
    TLimit{"device token", 30, TLimitUnit::Days, "a device token ends {} after its last right proof"},
    TLimit{"device tokens per name", 16, TLimitUnit::Count,
           "at most {} device tokens are kept per name (beyond, the one used longest ago ends)"},
    TLimit{"pool checks", 5, TLimitUnit::Count, "each name's two pools check {} at once"},
    TLimit{"pool refill", 2, TLimitUnit::Minutes, "and one more every {}"},
    TLimit{"first pool lock", 2, TLimitUnit::Minutes, "a wrong proof that empties one locks it for {}"},
    TLimit{"longest pool lock", 64, TLimitUnit::Minutes, "doubling with each further lock up to {}"},
    TLimit{"pool locks forgotten", 1, TLimitUnit::Hours, "forgotten {} after the last lock ended"},
    TLimit{"guesser", 1, TLimitUnit::Days,
           "an address is a name's guesser for {} after a checked wrong proof"},
    TLimit{"refused guesser", 1, TLimitUnit::Hours, "or for {} after"},
    TLimit{"refused proofs", 3, TLimitUnit::Count,
           "after {} proofs the name's pool refused within that time"},
    // user proofs: the strangers' budget
    TLimit{"strangers' checks", 5, TLimitUnit::Count,
           "the strangers' budget checks {} proofs a second of each pace"},
    TLimit{"quick proof", 2000, TLimitUnit::Ms, "(a quick one comes less than {} after its challenge)"},
    TLimit{"budget line", 1, TLimitUnit::Minutes, "the refusals counted in one log line {}"},
    // user proofs: the file kept over a restart
    TLimit{"guessers written", 4096, TLimitUnit::Count,
           "the file kept over a restart keeps the latest {} guessers"},
    TLimit{"proof file read", 4 << 20, TLimitUnit::Bytes, "at most {} of it are read"},
    TLimit{"proof file line", 512, TLimitUnit::Bytes, "a line longer than {} is a bad line"},
    TLimit{"stop counted", 1, TLimitUnit::Days, "and a stop counts at most {}"},
    // the callers' lines of the system log
    TLimit{"caller lines", 20, TLimitUnit::Count, "have a budget of {} lines a minute per cause"},
    TLimit{"caller text", 300, TLimitUnit::Count, "carry a caller's text cut to {} characters"},
    // the apps' connections
    TLimit{"app connections", 6, TLimitUnit::Count, "or \"-2\" when all {} connections are in use"},
    TLimit{"app change text", 128000, TLimitUnit::Count,
           "\"*OVERFLOW\" after more than {} characters without a poll"},
    TLimit{"app silence", 30000, TLimitUnit::Ms,
           "An app silent for more than {} is signed off at the next full minute"},
};

// The value of the row of that name; at compile time only, so a missing name is an error.
consteval long long LimitOf(std::string_view name) {
    for (const TLimit& limit : kLimits)
        if (limit.Name == name) return limit.Value;
    throw "no such limit"; // not a constant expression: the name is not in kLimits
}

// The row of that name, for its text (LimitText).
consteval const TLimit& LimitRow(std::string_view name) {
    for (const TLimit& limit : kLimits)
        if (limit.Name == name) return limit;
    throw "no such limit";
}

// The value of a row of time (ms, minutes, hours, days) as a duration.
consteval std::chrono::milliseconds LimitTime(std::string_view name) {
    const TLimit& limit = LimitRow(name);
    switch (limit.Unit) {
    case TLimitUnit::Ms:
        return std::chrono::milliseconds(limit.Value);
    case TLimitUnit::Minutes:
        return std::chrono::minutes(limit.Value);
    case TLimitUnit::Hours:
        return std::chrono::hours(limit.Value);
    case TLimitUnit::Days:
        return std::chrono::hours(24 * limit.Value);
    default:
        throw "not a time"; // a count or a size
    }
}

// The value as the manual writes it: "1,000", "1.5 s", "60 s", "250 ms", "5 minutes",
// "an hour", "14 days", "8 MB", "64 KB", "300 bytes".
std::string LimitText(const TLimit& limit);
// The row's sentence with its value in it.
std::string LimitSentence(const TLimit& limit);
