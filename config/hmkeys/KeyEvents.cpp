/*
 * Turns device events into verdicts for two waits, learning a key's address and registering a key,
 * and supplies the German texts shown around them. The functions keep no state: the caller passes
 * in the row's address, what it has written so far and the registered address, then acts on the
 * returned step. Both verdicts share the press test, but registration accepts one more datapoint.
 */
#include "config/hmkeys/KeyEvents.h"

namespace quintor {

using namespace Qt::StringLiterals;

namespace hmkeys {

bool IsLearnedPress(const QString& datapoint) {
    return datapoint == u"PRESS_SHORT"_s || datapoint == u"PRESS_LONG"_s || datapoint == u"SEQUENCE_OK"_s;
}

LearnStep LearnVerdict(const QString& datapoint, const QString& sender, const QString& current,
                       const QString& written) {
    // This comes first so that an empty sender can never equal a blank row and end the wait as
    // Same.
    if (!IsLearnedPress(datapoint) || sender.isEmpty()) return LearnStep::Skip;
    if (sender == current) return LearnStep::Same;
    // current stays as it was when the wait began, so a repeated event from the address just
    // written is recognised through written and does not fill a second row.
    if (current.trimmed().isEmpty()) return sender == written ? LearnStep::Skip : LearnStep::TakeBlank;
    return LearnStep::Ask;
}

bool SameDevice(const QString& sender, const QString& registered) {
    const qsizetype colon = registered.indexOf(u':');
    // Rejects a missing colon (-1) and a leading one (0), whose empty prefix would match every
    // sender.
    if (colon < 1) return false;
    // With ABC0001234:3 registered the colon is at 10, so ABC0001234:0 matches on its first ten
    // characters.
    return sender.size() >= colon && QStringView(sender).left(colon) == QStringView(registered).left(colon);
}

RegisterStep RegisterVerdict(const QString& datapoint, const QString& sender, const QString& registered) {
    // Compared by device, since this event may carry another channel than the key's; a press below
    // must match the full address.
    if (datapoint == u"CONFIG_PENDING"_s)
        return SameDevice(sender, registered) ? RegisterStep::ConfigPending : RegisterStep::Skip;
    const bool press = IsLearnedPress(datapoint) || datapoint == u"PRESS"_s;
    return press && sender == registered ? RegisterStep::Registered : RegisterStep::Skip;
}

KeyRegistrationEnd KeyRegistrationKind(const QString& modTyp) {
    if (modTyp == u"HmIP-MIO16-PCB"_s) return KeyRegistrationEnd::AtOnce;
    if (modTyp == u"HmIP-WRCD"_s) return KeyRegistrationEnd::PressOnDevice;
    return KeyRegistrationEnd::WaitForPress;
}

QString LearnPrompt() {
    return u"Warte auf Adresse\nBitte betätigen Sie die ausgewählte Taste"_s;
}

QString RowWithoutChannel(int row) {
    return u"Die Zeile %1 gehört zu keinem eigenen Kanal des Moduls, eine Adresse kann dort nicht gespeichert "
           u"werden."_s.arg(row);
}

QString LearnQuestion(const QString& sender) {
    return u"Es wurde die Adresse %1 empfangen, soll diese in die aktuelle Zeile eingesetzt werden?"_s.arg(
        sender);
}

QString KeyRegisterPrompt() {
    return u"Bitte betätigen Sie die aktuelle Taste, falls angefordert vorher die Konfigurationstaste"_s;
}

QString ConfigPendingPrompt() {
    return u"Bitte betätigen Sie die Konfigurationstaste und nach einigen Sekunden dann die aktuelle Taste"_s;
}

QString KeyRegistered() {
    return u"Taste erfolgreich registriert"_s;
}

QString PressOnDeviceText() {
    return u"Drücken Sie jetzt die ausgewählte Taste am Gerät um die Registrierung abzuschliessen."_s;
}

QString RegistrationRefused(const QString& gatewayAddress, int port) {
    return u"Anforderung zur Registrierung von Gateway abgelehnt."_s + u"IP = "_s + gatewayAddress +
           u", Port = "_s + QString::number(port);
}

} // namespace hmkeys

} // namespace quintor
