// One QCoreApplication for the main window's parts' tests: the probe answers
// through the event loop.
#include "testsupport/qt/CoreTestApp.h"

namespace quintor {

namespace {

[[maybe_unused]] auto* const partsApp = ::testing::AddGlobalTestEnvironment(new CoreAppEnvironment);

} // namespace

} // namespace quintor
