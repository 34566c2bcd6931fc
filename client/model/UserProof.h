// The proof of a user check (engine command 1003): the user's password never leaves
// the client; only an HMAC-SHA256 over the engine's one-time challenge does, keyed
// with a PBKDF2-HMAC-SHA256 key of the password, so a captured challenge and proof
// cost a full derivation for every password guessed offline.
#pragma once

#include <QString>

namespace lumara {

// The most derivation rounds a challenge may ask for: ten times the engine's
// 100,000, about a second of one core. A challenge asking more (an engine that
// would keep the client busy) gets no proof.
inline constexpr int kMaxProofRounds = 1'000'000;

// The challenge text as the engine sends it after "@CHL:" is 64 hex digits followed
// by the derivation's parameters, "$pbkdf2-sha256$<rounds>$<salt hex>"; the salt of
// the derivation is the salt bytes followed by the user's name, and the HMAC covers
// the whole text. Texts go in as Windows-1252. Empty (a proof the engine refuses)
// when the challenge names no derivation or a bad one: a proof keyed with the
// password itself would be quick to test offline.
QString UserProof(const QString& name, const QString& password, const QString& challenge);
// The request text "slot;name;proof"; empty when the challenge gets no proof.
// It takes as long as the derivation: call it on a worker.
QString UserCheckRequest(int slot, const QString& name, const QString& password, const QString& challenge);

} // namespace lumara
