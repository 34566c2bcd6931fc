// The test program's application object: the configuration program's own, so
// that exceptions reach its handler; offscreen windows.

#include "config/editor/Application.h"

#include <gtest/gtest.h>

namespace {

class EditorEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "configeditor_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QuintordeskApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QuintordeskApplication* app_ = nullptr;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorEnvironment);

} // namespace
