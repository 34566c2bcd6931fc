#pragma once
// Slows the guessing of secrets (user proofs of the check 1003, the apps'
// sign-on text and connection ids). A proof is checked only when every level
// that applies lets it through:
//
// | level            | keyed on                | bound (rows of common/Limits.h)                    |
// |------------------|-------------------------|----------------------------------------------------|
// | address          | source address, every   | "free wrong proofs" free, then a wait doubling     |
// |                  | secret it guesses       | "first proof wait" to "longest proof wait"; the    |
// |                  |                         | "wrong proofs refused"th refuses the address for   |
// |                  |                         | "address refused"                                  |
// | proved before    | address and target,     | proofs checked whatever others sent, at most       |
// |                  | "proved before"         | "proved before allowance" checked wrong ones per   |
// |                  |                         | address and "proved before allowance time"         |
// | newcomers' pool  | target, every address   | "pool checks" at once, one more every "pool        |
// |                  | not its guesser         | refill"; emptied by a wrong proof: locked "first   |
// |                  |                         | pool lock", doubling to "longest pool lock"        |
// | guessers' pool   | target, its guessers    | the same, on its own                               |
// | strangers'       | the engine, addresses   | "strangers' checks" quick checks a second (a       |
// | budget           | not proved before       | challenge younger than "quick proof") and as many  |
// |                  |                         | at a person's pace                                 |
//
// A proof with a valid device token (AdmitDeviceProof) passes none of these:
// it is checked in the token's own allowance ("device token allowance").
//
// - Address: a right proof forgets only the wrong proofs against the same
//   target (a user's name, or the apps' secret): an address that proves one
//   account and guesses another is slowed as a stranger. The system log says
//   once when an address is slowed and once when it is refused.
// - Proved before: an address that proved a target (a user's name, the apps'
//   sign-on text) within "proved before", at most "proved before per name"
//   per target (the one proved longest ago dropped first). Its allowance
//   starts afresh each "proved before allowance time"; its
//   right proofs give none back, so whoever shares the address gets no more.
// - Pools: a checked wrong proof for a target makes the address its guesser
//   for "guesser" ("refused proofs" the pool refused within "refused
//   guesser", for as long); a
//   guesser's proofs go to the guessers' pool, so the newcomers' pool is
//   locked by newcomers alone and one address locks it at most once a day.
//   Lock lengths are forgotten "pool locks forgotten" after the last lock
//   ended. A right
//   proof gives its check back. The log says once a lock when one begins.
// - Strangers' budget: beyond it a proof is refused unchecked, with one log
//   line each "budget line" counting the refusals. A right proof gives its
//   check back.
//
// The record of guessers holds at most "guessers' record" addresses; when full
// it drops the least guilty (fewest tries), and among those the one seen
// longest ago. The addresses proved before, the pools and the latest
// "guessers written" guessers are
// kept over an engine restart in a file beside the state file
// (ProofThrottleFilePath).
//
// A proof refused unchecked is answered as not checked (VisuSignOn.h), never
// as a wrong one; the refusal tells how long until a proof from that address
// for that target may be checked, as far as the engine can tell.
//
// The bounds' values are rows of the table of limits (common/Limits.h).

#include "common/Limits.h"

#include <chrono>
#include <string>
#include <string_view>

using TProofClock = std::chrono::steady_clock;

// The target of the apps' secrets (the sign-on text and connection ids).
inline const std::string ProofTargetApps = std::string("\x01") + "apps";

// How soon after its challenge a proof came (a secret without a challenge
// counts as quick).
enum class TProofPace { Quick, PersonsPace };
inline constexpr std::chrono::milliseconds PersonsPaceAfter = LimitTime("quick proof");

// What AdmitProof decided, handed back with the proof's outcome.
struct TProofAdmission {
    enum class TCharge { None, ProvedBefore, Newcomers, Guessers, Device };
    bool Admitted = false;
    // Refused: seconds until a proof from the address for the target may be
    // checked (at least 1).
    int WaitSeconds = 0;
    TCharge Charge = TCharge::None; // the allowance or pool the check came from
    bool FromBudget = false;        // it took a check of the strangers' budget
    TProofPace Pace = TProofPace::Quick;
    std::string DeviceMark; // the device token's mark the check came from (Charge Device)
    explicit operator bool() const { return Admitted; }
};

