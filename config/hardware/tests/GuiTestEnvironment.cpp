#include "testsupport/qt/GuiTestApp.h"
#include "testsupport/qt/SimPeers.h"

namespace quintor {

namespace {

// The window reads the moved peer ports once, in whichever test first opens
// it: they are set before every test, so the order the tests run in does not
// matter.
class PeerPortsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { TestPeerPorts(); }
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new GuiTestEnvironment);
[[maybe_unused]] auto* const peerPorts = ::testing::AddGlobalTestEnvironment(new PeerPortsEnvironment);
}

} // namespace quintor
