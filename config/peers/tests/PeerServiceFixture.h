// The peer service over a hardware project: the communication library linked into
// the scratch program folder from the build, moved peer ports, the own addresses
// on loopback, a central mode, no pause before a registration; the events and
// messages it announces collected.
#pragma once

#include "config/peers/PeerService.h"
#include "testsupport/config/HardwareProjectFixture.h"
#include "testsupport/config/PeerServiceTestAccess.h"
#include "testsupport/qt/SimPeers.h"

#include <QFile>

#include <functional>
#include <memory>
#include <optional>

namespace quintor {

class PeerServiceFixture : public HardwareProjectFixture {
protected:
    void SetUp() override {
        TestPeerPorts();
        ASSERT_NO_FATAL_FAILURE(HardwareProjectFixture::SetUp());
        ASSERT_TRUE(
            QFile::link(QStringLiteral(HA_BIN_DIR "/libSkervil.so"), folder.path() + "/libSkervil.so"));
        TEinstData& e = model.EinstData;
        e.IPAdrOwn = QStringLiteral("127.0.0.1");
        e.PortOwn = FreeLoopbackPort();
        e.IPCentr = QStringLiteral("127.0.0.1");
        e.IPDravx = QStringLiteral("127.0.0.1");
        e.DravxInCent = true;
        peers = std::make_unique<TPeerService>(model, settings);
        ASSERT_TRUE(peers->library().loaded());
        PeerServiceTestAccess::setRegisterPause(*peers, 1);
        QObject::connect(peers.get(), &TPeerService::deviceEvents,
                         [this](const QList<EventRecord>& records) { events << records; });
        QObject::connect(peers.get(), &TPeerService::message,
                         [this](MessageKind, const QString& text) { messages << text; });
    }
    void TearDown() override {
        peers.reset();
        HardwareProjectFixture::TearDown();
    }

    // What a call of the service hands to its done, the event loop running meanwhile.
    template <typename T, typename Start> T resultOf(Start start, int ms = 30000) {
        auto value = std::make_shared<std::optional<T>>();
        start(std::function<void(T)>([value](T v) { *value = std::move(v); }));
        EXPECT_TRUE(WaitUntil([&] { return value->has_value(); }, ms)) << "no answer";
        return value->value_or(T{});
    }
    std::unique_ptr<TPeerService> peers;
    // What the service announced: its device events and its messages' texts.
    QList<EventRecord> events;
    QStringList messages;
};

} // namespace quintor
