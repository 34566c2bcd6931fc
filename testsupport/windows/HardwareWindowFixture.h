// The hardware project with its hardware window: the communication library linked
// into the scratch program folder from the build, moved peer ports and the
// program's own addresses on loopback. A fixture sets what is its own (central
// type, mode, folders) after SetUp and then opens the window.
#pragma once

#include "config/hardware/HdwInterfacesF.h"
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
        HardwareProjectFixture::TearDown();
    }

    // The hardware window over the project, its library loaded.
    void openHardwareWindow() {
        hardware = std::make_unique<THdwInterfacesF>(model, settings);
        ASSERT_TRUE(hardware->library().loaded());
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

    std::unique_ptr<THdwInterfacesF> hardware;
};

} // namespace quintor
