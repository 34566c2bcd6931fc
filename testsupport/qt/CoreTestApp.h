// The test programs' one QCoreApplication, for tests whose sockets and calls
// answer through the event loop, created before the first test.
#pragma once

#include <QCoreApplication>

#include <gtest/gtest.h>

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
    char name_[16] = "core_tests";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication* app_ = nullptr;
};
