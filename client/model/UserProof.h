// The proof of a user check (engine command 1003): the user's password never leaves
// the client; only an HMAC-SHA256 over the engine's one-time challenge does.
#pragma once

#include <QString>

// Hex HMAC-SHA256 of the challenge text keyed with the password as Windows-1252.
QString UserProof(const QString& password, const QString& challenge);
// The request text "slot;name;proof".
QString UserCheckRequest(int slot, const QString& name, const QString& password, const QString& challenge);
