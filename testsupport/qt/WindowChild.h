// A window's control by its object name, for tests that reach private controls.
#pragma once

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

template <class T> T* child(const QObject& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}
