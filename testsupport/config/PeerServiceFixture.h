// The hardware project with its peer floor (the core and its parts, as the
// program block makes them): the communication library linked into the scratch
// program folder from the build, moved peer ports and the program's own
// addresses on loopback. A fixture sets what is its own (central type, mode,
// folders) after SetUp and then opens the floor; what the core announces (device
// events, messages) is collected.
#pragma once

#include "common/qt/PeerCall.h"
#include "config/peers/InterfacePrograms.h"
#include "config/peers/PeerImportRequests.h"
#include "config/peers/PeerRegistration.h"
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
        e.PortDravx = 2110;
    }
    void TearDown() override {
        programs.reset();
        imports.reset();
        registration.reset();
        peers.reset();
        // The calls given up on a silent peer return once it has gone: their
        // workers are joined here, not left to the process's end.
        EXPECT_TRUE(WaitUntil([] { return TPeerCall::givenUpPending() == 0; }, 30000));
        HardwareProjectFixture::TearDown();
    }

    // The FHZ programs run on this PC (no BidCoS service, a short start pause).
    void pcMode() {
        model.EinstData.CentTypeName = QStringLiteral("PC");
        model.EinstData.DravxInCent = false;
        model.EinstData.DeactivateBidCos = true;
        PeerServiceTestAccess::setProgramStartPause(*programs, 1);
    }
    // An FHZ entry on the port its simulated interface program listens on.
    THdwInterface* addSimFhz(const QString& name, int type, const QString& address) {
        THdwInterface* entry = addFhz(name, type, address);
        entry->IPPort = type == 2000 ? 12000 : 12001;
        return entry;
    }

    // The peer floor over the project, its library loaded.
    void openPeerService() {
        peers = std::make_unique<TPeerService>(model, settings);
        registration = std::make_unique<TPeerRegistration>(*peers, model);
        imports = std::make_unique<TPeerImportRequests>(*peers);
        programs = std::make_unique<TInterfacePrograms>(*peers, model, settings);
        ASSERT_TRUE(peers->libraryLoaded());
        QObject::connect(peers.get(), &TPeerService::deviceEvents, [this](const QList<EventRecord>& records) {
            events << records;
            for (const EventRecord& record : records)
                eventText += u'[' + record.fields.join(u',') + QStringLiteral("];");
        });
        QObject::connect(peers.get(), &TPeerService::message,
                         [this](MessageKind, const QString& text) { messages << text; });
    }
    // The simulator copied into the program folder under the interface program's name.
    void installFhzProgram(const QString& name) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(HA_BIN_DIR "/SimFhz"), folder.path() + u'/' + name));
        QFile::setPermissions(folder.path() + u'/' + name,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The interface program's log beside it in the program folder.
    QString programLog(const QString& name) const {
        return folder.path() + u'/' + name + QStringLiteral(".log");
    }
    // What a call of the service hands to its done, the event loop running meanwhile.
    template <typename T, typename Start> T resultOf(Start start, int ms = 30000) {
        auto value = std::make_shared<std::optional<T>>();
        start(std::function<void(T)>([value](T v) { *value = std::move(v); }));
        EXPECT_TRUE(WaitUntil([&] { return value->has_value(); }, ms)) << "no answer";
        return value->value_or(T{});
    }

    // The core and its parts; the parts go first.
    std::unique_ptr<TPeerService> peers;
    std::unique_ptr<TPeerRegistration> registration;
    std::unique_ptr<TPeerImportRequests> imports;
    std::unique_ptr<TInterfacePrograms> programs;
    // The device events the service announced, as records and each as the library
    // wrote it ("[f1,f2,...];"), and the texts of its messages.
    QList<EventRecord> events;
    QString eventText;
    QStringList messages;
};

} // namespace quintor
