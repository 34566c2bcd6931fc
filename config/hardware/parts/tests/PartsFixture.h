// The hardware window's parts over the hardware project and its peer floor,
// without a window: the list's pick set by the test, the parts' messages and the
// commands kept busy collected.
#pragma once

#include "config/hardware/parts/FhzPart.h"
#include "config/hardware/parts/GatewayPart.h"
#include "config/hardware/parts/HdwCalls.h"
#include "testsupport/config/PeerServiceFixture.h"

#include <QList>
#include <QPair>

#include <memory>

namespace quintor {

class PartsFixture : public PeerServiceFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PeerServiceFixture::SetUp());
        model.EinstData.CentTypeName = QStringLiteral("CCU2");
        model.EinstData.DravxInCent = true;
    }
    void TearDown() override {
        gateways.reset();
        fhz.reset();
        calls.reset();
        PeerServiceFixture::TearDown();
    }
    void openParts() {
        ASSERT_NO_FATAL_FAILURE(openPeerService());
        calls = std::make_unique<THdwCalls>(*peers);
        fhz = std::make_unique<THdwFhzPart>(model, settings, *programs, *calls);
        gateways = std::make_unique<THdwGatewayPart>(model, *calls);
        gateways->setPick([this] { return pick; });
        const auto said = [this](MessageKind kind, const QString& text) { told << qMakePair(kind, text); };
        QObject::connect(fhz.get(), &THdwFhzPart::message, said);
        QObject::connect(gateways.get(), &THdwGatewayPart::message, said);
        QObject::connect(calls.get(), &THdwCalls::commandBusy,
                         [this](THdwCommand command, bool busy) { busyChanges << qMakePair(command, busy); });
    }
    // Until the calls waited for have answered (or passed their deadline).
    bool callsDone(int ms = 30000) {
        return WaitUntil([&] { return !calls->waiting(); }, ms);
    }
    QStringList toldTexts() const {
        QStringList texts;
        for (const auto& [kind, text] : told)
            texts << text;
        return texts;
    }

    std::unique_ptr<THdwCalls> calls;
    std::unique_ptr<THdwFhzPart> fhz;
    std::unique_ptr<THdwGatewayPart> gateways;
    TListPick pick;
    QList<QPair<MessageKind, QString>> told;
    QList<QPair<THdwCommand, bool>> busyChanges;
};

} // namespace quintor
