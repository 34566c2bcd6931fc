// The test program's application object: the configuration program's own, so
// that exceptions reach its handler; offscreen windows.

#include "config/editor/Application.h"
#include "testsupport/qt/GuiTestApp.h"

namespace quintor {

namespace {
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new OffscreenAppEnvironment<QuintordeskApplication>);
}

} // namespace quintor
