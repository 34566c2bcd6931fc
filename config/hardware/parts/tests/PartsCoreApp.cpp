// One QCoreApplication for the parts' tests (their calls answer through the event
// loop), and the moved peer ports set before every test.
#include "testsupport/qt/CoreTestApp.h"
#include "testsupport/qt/SimPeers.h"

namespace quintor {

namespace {

class PeerPortsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { TestPeerPorts(); }
};

[[maybe_unused]] auto* const partsApp = ::testing::AddGlobalTestEnvironment(new CoreAppEnvironment);
[[maybe_unused]] auto* const peerPorts = ::testing::AddGlobalTestEnvironment(new PeerPortsEnvironment);

} // namespace

} // namespace quintor
