/*
 * Turns clear passwords into salted PBKDF2 records and checks entries against them. One strict
 * parser decides, for the check and for both conversions, whether a stored text is already a
 * record; a text it refuses counts as a clear password. The record carries its own round count and
 * salt, so a check derives with those and not with the constants used for new records.
 */
#include "config/model/PasswordHash.h"

#include "common/qt/QtNumbers.h"
#include "config/model/SettingsData.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace quintor {

namespace {

const QString kPrefix = QStringLiteral("$pbkdf2-sha256$");
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr int kRounds = 1; // fuzzing builds: every input would pay 100,000 rounds a password
#else
constexpr int kRounds = 100000;
#endif
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

// An empty result means OpenSSL failed. It cannot be mistaken for a hash, which has kHashBytes
// bytes.
QByteArray derive(const QString& password, const QByteArray& salt, int rounds) {
    const QByteArray pw = password.toUtf8();
    QByteArray out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(pw.constData(), static_cast<int>(pw.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                          rounds, EVP_sha256(), kHashBytes, reinterpret_cast<unsigned char*>(out.data())) != 1)
        return {};
    return out;
}

struct Parsed {
    int rounds = 0;
    QByteArray salt;
    QByteArray hash;
};

// Wants exactly three fields after the prefix: rounds, salt, hash. The digits are tested first
// because fromHex skips foreign characters instead of refusing them. The upper limit on the rounds
// bounds the time one check can take; the hash must be 64 digits, the 32 bytes derive gives.
bool parse(const QString& stored, Parsed& p) {
    if (!stored.startsWith(kPrefix)) return false;
    const QStringList parts = stored.mid(kPrefix.size()).split(u'$');
    if (parts.size() != 3) return false;
    const auto rounds = ParseIntText(parts[0]);
    if (!rounds) return false;
    p.rounds = *rounds;
    if (p.rounds < 1 || p.rounds > 10'000'000) return false;
    for (const QString& h : {parts[1], parts[2]})
        for (QChar c : h)
            if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    p.salt = QByteArray::fromHex(parts[1].toLatin1());
    p.hash = QByteArray::fromHex(parts[2].toLatin1());
    return !p.salt.isEmpty() && p.hash.size() == kHashBytes;
}

} // namespace

QString HashProjectPassword(const QString& password) {
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1) return {};
    const QByteArray hash = derive(password, salt, kRounds);
    if (hash.isEmpty()) return {};
    return kPrefix + QString::number(kRounds) + u'$' + QString::fromLatin1(salt.toHex()) + u'$' +
           QString::fromLatin1(hash.toHex());
}

bool IsHashedPassword(const QString& stored) {
    Parsed p;
    return parse(stored, p);
}

bool CheckPasswordAgainstStored(const QString& entry, const QString& stored) {
    if (stored.isEmpty()) return false;
    Parsed p;
    if (!parse(stored, p)) return entry == stored;
    const QByteArray hash = derive(entry, p.salt, p.rounds);
    // The size test covers a failed derive, whose empty result then matches nothing. CRYPTO_memcmp
    // takes the same time wherever the bytes differ.
    return hash.size() == p.hash.size() && CRYPTO_memcmp(hash.constData(), p.hash.constData(), hash.size()) == 0;
}

QString HashedStoredPassword(const QString& stored) {
    if (stored.isEmpty() || IsHashedPassword(stored)) return stored;
    return HashProjectPassword(stored);
}

bool HashClearPasswords(TEinstData& e) {
    bool changed = false;
    for (QString& pw : e.PW)
        if (!pw.isEmpty() && !IsHashedPassword(pw)) {
            pw = HashProjectPassword(pw.left(SecurityPasswordMaxLength));
            changed = true;
        }
    if (!e.ProjPassw.isEmpty() && !IsHashedPassword(e.ProjPassw)) {
        // A project password of blanks only becomes empty, which means none, instead of the hash
        // of an empty text.
        const QString trimmed = e.ProjPassw.trimmed();
        e.ProjPassw = trimmed.isEmpty() ? QString() : HashProjectPassword(trimmed);
        changed = true;
    }
    return changed;
}

} // namespace quintor
