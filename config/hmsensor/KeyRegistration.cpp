// The editor's talk with the devices: the connection to the gateway and the PC's
// BidCoS service, learning a key's address from its press, and registering a key
// or the whole module at the gateway.

#include "config/hmsensor/TBinSensorF.h"

#include "config/devedit/AddressLearning.h"
#include "config/devedit/LearnCancelF.h"
#include "config/hmkeys/KeyEvents.h"
#include "config/hmkeys/ModuleRegistration.h"
#include "config/model/ProjectModel.h"
#include "config/peers/PeerRegistration.h"
#include "controls/Beep.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace quintor {

using namespace Qt::StringLiterals;

// OKBtn is included, so the dialog cannot be accepted by that button while a registration runs.
// Whoever turns the buttons off has to turn them on again on every way out.
void TBinSensorF::enableDeviceButtons(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{RecAdrBt, RegisterButtonBt, OKBtn})
        w->setEnabled(enabled);
}

void TBinSensorF::registerStep(const QString& prompt,
                               std::function<void(std::function<void(TValueUsageReport)>)> step,
                               std::function<void(TValueUsageReport)> done) {
    // An empty result means the user cancelled. Then the talk is closed here and done is not
    // called, which ends the caller's chain. With a result, done takes over and must itself turn
    // the buttons on and call End.
    learning_->Connect<TValueUsageReport>(
        prompt, std::move(step), [this, done = std::move(done)](std::optional<TValueUsageReport> result) {
            if (result) return done(*result);
            enableDeviceButtons(true);
            learning_->End();
        });
}

// Each connection step shows what it waits for in the cancel window, whose
// "Abbruch" ends the talk at once (without an error).
void TBinSensorF::EnsureConnection(std::function<void(bool)> done) {
    // The answers may arrive much later, when the registration object may be gone. QPointer turns
    // null in that case, which is why the steps below test it again just before they use it.
    const QPointer<TPeerRegistration> hardware = services_.registration;
    const TEinstData& e = model_.EinstData;
    const auto busy = [this] {
        status_->setText(u"Verbindung zu Zentrale wird aufgebaut"_s);
        // Draws the label immediately instead of with the next paint event, so the text is visible
        // even if the following call keeps the event loop waiting.
        status_->repaint();
    };
    // The peer the failure names: the gateway, then the central's BidCoS service.
    auto peer = std::make_shared<QString>();
    // The end: nothing when cancelled.
    const auto finish = [this, done, peer, hardware](std::optional<TGatewayRegistration> r) {
        status_->clear();
        // A cancelled step arrives as an empty optional and passes without a message; only a real
        // failure is shown.
        if (r && *r != TGatewayRegistration::Connected)
            model_.prompts().showMessage(MessageKind::Error,
                                         *r == TGatewayRegistration::NoCallbackServer
                                             ? (hardware ? hardware->callbackServerFailure()
                                                         : u"Fehler beim Starten des Verbindungsservers"_s)
                                             : u"Fehler beim Verbindungsaufbau mit "_s + *peer);
        // An empty optional compares unequal to Connected, so cancelling reports false like a
        // failure. The caller still has to end the talk.
        done(r == TGatewayRegistration::Connected);
    };
    // Then the PC's BidCoS service (unless switched off); r is the gateway's result.
    // Without a gateway the events can only come from the central, so the central
    // is asked anew each time even with the service switched off: a central that
    // went away is named at once instead of a wait for a press that cannot come.
    const bool viaCentral = !e.DeactivateBidCos || model_.HdwInterfList.count() == 0;
    // Copied, because the steps that use it run after this function has returned.
    const QString central = e.IPCentr;
    // Defined ahead of the gateway step, which receives it as its continuation. With a gateway in
    // the project and DeactivateBidCos set, viaCentral is false and the gateway's result is final;
    // with no gateway it is true whatever the switch says.
    const auto service = [this, hardware, viaCentral, central, busy, finish,
                          peer](std::optional<TGatewayRegistration> r) {
        status_->clear();
        // A failed or cancelled gateway step goes to finish unchanged. peer still names the
        // gateway then, as it is set to the central only below.
        if (!viaCentral || r != TGatewayRegistration::Connected) {
            finish(r);
            return;
        }
        *peer = u"der Zentrale "_s + central;
        busy();
        if (!hardware) {
            finish(TGatewayRegistration::Refused);
            return;
        }
        learning_->Connect<TGatewayRegistration>(
            u"Verbindung zur Zentrale %1 wird aufgebaut …"_s.arg(central),
            [hardware](std::function<void(TGatewayRegistration)> connected) {
                // Tested again, since the object can vanish between the check above and the moment
                // this step is started.
                if (!hardware) return connected(TGatewayRegistration::Refused);
                hardware->registerAtPcBidCos(2001, [connected](bool ok) {
                    connected(ok ? TGatewayRegistration::Connected : TGatewayRegistration::Refused);
                });
            },
            finish);
    };
    if (model_.HdwInterfList.count() > 0) {
        const QString name = InterfCB->currentText();
        // An empty selection is not looked up at all, so the message can tell "none chosen" from
        // "not in the project".
        const THdwInterface* gateway = name.isEmpty() ? nullptr : model_.HdwInterfList.find(name);
        if (!gateway) {
            status_->clear();
            model_.prompts().showMessage(MessageKind::Error,
                                         name.isEmpty() ? u"Kein Gateway gewählt"_s
                                                        : u"Das Gateway %1 ist nicht im Projekt"_s.arg(name));
            // Goes to done directly: the message is already out, and finish would add a second one
            // about a failed connection.
            done(false);
            return;
        }
        *peer = u"dem Gateway %1 (%2)"_s.arg(name, gateway->IPAdr);
        // The gateway is asked again each time, also when it answered before.
        if (!hardware) {
            finish(TGatewayRegistration::Refused);
        } else {
            busy();
            learning_->Connect<TGatewayRegistration>(
                u"Verbindung zum Gateway %1 (%2) wird aufgebaut …"_s.arg(name, gateway->IPAdr),
                [hardware, name](std::function<void(TGatewayRegistration)> connected) {
                    if (!hardware) return connected(TGatewayRegistration::Refused);
                    // The registration is found by the gateway's name; its IP address serves only
                    // the texts shown.
                    hardware->registerAtGateway(name, std::move(connected));
                },
                service);
        }
    } else {
        // There is no gateway step to wait for, so the chain starts as if one had succeeded. An
        // empty HdwInterfList also makes viaCentral true, so the central is asked next.
        service(TGatewayRegistration::Connected);
    }
}

