/*
 * Registers GuiTestEnvironment with GoogleTest before main runs; GoogleTest then owns it.
 */
#include "testsupport/qt/GuiTestApp.h"

namespace {
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new GuiTestEnvironment);
}
