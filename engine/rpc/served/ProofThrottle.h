#pragma once
// Slows the guessing of secrets (user proofs of the check 1003, the apps'
// sign-on text and connection ids) on four levels:
//
// - Per source address, over every secret it guesses (each user's name, the
//   names no user has, the apps' secrets): after 3 wrong proofs the next one
//   is taken only after a wait that doubles with each further wrong proof
//   (1 s, 2 s, ... up to 30 s); a proof that comes earlier is refused
//   unchecked. After 10 wrong proofs the address is refused for 5 minutes,
//   then starts afresh. A right proof forgets only the wrong proofs against
//   the same target (the same user's name, or the apps' secret): an address
//   that proves one account and guesses another is slowed exactly as a
//   stranger. The system log says once when an address is slowed and once
//   when it is refused, within one budget of lines for all addresses.
// - Known addresses: an address that proved a target (a user's name, the
//   apps' sign-on text) within the last 14 days is known for it (at most 16
//   per target, the one proved longest ago dropped first; kept across an
//   engine restart in a file beside the state file, KnownProofAddressesPath).
//   It keeps an allowance of its own: its proofs for that target are checked
//   whatever others sent (only its own address's wait applies), until it has
//   made 5 wrong ones since its last right one, when it is known no more.
// - Per target, for every other address: the checked wrong proofs share the
//   target's budget, whatever the number of addresses. It has two pools, one
//   for the addresses the record of guessers holds as having tried the
//   target in the last hour (a checked wrong proof, or three proofs the
//   budget refused), one for every other address (a new one, or one the
//   record dropped: never better off than a guesser). Each pool checks 5
//   at once, then one more every 2 minutes; a wrong proof that empties it
//   locks it: no proof from its addresses is checked until the lock is over,
//   2 minutes, doubling with each further lock up to 64 minutes (forgotten an
//   hour after the last lock ended). So each pool checks at most 35 wrong
//   proofs in any hour (5 at once, 30 more at the pace of its refill), fewer
//   once it locks. A right proof gives its check back. The log says once a
//   lock when one begins.
// - The strangers' budget: proofs from addresses not known for their target
//   share at most 5 checks a second that come quickly (their challenge
//   younger than 2 s: no person types that fast) and at most 5 at a person's
//   pace, however many addresses send them; beyond that a proof is refused
//   unchecked, with one log line a minute counting the refusals. A right
//   proof gives its check back.
//
// The record of guessers holds at most 16,384 addresses; when full it drops
// the least guilty (fewest tries), and among those the one seen longest ago.
//
// A proof refused unchecked is answered as not checked (VisuSignOn.h), never
// as a wrong one; the refusal tells how long until a proof from that address
// for that target may be checked, as far as the engine can tell.

#include <chrono>
#include <string>
#include <string_view>

using TProofClock = std::chrono::steady_clock;

// The target of the apps' secrets (the sign-on text and connection ids).
inline const std::string ProofTargetApps = std::string("\x01") + "apps";

// How soon after its challenge a proof came (a secret without a challenge
// counts as quick).
enum class TProofPace { Quick, PersonsPace };
inline constexpr std::chrono::milliseconds PersonsPaceAfter{2000};

// What AdmitProof decided, handed back with the proof's outcome.
struct TProofAdmission {
    enum class TCharge { None, Known, Newcomers, Guessers };
    bool Admitted = false;
    // Refused: seconds until a proof from the address for the target may be
    // checked (at least 1).
    int WaitSeconds = 0;
    TCharge Charge = TCharge::None; // the allowance or pool the check came from
    bool FromBudget = false;        // it took a check of the strangers' budget
    TProofPace Pace = TProofPace::Quick;
    explicit operator bool() const { return Admitted; }
};

// The address alone may have a proof checked now (the per-address wait).
bool ProofAllowed(const std::string& address, TProofClock::time_point now = TProofClock::now());

// Every level: whether a proof from the address for the name (empty: a name
// no user has; ProofTargetApps: the apps' sign-on text) may be checked now.
TProofAdmission AdmitProof(const std::string& address, const std::string& name,
                           TProofPace pace = TProofPace::Quick,
                           TProofClock::time_point now = TProofClock::now());
// The outcome of a checked proof. A wrong one counts for the address and,
// when it names a user of the project (or ProofTargetApps), for the target.
void ProofFailed(const std::string& address, const std::string& name, const TProofAdmission& admission,
                 TProofClock::time_point now = TProofClock::now());
// A wrong connection id of the apps: counts for the address alone.
void ProofFailed(const std::string& address, TProofClock::time_point now = TProofClock::now());
// A right proof of the name (ProofTargetApps: of the apps' sign-on text):
// forgets the address's wrong proofs against that target only, gives the
// check back and makes (or keeps) the address known for the target.
void ProofPassed(const std::string& address, const std::string& name, const TProofAdmission& admission,
                 TProofClock::time_point now = TProofClock::now());
// The address gave a wrong proof in the last 10 minutes that no right proof
// of the same target forgot.
bool ProofSuspect(const std::string& address, TProofClock::time_point now = TProofClock::now());
// The address is known for the target (proved it, allowance left).
bool ProofKnown(const std::string& address, const std::string& name,
                TProofClock::time_point now = TProofClock::now());
// Forgets every address, name and budget, and the file of the known ones.
void ResetProofThrottle();

// The file of the known addresses for an engine file: beside its state file.
std::string KnownProofAddressesPath(std::string_view engineFile);
// Reads the known addresses from path (none when it is missing or unreadable)
// in place of those held, unless they were read from there already (the
// temporary files a cut-short write left beside it are removed); each change is written there from then on
// (0600, one line "target;address;seconds since the epoch;wrong proofs" each).
void LoadKnownProofAddresses(const std::string& path, TProofClock::time_point now = TProofClock::now());
