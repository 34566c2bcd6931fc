// Offscreen application and pixel helpers for the widget tests.
#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QWidget>

#include <cstdlib>

// The application is built on the first call and kept. The platform variable has to be set before
// the constructor runs, because Qt chooses its platform plugin there.
inline QApplication& testApp() {
    static int argc = 1;
    static char name[] = "widget_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

inline QImage grabImage(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline QColor pixel(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }

// A null area, the default, stands for the whole image. QRect's bottom() and right() are
// inclusive, hence the <=: QRect(0, 0, 2, 3) covers x 0 to 1 and y 0 to 2.
inline int countColour(const QImage& img, const QColor& c, QRect area = {}) {
    if (area.isNull()) area = img.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (QColor(img.pixel(x, y)) == c) ++n;
    return n;
}
