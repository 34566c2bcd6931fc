#include "config/hmkeys/ModuleRegistration.h"

#include "config/model/UserPrompts.h"

namespace quintor {

using namespace Qt::StringLiterals;

namespace hmkeys {

QString ModuleRegisteredText(std::uint32_t modId) {
    if (modId == 6430)
        return u"Registrierung erfolgreich. Wählen Sie nun im Menü \"Zentrale\" des Displaywandtasters die "
               u"Aktion "
               u"\"Übernehmen\" aus damit die einzelnen Positionen aktiviert werden."_s;
    return u"Modul erfolgreich regisriert. Wenn die Konfigurationstaste des Geräts zum Start der "
           u"Registrierung "
           u"gerückt werden musste betätigen Sie jetzt die Konfigurationstaster um die Registrierung "
           u"abzuschliessen."_s;
}

ModuleRegistrationResult RegisterModule(const QList<ModuleChannel>& channels, std::uint32_t modId,
                                        const ModuleRegistrationCalls& calls, UserPrompts& prompts) {
    const auto pause = [&](int ms) {
        if (calls.pause) calls.pause(ms);
    };
    for (qsizetype i = 0; i < channels.size(); ++i) {
        const ModuleChannel& channel = channels[i];
        if (!(calls.atGateway && calls.atGateway(channel))) {
            if (i == 0) {
                prompts.showMessage(MessageKind::Error, u"Fehler bei Registrierung. Abbruch."_s);
                return ModuleRegistrationResult::Aborted;
            }
            pause(1000);
            if (!calls.atCentral || calls.atCentral(channel) < 0)
                prompts.showMessage(MessageKind::Warning,
                                    u"Fehler bei Registrierung des Kanals "_s + channel.address +
                                        u"\nDie Registrierung muss erneut durchgeführt werden."_s);
        }
        pause(300);
    }
    prompts.showMessage(MessageKind::Information, ModuleRegisteredText(modId));
    return ModuleRegistrationResult::Done;
}

} // namespace hmkeys

} // namespace quintor
