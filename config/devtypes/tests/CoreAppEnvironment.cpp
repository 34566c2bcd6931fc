// One QCoreApplication for the tests whose sockets wait in event loops.
#include <QCoreApplication>

#include <gtest/gtest.h>

namespace quintor {

namespace {

class CoreAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!QCoreApplication::instance()) app_ = new QCoreApplication(argc_, argv_);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    int argc_ = 1;
    char name_[16] = "devtypes_tests";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication* app_ = nullptr;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new CoreAppEnvironment);

} // namespace

} // namespace quintor