// Fills the current row's address from the next key press. Begin opens the talk, EnsureConnection
// makes sure events can arrive, and Wait hands each event to the rule until its verdict ends the
// wait.
void TBinSensorF::RecAdrBtClick() {
    const int row = currentRow();
    // Begin stands last so that a row without a channel does not open a talk. Once it has
    // succeeded, every path has to reach End.
    if (!device(AktDevIdx) || !rowHasChannel(row) || !learning_->Begin()) return;
    // The row is fixed at the click, so the address lands there even if the selection moves during
    // the wait.
    EnsureConnection([this, row](bool connected) {
        if (!connected) {
            learning_->End();
            return;
        }
        RecAdrBt->setEnabled(false);
        RegisterButtonBt->setEnabled(false);
        // Read once before waiting. The rule compares with this old content even after it has
        // written a new address; written covers that case.
        const QString current = cell(2, row);
        // Shared, because the rule is a const function object that may be copied, yet has to
        // remember the address from one event to the next.
        auto written = std::make_shared<QString>();
        using Verdict = AddressLearning::Verdict;
        // Example: the cell is blank and "ABC0001234:1" sends PRESS_SHORT. The address is taken
        // and noted in written; a following PRESS_LONG from the same key gives Skip instead of
        // being taken again.
        const auto rule = [this, row, current, written](const EventRecord& record) -> Verdict {
            const QString sender = record.unquoted(2);
            switch (hmkeys::LearnVerdict(record.unquoted(3), sender, current, *written)) {
            case hmkeys::LearnStep::Skip:
                return Verdict::Next;
            case hmkeys::LearnStep::Same:
                Beep(BeepKind::Plain);
                return Verdict::End;
            case hmkeys::LearnStep::TakeBlank:
                takeAddress(row, sender);
                *written = sender;
                Beep(BeepKind::Plain);
                return Verdict::EndAfterCopy;
            case hmkeys::LearnStep::Ask:
                // Any answer but Yes leaves the cell as it was and keeps waiting, so the user can
                // press another key without starting over.
                if (model_.prompts().showMessage(MessageKind::Warning, hmkeys::LearnQuestion(sender),
                                                 MessageButtons::YesNo) != MessageAnswer::Yes)
                    return Verdict::Next;
                takeAddress(row, sender);
                return Verdict::End;
            }
            // Reached only by a value outside the enum; it gives the function a return on every
            // path.
            return Verdict::Next;
        };
        learning_->Wait(hmkeys::LearnPrompt(), rule, {RecAdrBt, RegisterButtonBt, OKBtn},
                        [this](bool) { learning_->End(); });
    });
}

