// The test program's one application object, with offscreen windows.
#pragma once

#include <QApplication>

#include <cstdlib>

inline QApplication& testApp() {
    static int argc = 1;
    static char name[] = "viewedit_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}
