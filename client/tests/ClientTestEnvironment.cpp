// The test program's application object: offscreen windows.

#include "client/tests/OffscreenAppEnvironment.h"

namespace lumara {

namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment("client_tests"));

} // namespace

} // namespace lumara
