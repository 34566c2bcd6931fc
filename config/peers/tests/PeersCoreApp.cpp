// One QCoreApplication for the peer service's tests: its calls answer through the
// event loop.
#include "testsupport/qt/CoreTestApp.h"

namespace quintor {

namespace {

[[maybe_unused]] auto* const peersApp = ::testing::AddGlobalTestEnvironment(new CoreAppEnvironment);

} // namespace

} // namespace quintor
