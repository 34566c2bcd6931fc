// A test program's application object: offscreen windows, made once before the
// first test and deleted after the last.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <functional>

namespace lumara {

class OffscreenAppEnvironment : public ::testing::Environment {
public:
    // name: the program name; before: runs before the application is made.
    explicit OffscreenAppEnvironment(const char* name, std::function<void()> before = {})
        : name_(name), before_(std::move(before)) {}
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (before_) before_();
        argv_[0] = const_cast<char*>(name_);
        if (!QApplication::instance()) app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    const char* name_;
    std::function<void()> before_;
    int argc_ = 1;
    char* argv_[2] = {nullptr, nullptr};
    QApplication* app_ = nullptr;
};

} // namespace lumara