// Registers the current row's key in up to four stages: connection, value usage report, the
// answer, and for some modules a wait for the press. The stages are written in reverse order
// because each lambda captures the one that follows it. Address, port and module type are read
// now, so later changes in the dialog do not affect a run under way.
void TBinSensorF::RegisterButtonBtClick() {
    TDevice* dev = device(AktDevIdx);
    if (!dev || !services_.registration || !learning_->Begin()) return;
    const TEinstData& e = model_.EinstData;
    const QString address = cell(2, currentRow());
    QString gatewayAddress;
    QString prompt = u"Taste wird angemeldet …"_s;
    // A gateway found under the selected name wins. Otherwise the report goes to the central's
    // address, provided its service is not switched off.
    if (const THdwInterface* gateway = model_.HdwInterfList.find(InterfCB->currentText())) {
        gatewayAddress = gateway->IPAdr;
        prompt =
            u"Taste wird beim Gateway %1 (%2) angemeldet …"_s.arg(InterfCB->currentText(), gatewayAddress);
    } else if (!e.DeactivateBidCos) {
        gatewayAddress = e.IPCentr;
        prompt = u"Taste wird bei der Zentrale %1 angemeldet …"_s.arg(gatewayAddress);
    }
    // The device's bus type doubles as the port number: a radio channel with BusTyp 2001 is
    // reported to port 2001.
    const int port = dev->BusTyp;
    // The device's own module comes first, then the editor's; the type decides below how the
    // registration ends.
    const QString modTyp = dev->ModulP ? dev->ModulP->ModTyp : ModulP ? ModulP->ModTyp : QString();
    // The steps, last first: the wait for the key's press ...
    const auto pressWait = [this, address] {
        using Verdict = AddressLearning::Verdict;
        const auto rule = [this, address](const EventRecord& record) -> Verdict {
            // The learning rule looks at the cell, this one at the registered address: a press
            // from another channel of the same device is passed over.
            switch (hmkeys::RegisterVerdict(record.unquoted(3), record.unquoted(2), address)) {
            case hmkeys::RegisterStep::Skip:
                return Verdict::Next;
            case hmkeys::RegisterStep::ConfigPending:
                // The device still needs its configuration key pressed. The new prompt goes to the
                // status line and to the open cancel window, and the wait goes on, because only
                // the key's own press completes the registration.
                status_->setText(hmkeys::ConfigPendingPrompt());
                learning_->cancelWindow()->ShowNewText(hmkeys::ConfigPendingPrompt());
                return Verdict::Next;
            case hmkeys::RegisterStep::Registered:
                Beep(BeepKind::Plain);
                model_.prompts().showMessage(MessageKind::Information, hmkeys::KeyRegistered());
                return Verdict::End;
            }
            return Verdict::Next;
        };
        learning_->Wait(hmkeys::KeyRegisterPrompt(), rule, {RecAdrBt, RegisterButtonBt, OKBtn},
                        [this](bool) { learning_->End(); });
    };
    // ... the gateway's answer to the value usage ...
    const auto reported = [this, gatewayAddress, port, modTyp, pressWait](TValueUsageReport result) {
        // A refusal ends the run here, so this path has to undo both the locked buttons and the
        // open talk. The message names the address and port that were asked.
        if (result == TValueUsageReport::Refused) {
            model_.prompts().showMessage(MessageKind::Warning, hmkeys::RegistrationRefused(gatewayAddress, port));
            enableDeviceButtons(true);
            learning_->End();
            return;
        }
        // Acceptance alone does not finish every type: "HmIP-MIO16-PCB" is done at once,
        // "HmIP-WRCD" shows a text telling the user what to press, and "HM-PB-2-WM55" waits for
        // the press event.
        switch (hmkeys::KeyRegistrationKind(modTyp)) {
        case hmkeys::KeyRegistrationEnd::AtOnce:
            Beep(BeepKind::Plain);
            model_.prompts().showMessage(MessageKind::Information, hmkeys::KeyRegistered());
            enableDeviceButtons(true);
            learning_->End();
            return;
        case hmkeys::KeyRegistrationEnd::PressOnDevice:
            learning_->after(500, [this] {
                model_.prompts().showMessage(MessageKind::Information, hmkeys::PressOnDeviceText());
                enableDeviceButtons(true);
                learning_->End();
            });
            return;
        case hmkeys::KeyRegistrationEnd::WaitForPress:
            // The buttons stay off here. They are handed to Wait inside pressWait, which also ends
            // the talk.
            learning_->after(500, pressWait);
            return;
        }
    };
    // ... after the connection and a short pause, the value usage at the gateway.
    EnsureConnection([this, address, gatewayAddress, port, prompt, reported](bool connected) {
        if (!connected) {
            learning_->End();
            return;
        }
        // Turned off only after the connection stands, so the failure path above has nothing to
        // turn on again.
        enableDeviceButtons(false);
        learning_->after(200, [this, address, gatewayAddress, port, prompt, reported] {
            // Fetched anew after the pause instead of being carried over from the click.
            const QPointer<TPeerRegistration> hardware = services_.registration;
            registerStep(
                prompt,
                [hardware, address, gatewayAddress, port](std::function<void(TValueUsageReport)> done) {
                    // Answering Refused, rather than just returning, sends the run through
                    // reported, which frees the buttons and ends the talk.
                    if (!hardware) return done(TValueUsageReport::Refused);
                    hardware->reportValueUsage(address, u"PRESS"_s, 1, gatewayAddress, port, std::move(done));
                },
                reported);
        });
    });
}

