// The test program's application object, offscreen.
#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Creates the QApplication before the first test and deletes it after the last.
class MacroEditEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Has to precede the QApplication, whose constructor picks the platform plugin.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv, so both must outlive it.
        static int argc = 1;
        static char name[] = "configmacroedit_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QApplication* app_ = nullptr;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new MacroEditEnvironment);

} // namespace
