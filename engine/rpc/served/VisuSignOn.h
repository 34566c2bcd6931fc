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
// checked proof.
//
// With users a sign-on holds no slot: it waits for its proof beside the slots
// (PendingSignOns.h), its challenge derived from what it keeps with a secret
// of the run, and the slot it was told is given at a right proof. The slot
// told depends on the proved clients alone. A caller that never proves
// therefore keeps nobody out; "-1" means every slot is active with a proved
// user.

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
// Without users the slot is taken as the engine's clients always had it: the
// client's own (same address and port), else a free one, else one after every
// dormant slot was released; "-1" with all 8 active. Nobody's slot is taken
// over: a project without users trusts its whole network.
//
// With users the reply tells a slot (the client's own, else the first free
// one, else the first dormant one, each waiting client of the caller's
// address another while there are enough; strangers' sign-ons change nothing
// here) and the sign-on waits for its proof. Per address at most 8 wait (a
// sign-on of the same address and port replaces its own), at most 32,768 in
// all; a full table drops its oldest when that is older than 3 s, else a
// further one of an address that waits with several, else the new one is not
// kept (PendingSignOns.h).
std::string VisuSignOn(const std::string& argument, const std::string& projectVersion, const std::string& caller);
// Code 1002: "1" for another's slot, which stays as it is. Also ends the
// caller's wait for a proof on the slot.
std::string VisuSignOff(const std::string& argument, const std::string& caller);
// Code 1300: another's slot answers 3, as a slot not signed on.
int CheckVisuSignOn(const std::string& argument, const std::string& caller);
// The user check: the user's view rights (field 3 of its line) and the slot
// the sign-on told. A client that keeps device tokens gives a fifth field
// holding "T" and the token it holds (32 hex digits) in a sixth: a proof with a
// valid token is checked in the token's own allowance (ProofThrottle.h
// AdmitDeviceProof), and a right proof that got a slot without one is answered
// "@DTK:<new token>#<rights>". Otherwise
// - "*F" for a proof the engine checked and found wrong, or a name no user
//   has (wrong proofs count in the throttle, ProofThrottle.h);
// - "*R" for a proof the engine did not check: no sign-on of the caller
//   waits on that slot (none, lapsed after two minutes, given back, not kept
//   by a full table), the throttle refused it unchecked, or the slot went to
//   another proved client meanwhile. The client signs on again; it is no
//   wrong password. A client that adds a fourth field "W" gets "*R:seconds"
//   when the throttle held the proof back: the wait it tells.
// - for a right proof of a user on a new device when, after it, fewer slots
//   would be free than other users whose right proof got a slot within 14
//   days and who hold none (TUserShare): "*U" when she holds as many slots as
//   a user may, else "*K" (the slots left are kept for others; a client that
//   reads it gives a fifth field holding "K", others are told "*R"). A right
//   proof that got no slot makes nobody "signed on lately"; a user who never
//   gets one reserves nothing.
std::string VisuUserCheck(const std::string& argument, const std::string& caller);

// The joined view rights held at this address (RightsAt): "" when one of
// them may see every view; nothing when there is none.
std::optional<std::string> CheckedRightsAt(const std::string& address);

// True for a slot at this address whose user passed the check (or kept
// rights over a stop), or any slot there when the loaded project (also a
// stopped one, Tables.h ProjectUserLines) has no users.
bool SignedOnClientAt(const std::string& address);
// The same as a trust level for the trusted methods (SetSignedOnCheck).
TClientTrust ClientTrustAt(const std::string& address);
