// One QCoreApplication for the peer service's tests: its calls answer through the
// event loop.
#include <QCoreApplication>

#include <gtest/gtest.h>

namespace quintor {

namespace {

class PeersCoreApp : public ::testing::Environment {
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
    char name_[16] = "peers_tests";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication* app_ = nullptr;
};

[[maybe_unused]] auto* const peersApp = ::testing::AddGlobalTestEnvironment(new PeersCoreApp);

} // namespace

} // namespace quintor
