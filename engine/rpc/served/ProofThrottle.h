#pragma once
// Slows the guessing of secrets (user proofs of the check 1003, the apps'
// sign-on text and connection ids) on three levels:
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
// - Per user name: after 10 wrong proofs for one name within 10 minutes, from
//   whatever addresses, proofs for it are checked only from clean addresses
//   (no wrong proof of their own in the last 10 minutes that a right proof of
//   the same target has not forgotten) until the window has passed. The log
//   says so once per window.
// - The strangers' budget: proofs from addresses that are not clean share at
//   most 5 checks a second that come quickly (their challenge younger than
//   2 s: no person types that fast) and at most 5 at a person's pace, however
//   many addresses send them; beyond that a proof is refused unchecked, with
//   one log line a minute counting the refusals. A right proof gives its
//   check back. A clean address is checked outside that budget: its first
//   wrong proof makes it a suspect one.
//
// A right user from a clean address therefore gets her proof checked whatever
// strangers send: neither the address's wait, nor her name's refusal of
// suspect addresses, nor the strangers' budget touches her. A proof refused
// unchecked is answered as not checked (VisuSignOn.h), never as a wrong one.

#include <chrono>
#include <string>

using TProofClock = std::chrono::steady_clock;

// The target of the apps' secrets (the sign-on text and connection ids).
inline const std::string ProofTargetApps = std::string("\x01") + "apps";

// The address alone may have a proof checked now (the per-address wait).
bool ProofAllowed(const std::string& address, TProofClock::time_point now = TProofClock::now());
// How soon after its challenge a proof came (a secret without a challenge
// counts as quick).
enum class TProofPace { Quick, PersonsPace };
inline constexpr std::chrono::milliseconds PersonsPaceAfter{2000};

// All three levels: whether a proof from the address for the name (empty: a
// name no user has; ProofTargetApps: the apps' secrets) may be checked now.
// A true answer for an address that is not clean takes one check from the
// strangers' budget of its pace.
bool AdmitProof(const std::string& address, const std::string& name, TProofPace pace = TProofPace::Quick,
                TProofClock::time_point now = TProofClock::now());
// The outcome of a checked proof. A wrong one counts for the address and,
// when it names a user of the project, the name (the table keeps no other).
// Without a name: a wrong secret of the apps.
void ProofFailed(const std::string& address, TProofClock::time_point now = TProofClock::now());
void ProofFailed(const std::string& address, const std::string& name,
                 TProofClock::time_point now = TProofClock::now());
// A right proof of the name (ProofTargetApps: of the apps' secret): forgets
// the address's wrong proofs against that target only, and gives the check
// back to the budget it came from.
void ProofPassed(const std::string& address, const std::string& name, TProofPace pace = TProofPace::Quick,
                 TProofClock::time_point now = TProofClock::now());
// The address gave a wrong proof in the last 10 minutes that no right proof
// of the same target forgot.
bool ProofSuspect(const std::string& address, TProofClock::time_point now = TProofClock::now());
// Forgets every address, name and budget (engine start, tests).
void ResetProofThrottle();
