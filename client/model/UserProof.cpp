#include "client/model/UserProof.h"

#include "common/qt/QtCp1252.h"

#include <QMessageAuthenticationCode>

QString UserProof(const QString& password, const QString& challenge) {
    const std::string key = toCp1252(password);
    const std::string text = toCp1252(challenge);
    const QByteArray mac = QMessageAuthenticationCode::hash(
        QByteArray(text.data(), static_cast<qsizetype>(text.size())),
        QByteArray(key.data(), static_cast<qsizetype>(key.size())), QCryptographicHash::Sha256);
    return QString::fromLatin1(mac.toHex());
}

QString UserCheckRequest(int slot, const QString& name, const QString& password, const QString& challenge) {
    return QString::number(slot) + u';' + name + u';' + UserProof(password, challenge);
}
