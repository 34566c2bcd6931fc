// The test program's application object: the waits of the run commands run its event loop.
#include <QCoreApplication>

#include <gtest/gtest.h>

namespace quintor {

namespace {

class RunEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "configrun_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QCoreApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QCoreApplication* app_ = nullptr;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new RunEnvironment);

} // namespace

} // namespace quintor
