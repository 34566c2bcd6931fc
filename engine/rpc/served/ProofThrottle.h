#pragma once
// Slows the guessing of secrets (user proofs of the check 1003, the apps'
// sign-on text and connection ids) on three levels:
//
// - Per source address: after 3 wrong proofs the next one is taken only after
//   a wait that doubles with each further wrong proof (1 s, 2 s, ... up to
//   30 s); a proof that comes earlier is refused unchecked. After 10 wrong
//   proofs the address is refused for 5 minutes. A right proof forgets the
//   address. The system log says once when an address is slowed and once
//   when it is refused, within one budget of lines for all addresses.
// - Per user name: after 10 wrong proofs for one name within 10 minutes, from
//   whatever addresses, proofs for it are checked only from clean addresses
//   (no wrong proof of their own in the last 10 minutes) until the window has
//   passed. The log says so once per window.
// - For the engine as a whole: at most 5 quick proofs a second are checked
//   (their challenge younger than 2 s: no person types that fast) and at most
//   5 at a person's pace, however many addresses send them; beyond that a
//   proof is refused unchecked, with one log line a minute counting the
//   refusals. A right proof gives its check back, so the budgets bound wrong
//   proofs.
//
// A right user from a clean address therefore gets in during an attack: her
// address is clean, so neither the address's wait nor her name's refusal of
// suspect addresses touches her, and a proof the budget refuses is answered
// as not checked (VisuSignOn.h), so her client signs on and proves again at
// once. Quick guesses from any number of addresses share the other budget.

#include <chrono>
#include <string>

using TProofClock = std::chrono::steady_clock;

// The address alone may have a proof checked now (the per-address wait).
bool ProofAllowed(const std::string& address, TProofClock::time_point now = TProofClock::now());
// How soon after its challenge a proof came (a secret without a challenge
// counts as quick).
enum class TProofPace { Quick, PersonsPace };
inline constexpr std::chrono::milliseconds PersonsPaceAfter{2000};

// All three levels: whether a proof from the address for the name (empty: a
// secret of no user) may be checked now. A true answer takes one check from
// the engine's budget of its pace.
bool AdmitProof(const std::string& address, const std::string& name, TProofPace pace = TProofPace::Quick,
                TProofClock::time_point now = TProofClock::now());
// The outcome of a checked proof. A wrong one counts for the address and,
// when given, the name (a user's of the project: the table keeps no other).
void ProofFailed(const std::string& address, TProofClock::time_point now = TProofClock::now());
void ProofFailed(const std::string& address, const std::string& name,
                 TProofClock::time_point now = TProofClock::now());
// A right proof: forgets the address and gives the check back to its budget.
void ProofPassed(const std::string& address, TProofPace pace = TProofPace::Quick);
// The address gave a wrong proof in the last 10 minutes.
bool ProofSuspect(const std::string& address, TProofClock::time_point now = TProofClock::now());
// Forgets every address, name and budget (engine start, tests).
void ResetProofThrottle();
