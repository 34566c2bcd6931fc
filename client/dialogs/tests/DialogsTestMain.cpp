// One offscreen application for the dialog tests.

#include <gtest/gtest.h>

#include <QApplication>

namespace lumara {

namespace {

class OffscreenApp : public ::testing::Environment {
public:
    void SetUp() override {
        // Qt reads the platform while QApplication is constructed, so this must come first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv for its whole life, hence static.
        static int argc = 1;
        static char name[] = "clientdialogs_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

// Registers before the tests run; googletest owns and deletes the environment.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new OffscreenApp);

} // namespace

} // namespace lumara
