#pragma once
// Slows the guessing of user passwords (the check 1003) per source address:
// after 3 wrong proofs the next one is taken only after a wait that doubles
// with each further wrong proof (1 s, 2 s, ... up to 30 s); a proof that comes
// earlier is refused unchecked. After 10 wrong proofs the address is refused
// for 5 minutes. A right proof forgets the address. The system log says once
// when an address is slowed and once when it is refused.

#include <chrono>
#include <string>

using TProofClock = std::chrono::steady_clock;

// Whether a proof from the address may be checked now.
bool ProofAllowed(const std::string& address, TProofClock::time_point now = TProofClock::now());
// The outcome of a checked proof.
void ProofFailed(const std::string& address, TProofClock::time_point now = TProofClock::now());
void ProofPassed(const std::string& address);
// Forgets every address (engine start, tests).
void ResetProofThrottle();
