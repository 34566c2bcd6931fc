// The hardware project with its peer service and hardware window: the
// communication library linked into the scratch program folder from the build,
// moved peer ports and the program's own addresses on loopback. A fixture sets
// what is its own (central type, mode, folders) after SetUp and then opens the
// window (with the service).
#pragma once

#include "config/hardware/HdwInterfacesF.h"
#include "config/peers/PeerService.h"
#include "testsupport/config/HardwareProjectFixture.h"
#include "testsupport/qt/SimPeers.h"

#include <QFile>

#include <memory>

namespace quintor {

class HardwareWindowFixture : public HardwareProjectFixture {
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
        hardware.reset();
        peers.reset();
        HardwareProjectFixture::TearDown();
    }

    // The peer service over the project, its library loaded.
    void openPeerService() {
        peers = std::make_unique<TPeerService>(model, settings);
        ASSERT_TRUE(peers->library().loaded());
        QObject::connect(peers.get(), &TPeerService::deviceEvents, [this](const QList<EventRecord>& records) {
            for (const EventRecord& record : records) eventText += u'[' + record.fields.join(u',') + QStringLiteral("];");
        });
    }
    // The hardware window over the project and the service, as the program makes them.
    void openHardwareWindow() {
        ASSERT_NO_FATAL_FAILURE(openPeerService());
        hardware = std::make_unique<THdwInterfacesF>(model, settings, *peers);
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

    std::unique_ptr<TPeerService> peers;
    // The device events the service announced, each "[f1,f2,...];" as the library wrote it.
    QString eventText;
    std::unique_ptr<THdwInterfacesF> hardware;
};

} // namespace quintor
