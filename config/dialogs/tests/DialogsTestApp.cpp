// The test program's application: offscreen windows, settings in private folders.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace quintor {

namespace {

// Gives the dialog tests one QApplication for the whole run. Static initialisation registers the
// environment, GoogleTest calls SetUp before the first test and TearDown after the last. The
// environment variables are set before the application is built, because Qt picks its platform
// plugin during that construction.
class DialogsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        home_ = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", home_->filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", home_->filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", home_->filePath(QStringLiteral("etc")).toLocal8Bit());
        // QApplication keeps references to argc and argv, so they are static and outlive SetUp.
        static int argc = 1;
        static char name[] = "configdialogs_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override {
        app_.reset();
        home_.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<QApplication> app_;
};

// GoogleTest takes ownership of the environment and deletes it.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new DialogsEnvironment);

} // namespace

} // namespace quintor
