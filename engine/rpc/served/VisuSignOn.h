#pragma once
// Sign-on, sign-off and the checks of visualisation clients on the slot
// table, and the proof of a user's password.
//
// Passwords never leave the engine: the sign-on reply lists the users with an
// empty password field, followed by "@CHL:" and a random challenge (64 hex
// digits and the key derivation's parameters, UserProofKey.h) when the project
// has users. The client proves a user with CmdVisuUserCheck:
// "slot;name;proof", proof being HMAC-SHA256 of the challenge text keyed with
// the PBKDF2-derived key of the password, in hex. Each challenge serves one
// attempt.

#include "engine/rpc/served/CallerTrust.h"

#include <optional>
#include <string>
#include <string_view>

// The user lines ("User=name;scrambled password;views") as the reply carries
// them: "User=name;;views".
std::string UserLineWithoutPassword(std::string_view line);
// The password of a stored user line (unscrambled); empty when none.
std::string UserPassword(std::string_view line);
// Reverses the project's password scrambling (key character first).
std::string DescramblePassword(std::string_view scrambled);


// Every function takes the caller's real source address. A slot belongs to
// the address that signed on with it: only a caller from there renews it
// (1001 with the same address and port), signs it off, checks it (1300) or
// proves a user on it (1003); others get a neutral answer and change nothing.

// Code 1001, "address;port;kind[;token]"; the reply text. The address (where
// pushes go) must be the caller's own unless the caller is local or in the
// trusted networks ("*A" otherwise). Writes the "Signon Visu" log line. A
// token (16 to 64 hex digits) becomes the request path of every push to the
// slot ("/token") and the reply carries "@PTH:token" after the version,
// telling the client it may refuse pushes on any other path.
//
// Slots without a proved user (every slot in a project without users, there
// only for callers that are neither local nor trusted): one address keeps at
// most two besides the one it renews, its oldest go. With users such a slot
// is given back two minutes after its sign-on (a renewal keeps its age), and
// with every slot taken a new caller gets the oldest one whose challenge was
// spent on a proof that did not pass.
std::string VisuSignOn(const std::string& argument, const std::string& projectVersion, const std::string& caller);
// Code 1002: "1" for another's slot, which stays as it is.
std::string VisuSignOff(const std::string& argument, const std::string& caller);
// Code 1300: another's slot answers 3, as a slot not signed on.
int CheckVisuSignOn(const std::string& argument, const std::string& caller);
// The user check: the user's view rights (field 3 of its line), or "*F" for
// a slot not signed on by the caller, no challenge or one older than two
// minutes, an unknown user or a wrong proof. Wrong proofs and proofs on
// another's slot count in the throttle (ProofThrottle.h), which may refuse a
// proof unchecked. A right proof wakes a dormant slot.
std::string VisuUserCheck(const std::string& argument, const std::string& caller);

// The joined view rights of the active slots at this address whose user
// passed the check ("" when one of them may see every view); nothing when
// there is none.
std::optional<std::string> CheckedRightsAt(const std::string& address);

// True for an active slot at this address whose user passed the check, or
// any active slot there when the project has no users.
bool SignedOnClientAt(const std::string& address);
// The same as a trust level for the trusted methods (SetSignedOnCheck).
TClientTrust ClientTrustAt(const std::string& address);
