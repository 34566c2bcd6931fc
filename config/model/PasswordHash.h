// Stored form of the passwords only this program checks (security levels, the
// project password): "$pbkdf2-sha256$<rounds>$<salt hex>$<hash hex>". Older
// project files hold them in clear; such a text is told apart by not having
// this form and is still accepted by the check.
#pragma once

#include <QString>

namespace quintor {

// A salted hash of the password (PBKDF2-HMAC-SHA256, a fresh random salt each time).
QString HashProjectPassword(const QString& password);
// True when stored is in the hashed form.
bool IsHashedPassword(const QString& stored);
// True when entry is the password stored: stored hashed, or in the clear form of
// older files (compared as the text stands). An empty stored text matches nothing.
bool CheckPasswordAgainstStored(const QString& entry, const QString& stored);
// The hashed form of stored: unchanged when already hashed or empty, else hashed.
QString HashedStoredPassword(const QString& stored);

struct TEinstData;
// Replaces clear level passwords and a clear project password (trimmed) by their
// hashes; true when any was replaced.
bool HashClearPasswords(TEinstData& e);

} // namespace quintor