// The address alone may have a proof checked now (the per-address wait).
bool ProofAllowed(const std::string& address, TProofClock::time_point now = TProofClock::now());

// Every level: whether a proof from the address for the name (empty: a name
// no user has; ProofTargetApps: the apps' sign-on text) may be checked now.
TProofAdmission AdmitProof(const std::string& address, const std::string& name,
                           TProofPace pace = TProofPace::Quick,
                           TProofClock::time_point now = TProofClock::now());
// A proof that carries a device token's mark (DeviceMark: the token, the name
// and the user's password): when the name keeps that mark, the proof is checked
// in the token's own allowance ("device token allowance"), whatever others
// at the address do (its wait, the pools, the strangers' budget); beyond the
// allowance it waits for the next hour. A mark the name does not keep (none, a
// token that ended, a password changed since) goes to AdmitProof.
TProofAdmission AdmitDeviceProof(const std::string& address, const std::string& name, const std::string& mark,
                                 TProofPace pace = TProofPace::Quick,
                                 TProofClock::time_point now = TProofClock::now());
// A device token given at a successful sign-on: the name keeps its mark for
// "device token" after its last right proof, at most "device tokens per name"
// a name (the one used longest ago ends first); kept in the file.
void KeepDeviceMark(const std::string& name, const std::string& mark,
                    TProofClock::time_point now = TProofClock::now());
// The outcome of a checked proof. A wrong one counts for the address and,
// when it names a user of the project (or ProofTargetApps), for the target.
void ProofFailed(const std::string& address, const std::string& name, const TProofAdmission& admission,
                 TProofClock::time_point now = TProofClock::now());
// A wrong connection id of the apps: counts for the address alone.
void ProofFailed(const std::string& address, TProofClock::time_point now = TProofClock::now());
// A right proof of the name (ProofTargetApps: of the apps' sign-on text):
// forgets the address's wrong proofs against that target only, gives the
// check back and makes (or keeps) the address proved before for the target.
void ProofPassed(const std::string& address, const std::string& name, const TProofAdmission& admission,
                 TProofClock::time_point now = TProofClock::now());
// The address gave a wrong proof in the last 10 minutes that no right proof
// of the same target forgot.
bool ProofSuspect(const std::string& address, TProofClock::time_point now = TProofClock::now());
// The address proved the target before (within "proved before") and has
// allowance left this "proved before allowance time".
bool ProofProvedBefore(const std::string& address, const std::string& name,
                       TProofClock::time_point now = TProofClock::now());
// A right proof of the user got a client slot: she signed on lately for
// "proved before" (kept in the file, written again "proved before written"
// after the last at the earliest).
void SignedOnWithSlot(const std::string& name, TProofClock::time_point now = TProofClock::now());
// A right proof of the user got a slot within "proved before" (across
// restarts: the file). A right proof that got none counts for nothing here.
bool SignedOnLately(const std::string& name, TProofClock::time_point now = TProofClock::now());
// Forgets every address, name and budget, and the file that keeps them.
void ResetProofThrottle();

// The file of what the throttle keeps for an engine file: beside its state file.
std::string ProofThrottleFilePath(std::string_view engineFile);
// Reads what was kept at path (none when it is missing) in place of the
// addresses proved before, unless it was read from there already (the
// temporary files a cut-short write left beside it are removed); each change
// is written there from then on (0600). Times are kept as offsets from the
// writing and aged by the wall time since: a clock set back ages nothing, a
// stop counts at most a day; a pool's lock ends at most its longest length
// from now. A file that cannot be read, is not a regular file, is no state
// file or is writable by others (a group but the owner's own: her primary
// group, named as she is, with no other member) is not read: it is kept aside
// as "<path>.refused-<why>" and the log says so and what starts empty, as it
// counts bad lines and times taken at their bounds; at most "proof file read" are read.
void LoadProofThrottleFile(const std::string& path, TProofClock::time_point now = TProofClock::now());
// Tests: the wall clock the file's times are read against (null: the system's).
void SetProofWallClock(std::chrono::system_clock::time_point (*clock)());
