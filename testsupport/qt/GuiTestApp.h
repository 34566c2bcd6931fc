// The test programs' one application object (offscreen windows, fixed fonts),
// created before the first test, and small helpers to drive widgets.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

// App: QApplication or a program's own application class.
template <class App> class OffscreenAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "gui_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) app_ = new App(argc, argv);
        // As the programs set it: else the last window a test closes posts a quit, after
        // which every QEventLoop::exec (the waits of later tests) returns at once.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    App* app_ = nullptr;
};
using GuiTestEnvironment = OffscreenAppEnvironment<QApplication>;

// Types one character into the widget as a key press and release.
inline void TypeChar(QWidget* widget, QChar c) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(widget, &release);
}
inline void TypeText(QWidget* widget, const QString& text) {
    for (QChar c : text)
        TypeChar(widget, c);
}
inline void PressKey(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// Records what an entry control reports through inputError as (inputId, state).
class ErrorRecorder : public QObject {
public:
    struct Entry {
        short inputId;
        int state;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> received;
    std::vector<int> states() const {
        std::vector<int> out;
        for (const Entry& e : received)
            out.push_back(e.state);
        return out;
    }
    template <class Control>
    void listen(Control& control) {
        QObject::connect(&control, &Control::inputError, this,
                         [this](short inputId, int state) { received.push_back({inputId, state}); });
    }
};
