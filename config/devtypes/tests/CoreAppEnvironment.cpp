// One QCoreApplication for the tests whose sockets wait in event loops.
#include "testsupport/qt/CoreTestApp.h"

namespace quintor {

namespace {

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new CoreAppEnvironment);

} // namespace

} // namespace quintor
