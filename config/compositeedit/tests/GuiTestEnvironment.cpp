/*
 * Registers a GuiTestEnvironment with GoogleTest during static initialisation, before main runs.
 */
#include "testsupport/qt/GuiTestApp.h"

namespace quintor {

namespace {
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new GuiTestEnvironment);
}

} // namespace quintor
