// The editor's talk with the devices: the connection to the gateway and the PC's
// BidCoS service, learning a key's address from its press, and registering a key
// or the whole module at the gateway.

#include "config/hmsensor/TBinSensorF.h"

#include "config/devedit/AddressLearning.h"
#include "config/devedit/LearnCancelF.h"
#include "config/peers/PeerService.h"
#include "config/hmkeys/KeyEvents.h"
#include "config/hmkeys/ModuleRegistration.h"
#include "config/model/ProjectModel.h"
#include "controls/Beep.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <optional>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// Lets the event loop run for ms milliseconds (a nested loop, listed in
// tools/window-waits.list).
void Pause(int ms) {
    if (ms <= 0) return;
    QEventLoop wait;
    QTimer::singleShot(ms, &wait, &QEventLoop::quit);
    wait.exec();
}

// Waits in a nested loop (user input held back) for a hardware call's done; the
// peer deadline bounds it. Listed in tools/window-waits.list until this flow runs
// on the callbacks.
template <typename T, typename Start> T awaitDone(Start start) {
    auto value = std::make_shared<std::optional<T>>();
    auto loop = std::make_shared<QEventLoop>();
    start([value, loop](T result) {
        *value = std::move(result);
        loop->quit();
    });
    if (!*value) loop->exec(QEventLoop::ExcludeUserInputEvents);
    return std::move(**value);
}

} // namespace

void TBinSensorF::enableDeviceButtons(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{RecAdrBt, RegisterButtonBt, OKBtn})
        w->setEnabled(enabled);
}

bool TBinSensorF::EnsureConnection() {
    TPeerService* hardware = services_.hardware;
    const TEinstData& e = model_.EinstData;
    int r = 0;
    const auto busy = [this] {
        status_->setText(u"Verbindung zu Zentrale wird aufgebaut"_s);
        status_->repaint();
    };
    if (model_.HdwInterfList.count() > 0) {
        const QString name = InterfCB->currentText();
        const THdwInterface* gateway = model_.HdwInterfList.find(name);
        if (!gateway || !hardware) {
            r = 2;
        } else if (!gateway->Connected) {
            busy();
            r = awaitDone<int>([&](auto done) { hardware->BuildConnectionToInterface(name, done); });
            status_->clear();
        }
    }
    if (!e.DeactivateBidCos) {
        busy();
        if (!hardware || !awaitDone<bool>([&](auto done) { hardware->ConnectToPCBidCos(2001, done); })) r = 2;
    }
    status_->clear();
    if (r == 0) return true;
    model_.prompts().showMessage(MessageKind::Error,
                                 r == 1 ? u"Fehler beim Starten des Verbindungsservers"_s
                                        : u"Fehler beim Verbindungsaufbau mit dem Gateway"_s);
    return false;
}

void TBinSensorF::RecAdrBtClick() {
    const int row = currentRow();
    if (!device(AktDevIdx) || !rowHasChannel(row) || !EnsureConnection()) return;
    RecAdrBt->setEnabled(false);
    RegisterButtonBt->setEnabled(false);
    const QString current = cell(2, row);
    QString written;
    using Verdict = AddressLearning::Verdict;
    const auto rule = [&](const EventRecord& record) -> Verdict {
        const QString sender = record.unquoted(2);
        switch (hmkeys::LearnVerdict(record.unquoted(3), sender, current, written)) {
        case hmkeys::LearnStep::Skip:
            return Verdict::Next;
        case hmkeys::LearnStep::Same:
            Beep(BeepKind::Plain);
            return Verdict::End;
        case hmkeys::LearnStep::TakeBlank:
            takeAddress(row, sender);
            written = sender;
            Beep(BeepKind::Plain);
            return Verdict::EndAfterCopy;
        case hmkeys::LearnStep::Ask:
            if (model_.prompts().showMessage(MessageKind::Warning, hmkeys::LearnQuestion(sender),
                                             MessageButtons::YesNo) != MessageAnswer::Yes)
                return Verdict::Next;
            takeAddress(row, sender);
            return Verdict::End;
        }
        return Verdict::Next;
    };
    learning_->Wait(hmkeys::LearnPrompt(), rule, {RecAdrBt, RegisterButtonBt, OKBtn});
}

