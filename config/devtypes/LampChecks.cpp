/*
 * Checks the entered address and key of a lamp gateway and supplies the messages and the probe for
 * asking it. The functions only return texts or bytes; showing them and deciding whether to go on
 * is left to the caller.
 */
#include "config/devtypes/LampChecks.h"

#include "config/devtypes/HueReplies.h"

namespace quintor {

namespace {

bool AddressTooShort(const QString& address) {
    // The shortest dotted IPv4 address, four single digits and three dots, has 7 characters.
    // Nothing but the length is tested.
    return address.size() < 7;
}

} // namespace

QStringList HueEntryFaults(const QString& address, const QString& key) {
    QStringList faults;
    if (AddressTooShort(address))
        faults << QStringLiteral(
            "Die IP-Adresse der Philips-Hue-Bridge ist nicht korrekt. Bitte prüfen Sie die "
            "Einstellungen im Reiter Gateway des Hardwarefensters.");
    // The checks add up: a key of 10 characters with a blank in it gives this fault and the
    // refusal below.
    if (key.size() < 32)
        faults << QStringLiteral("Keine Zugriffsschlüssel für die Philips-Hue-Bridge vorhanden. Die "
                                 "Philips-Hue-Bridge muss im Reiter Gateway des Hardwarefensters angemeldet "
                                 "werden.");
    // An empty key is missing, not wrong.
    if (!key.isEmpty() && !HueKeyUsable(key)) faults << HueKeyRefusedText();
    return faults;
}

QStringList LightifyEntryFaults(const QString& address) {
    if (!AddressTooShort(address)) return {};
    return {
        QStringLiteral("Die IP-Adresse des Osram-Lightify-Gateways ist nicht korrekt. Bitte prüfen Sie die "
                       "Einstellungen im Reiter Gateway des Hardwarefensters.")};
}

QString HueBridgeNotFoundText() {
    return QStringLiteral(
        "Philips Hue Bridge nicht gefunden, bitte überprüfen Sie die angegebene IP-Adresse.");
}

QString HueNoReplyText(const QString& name, const QString& address) {
    return QStringLiteral("Keine Antwort von der Philips Hue Bridge %1 (%2), bitte prüfen Sie die "
                          "Netzwerkverbindung und ob die Bridge eingeschaltet ist.")
        .arg(name, address);
}

QString LightifyNotReachedText() {
    return QStringLiteral("Fehler bei Verbindungsaufbau, bitte überprüfen Sie die IP-Adresse des Gateways.");
}

QByteArray LightifyProbe() {
    // The length must be given because the second byte is zero and would otherwise end the data
    // after one byte. It covers two length bytes and the 7 that follow.
    return QByteArray("\x07\x00\x01\x13\x01\x02\x03\x04\x01", 9);
}

} // namespace quintor
