/*
 * Derives a key from the password with the parameters a challenge carries and answers challenges
 * with an HMAC under that key. derive does the slow work once; proof and checkRequest reuse the
 * key as long as fits finds the same parameters in the new challenge. A challenge that cannot be
 * used leaves the key empty, and everything built on it then returns empty text.
 */
#include "client/model/UserProof.h"

#include "common/qt/QtCp1252.h"
#include "common/qt/QtNumbers.h"

#include <QMessageAuthenticationCode>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <utility>

namespace lumara {

namespace {

const QString kScheme = QStringLiteral("$pbkdf2-sha256$");
// The length of one SHA-256 output, so PBKDF2 computes a single block.
constexpr int kKeyBytes = 32;

QByteArray Bytes(const QString& text) {
    const std::string bytes = toCp1252(text);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The derivation's parameters of a challenge text: from "$pbkdf2-sha256$" on.
QString Parameters(const QString& challenge) {
    // The digits in front of the scheme are cut off, so two challenges differing only there
    // compare equal in fits.
    const int at = static_cast<int>(challenge.indexOf(kScheme));
    return at < 0 ? QString() : challenge.mid(at);
}

// Overwrites before releasing, as clear alone would leave the bytes in freed memory. The array
// must not be shared: data() would detach it and only the new copy would be overwritten.
void Wipe(QByteArray& bytes) {
    if (!bytes.isEmpty()) OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

} // namespace

TProofKey::TProofKey(TProofKey&& other) noexcept
    : name_(std::move(other.name_)), parameters_(std::move(other.parameters_)), key_(std::move(other.key_)) {
    other.key_.clear();
}

TProofKey& TProofKey::operator=(TProofKey&& other) noexcept {
    if (this != &other) {
        // Wipes the key held so far before it is replaced; without the self-test above, a
        // self-move would destroy it.
        clear();
        name_ = std::move(other.name_);
        parameters_ = std::move(other.parameters_);
        key_ = std::move(other.key_);
        other.key_.clear();
    }
    return *this;
}

TProofKey TProofKey::derive(const QString& name, const QString& password, const QString& challenge) {
    TProofKey result;
    const QString parameters = Parameters(challenge);
    const QStringList parts = parameters.mid(kScheme.size()).split(u'$');
    if (parameters.isEmpty() || parts.size() != 2) return result;
    const auto rounds = ParseIntText(parts[0]);
    // Checked before the derivation starts, since its running time grows with the rounds.
    if (!rounds || *rounds < 1 || *rounds > kMaxProofRounds) return result;
    const QString& saltHex = parts[1];
    if (saltHex.isEmpty() || saltHex.size() % 2 != 0) return result;
    // fromHex skips characters that are not hex digits without an error, so they are refused
    // beforehand; capital letters are refused too.
    for (const QChar c : saltHex)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return result;
    // With the name in the salt, two users with the same password get different keys.
    const QByteArray salt = QByteArray::fromHex(saltHex.toLatin1()) + Bytes(name);
    QByteArray secret = Bytes(password);
    QByteArray key(kKeyBytes, '\0');
    const bool derived = PKCS5_PBKDF2_HMAC(secret.constData(), static_cast<int>(secret.size()),
                                           reinterpret_cast<const unsigned char*>(salt.constData()),
                                           static_cast<int>(salt.size()), *rounds, EVP_sha256(), kKeyBytes,
                                           reinterpret_cast<unsigned char*>(key.data())) == 1;
    // Wiped before the result is looked at, so the failure path is covered as well.
    Wipe(secret);
    if (!derived) {
        Wipe(key);
        return result;
    }
    result.name_ = name;
    result.parameters_ = parameters;
    result.key_ = std::move(key);
    return result;
}

bool TProofKey::fits(const QString& challenge) const {
    return !key_.isEmpty() && Parameters(challenge) == parameters_;
}

QString TProofKey::proof(const QString& challenge) const {
    if (!fits(challenge)) return {};
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(Bytes(challenge), key_, QCryptographicHash::Sha256).toHex());
}

QString TProofKey::checkRequest(int slot, const QString& challenge) const {
    const QString mac = proof(challenge);
    return mac.isEmpty() ? QString() : QString::number(slot) + u';' + name_ + u';' + mac;
}

void TProofKey::clear() {
    Wipe(key_);
    name_.clear();
    parameters_.clear();
}

QString UserProof(const QString& name, const QString& password, const QString& challenge) {
    // The temporary key lives until the end of this expression, and its destructor then wipes it.
    return TProofKey::derive(name, password, challenge).proof(challenge);
}

} // namespace lumara