void TBinSensorF::RegisterButtonBtClick() {
    TDevice* dev = device(AktDevIdx);
    TPeerService* hardware = services_.hardware;
    if (!dev || !hardware || !EnsureConnection()) return;
    const TEinstData& e = model_.EinstData;
    const QString address = cell(2, currentRow());
    QString gatewayAddress;
    if (const THdwInterface* gateway = model_.HdwInterfList.find(InterfCB->currentText()))
        gatewayAddress = gateway->IPAdr;
    else if (!e.DeactivateBidCos)
        gatewayAddress = e.IPCentr;
    const int port = dev->BusTyp;
    const QString modTyp = dev->ModulP ? dev->ModulP->ModTyp : ModulP ? ModulP->ModTyp : QString();
    enableDeviceButtons(false);
    Pause(200);
    if (awaitDone<int>([&](auto done) {
            hardware->ReportValueUsage(address, u"PRESS"_s, 1, gatewayAddress, port, done);
        }) < 0) {
        model_.prompts().showMessage(MessageKind::Warning, hmkeys::RegistrationRefused(gatewayAddress, port));
        enableDeviceButtons(true);
        return;
    }
    switch (hmkeys::KeyRegistrationKind(modTyp)) {
    case hmkeys::KeyRegistrationEnd::AtOnce:
        Beep(BeepKind::Plain);
        model_.prompts().showMessage(MessageKind::Information, hmkeys::KeyRegistered());
        enableDeviceButtons(true);
        return;
    case hmkeys::KeyRegistrationEnd::PressOnDevice:
        Pause(500);
        model_.prompts().showMessage(MessageKind::Information, hmkeys::PressOnDeviceText());
        enableDeviceButtons(true);
        return;
    case hmkeys::KeyRegistrationEnd::WaitForPress:
        break;
    }
    Pause(500);
    using Verdict = AddressLearning::Verdict;
    const auto rule = [&](const EventRecord& record) -> Verdict {
        switch (hmkeys::RegisterVerdict(record.unquoted(3), record.unquoted(2), address)) {
        case hmkeys::RegisterStep::Skip:
            return Verdict::Next;
        case hmkeys::RegisterStep::ConfigPending:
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
    learning_->Wait(hmkeys::KeyRegisterPrompt(), rule, {RecAdrBt, RegisterButtonBt, OKBtn});
}

void TBinSensorF::RegisterModulBtClick() {
    TPeerService* hardware = services_.hardware;
    if (!ModulP || !hardware || !EnsureConnection()) return;
    QList<hmkeys::ModuleChannel> channels;
    const int count = std::min(int(ModulP->CntDev), channelCount());
    for (int i = 0; i < count; ++i)
        if (const TDevice* dev = device(i)) channels.push_back({dev->AdrS, dev->BusTyp});
    const QString gateway = InterfCB->currentText();
    const QString central = model_.EinstData.IPCentr;
    hmkeys::ModuleRegistrationCalls calls;
    calls.atGateway = [&](const hmkeys::ModuleChannel& c) {
        return awaitDone<bool>([&](auto done) {
            hardware->InterfaceReportValueUsage(c.address, u"PRESS"_s, gateway, c.busTyp, done);
        });
    };
    calls.atCentral = [&](const hmkeys::ModuleChannel& c) {
        return awaitDone<int>([&](auto done) {
            hardware->ReportValueUsage(c.address, u"PRESS"_s, 1, central, c.busTyp, done);
        });
    };
    calls.pause = [](int ms) { Pause(ms); };
    enableDeviceButtons(false);
    hmkeys::RegisterModule(channels, ModulID, calls, model_.prompts());
    enableDeviceButtons(true);
}

} // namespace quintor
