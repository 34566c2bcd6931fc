/*
 * Runs a module's registration as a chain of callbacks, one channel after the other.
 * RegisterModule puts everything the steps need into one shared run and starts channel 0; each
 * answer then starts the next step. The callbacks hold the run by shared pointer, so it lives
 * until the last of them is dropped. If a call lets its callback go unanswered, the chain just
 * stops and done is not called.
 */
#include "config/hmkeys/ModuleRegistration.h"

#include "config/model/UserPrompts.h"

#include <memory>
#include <utility>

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

namespace {

// The steps' state, shared by the callbacks until the last one.
struct ModuleRegistrationRun : std::enable_shared_from_this<ModuleRegistrationRun> {
    QList<ModuleChannel> channels;
    std::uint32_t modId = 0;
    ModuleRegistrationCalls calls;
    UserPrompts* prompts = nullptr;
    std::function<void(ModuleRegistrationResult)> done;

    // Without a pause function the next step runs at once, nested in the current call.
    void after(int ms, std::function<void()> then) {
        if (calls.after)
            calls.after(ms, std::move(then));
        else
            then();
    }
    // An index past the end is the normal finish, so an empty channel list goes straight to the
    // final message and Done.
    void channel(qsizetype i) {
        if (i >= channels.size()) {
            prompts->showMessage(MessageKind::Information, ModuleRegisteredText(modId));
            finish(ModuleRegistrationResult::Done);
            return;
        }
        auto self = shared_from_this();
        const auto accepted = [self, i](bool ok) {
            if (ok) {
                self->after(300, [self, i] { self->channel(i + 1); });
                return;
            }
            // Only the first channel ends the run, and it gets no second try at the central
            // address. From index 1 on, a refusal leads to atCentral after 1000 ms.
            if (i == 0) {
                self->prompts->showMessage(MessageKind::Error, u"Fehler bei Registrierung. Abbruch."_s);
                self->finish(ModuleRegistrationResult::Aborted);
                return;
            }
            self->after(1000, [self, i] { self->atCentral(i); });
        };
        if (calls.atGateway)
            calls.atGateway(channels[i], accepted);
        else
            accepted(false);
    }
    void atCentral(qsizetype i) {
        auto self = shared_from_this();
        // A refusal here costs a warning with the channel's address, no more: the chain goes on to
        // i + 1 either way, so the result can be Done although channels were refused.
        const auto answered = [self, i](bool accepted) {
            if (!accepted)
                self->prompts->showMessage(MessageKind::Warning,
                                           u"Fehler bei Registrierung des Kanals "_s + self->channels[i].address +
                                               u"\nDie Registrierung muss erneut durchgeführt werden."_s);
            self->after(300, [self, i] { self->channel(i + 1); });
        };
        if (calls.atCentral)
            calls.atCentral(channels[i], answered);
        else
            answered(false);
    }
    void finish(ModuleRegistrationResult result) {
        // Emptying done before the call makes a second finish do nothing, and an empty done is
        // skipped.
        if (auto d = std::exchange(done, {})) d(result);
    }
};

} // namespace

void RegisterModule(const QList<ModuleChannel>& channels, std::uint32_t modId, ModuleRegistrationCalls calls,
                    UserPrompts& prompts, std::function<void(ModuleRegistrationResult)> done) {
    auto run = std::make_shared<ModuleRegistrationRun>();
    run->channels = channels;
    run->modId = modId;
    run->calls = std::move(calls);
    run->prompts = &prompts;
    run->done = std::move(done);
    run->channel(0);
}

} // namespace hmkeys

} // namespace quintor
