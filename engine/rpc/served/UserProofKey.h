#pragma once
// The key of a user proof (code 1003): PBKDF2-HMAC-SHA256 of the user's
// password, so that a captured challenge and proof cost a full derivation for
// every password guessed offline. The salt is a random one per engine run
// followed by the user's name; the rounds and the salt go to the client after
// the challenge ("@CHL:<64 hex>$pbkdf2-sha256$<rounds>$<salt hex>"), and the
// proof is the HMAC-SHA256 of that whole text keyed with the derived key.
// Derived keys are kept per name and password, so the engine derives once per
// user and run.

#include <string>
#include <string_view>

// HMAC-SHA256 of text keyed with key, as lower-case hex.
std::string HmacSha256Hex(std::string_view key, std::string_view text);

// The rounds of the derivation.
int UserProofRounds();
// "$pbkdf2-sha256$<rounds>$<salt hex>" of this run; empty when no random salt
// could be made.
std::string UserProofParameters();
// The proof of a user for a challenge text as sent (parameters included), in
// lower-case hex; empty when the derivation failed.
std::string UserProofHex(std::string_view name, std::string_view password, std::string_view challenge);
// The proof as a client computes it, from the parameters the challenge text
// carries; empty when it carries none (or bad ones) or the derivation failed.
std::string UserProofFromChallenge(std::string_view name, std::string_view password, std::string_view challenge);
