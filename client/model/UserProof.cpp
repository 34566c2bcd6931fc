#include "client/model/UserProof.h"

#include "common/qt/QtCp1252.h"
#include "common/qt/QtNumbers.h"

#include <QMessageAuthenticationCode>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace lumara {

namespace {

const QString kScheme = QStringLiteral("$pbkdf2-sha256$");
constexpr int kKeyBytes = 32;

QByteArray Bytes(const QString& text) {
    const std::string bytes = toCp1252(text);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The derived key of the parameters the challenge carries; empty when it carries none.
QByteArray DerivedKey(const QString& name, const QString& password, const QString& challenge) {
    const int at = static_cast<int>(challenge.indexOf(kScheme));
    if (at < 0) return {};
    const QStringList parts = challenge.mid(at + kScheme.size()).split(u'$');
    if (parts.size() != 2) return {};
    const auto rounds = ParseIntText(parts[0]);
    if (!rounds || *rounds < 1 || *rounds > kMaxProofRounds) return {};
    const QString& saltHex = parts[1];
    if (saltHex.isEmpty() || saltHex.size() % 2 != 0) return {};
    for (const QChar c : saltHex)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return {};
    const QByteArray salt = QByteArray::fromHex(saltHex.toLatin1()) + Bytes(name);
    const QByteArray secret = Bytes(password);
    QByteArray key(kKeyBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(secret.constData(), static_cast<int>(secret.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                          *rounds, EVP_sha256(), kKeyBytes, reinterpret_cast<unsigned char*>(key.data())) != 1)
        return {};
    return key;
}

} // namespace

QString UserProof(const QString& name, const QString& password, const QString& challenge) {
    QByteArray key = DerivedKey(name, password, challenge);
    if (key.isEmpty()) return {};
    const QByteArray mac = QMessageAuthenticationCode::hash(Bytes(challenge), key, QCryptographicHash::Sha256);
    OPENSSL_cleanse(key.data(), static_cast<size_t>(key.size()));
    return QString::fromLatin1(mac.toHex());
}

QString UserCheckRequest(int slot, const QString& name, const QString& password, const QString& challenge) {
    const QString proof = UserProof(name, password, challenge);
    if (proof.isEmpty()) return {};
    return QString::number(slot) + u';' + name + u';' + proof;
}

} // namespace lumara
