// The hardware project with its peer service and hardware window. A fixture sets
// what is its own (central type, mode, folders) after SetUp and then opens the
// window (with the service, as the program makes them).
#pragma once

#include "config/hardware/HdwInterfacesF.h"
#include "testsupport/config/PeerServiceFixture.h"

#include <memory>

namespace quintor {

class HardwareWindowFixture : public PeerServiceFixture {
protected:
    void TearDown() override {
        hardware.reset();
        PeerServiceFixture::TearDown();
    }

    // The hardware window over the project, the core and the interface programs.
    void openHardwareWindow() {
        ASSERT_NO_FATAL_FAILURE(openPeerService());
        hardware = std::make_unique<THdwInterfacesF>(model, settings, *peers, *programs);
    }

    std::unique_ptr<THdwInterfacesF> hardware;
};

} // namespace quintor