// Registers all channels of the module. RegisterModule decides the order, the pauses and the
// second tries; this method supplies the calls to the devices and shows each one in the cancel
// window.
void TBinSensorF::RegisterModulBtClick() {
    if (!ModulP || !services_.registration || !learning_->Begin()) return;
    EnsureConnection([this](bool connected) {
        // ModulP was tested at the click, but connecting takes time, so it is tested again before
        // use.
        if (!connected || !ModulP) {
            learning_->End();
            return;
        }
        QList<hmkeys::ModuleChannel> channels;
        // The smaller number counts: with CntDev 5 and 3 channels in the editor, 3 are registered.
        // Positions without a device are left out of the list.
        const int count = std::min(int(ModulP->CntDev), channelCount());
        for (int i = 0; i < count; ++i)
            if (const TDevice* dev = device(i)) channels.push_back({dev->AdrS, dev->BusTyp});
        const QString gateway = InterfCB->currentText();
        const QString central = model_.EinstData.IPCentr;
        const QPointer<TPeerRegistration> hardware = services_.registration;
        const THdwInterface* entry = model_.HdwInterfList.find(gateway);
        // Used only in the prompt; the call itself goes by the gateway's name. An unknown name
        // therefore just leaves the address out of the text.
        const QString gatewayIp = entry ? entry->IPAdr : QString();
        AddressLearning* learning = learning_.get();
        // Each channel's call shows what it waits for; "Abbruch" drops the rest of the run.
        const QPointer<TBinSensorF> self(this);
        hmkeys::ModuleRegistrationCalls calls;
        calls.atGateway = [self, hardware, gateway, gatewayIp](const hmkeys::ModuleChannel& c,
                                                               std::function<void(bool)> done) {
            // With the editor gone, done stays uncalled on purpose: the chain has nobody left to
            // report to and stops here.
            if (!self) return;
            // registerStep calls its last argument only when there is an answer. On "Abbruch" it
            // frees the buttons and ends the talk itself, and the run's own end callback below is
            // not called, so End does not happen twice.
            self->registerStep(
                u"Kanal %1 wird beim Gateway %2 (%3) angemeldet …"_s.arg(c.address, gateway, gatewayIp),
                [hardware, gateway, c](std::function<void(TValueUsageReport)> answered) {
                    if (!hardware) return answered(TValueUsageReport::Refused);
                    hardware->reportValueUsageAtGateway(
                        c.address, u"PRESS"_s, gateway, c.busTyp, [answered](bool ok) {
                            // The gateway answers with a bool, whereas registerStep works with
                            // TValueUsageReport. The value is turned into the enum here and back
                            // into a bool for the run.
                            answered(ok ? TValueUsageReport::Accepted : TValueUsageReport::Refused);
                        });
                },
                [done](TValueUsageReport result) { done(result == TValueUsageReport::Accepted); });
        };
        calls.atCentral = [self, hardware, central](const hmkeys::ModuleChannel& c,
                                                    std::function<void(bool)> done) {
            if (!self) return;
            self->registerStep(
                u"Kanal %1 wird bei der Zentrale %2 angemeldet …"_s.arg(c.address, central),
                [hardware, central, c](std::function<void(TValueUsageReport)> answered) {
                    if (!hardware) return answered(TValueUsageReport::Refused);
                    // Unlike the gateway call, this one takes an address and a port, and its
                    // answer already has the type registerStep expects.
                    hardware->reportValueUsage(c.address, u"PRESS"_s, 1, central, c.busTyp,
                                               std::move(answered));
                },
                [done](TValueUsageReport result) { done(result == TValueUsageReport::Accepted); });
        };
        calls.after = [learning](int ms, std::function<void()> then) {
            learning->after(ms, std::move(then));
        };
        // Must come before RegisterModule, which may finish during the call: with an empty channel
        // list it reports Done at once, and the buttons would otherwise be turned off after the
        // end.
        enableDeviceButtons(false);
        // The result is ignored because RegisterModule has already told the user how it went; Done
        // and Aborted need the same cleanup.
        hmkeys::RegisterModule(channels, ModulID, std::move(calls), model_.prompts(),
                               [this](hmkeys::ModuleRegistrationResult) {
                                   enableDeviceButtons(true);
                                   learning_->End();
                               });
    });
}

} // namespace quintor
