// A window's control by its object name, for tests that reach private controls,
// and the controls worked as a person works them.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QObject>
#include <QPushButton>
#include <QString>

#include <gtest/gtest.h>

template <class T> T* child(const QObject& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The button named name clicked.
inline void ClickChild(const QObject& window, const char* name) {
    if (auto* button = child<QAbstractButton>(window, name)) button->click();
}

// The OK button of the window's button box clicked.
inline void ClickOk(const QObject& window) {
    auto* box = window.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr) << "no button box";
    ASSERT_NE(box->button(QDialogButtonBox::Ok), nullptr) << "no OK button";
    box->button(QDialogButtonBox::Ok)->click();
}

// The box's shown entry chosen, as a pick from its list reports it.
inline void ChooseShown(QComboBox* box) {
    ASSERT_NE(box, nullptr);
    emit box->activated(box->currentIndex());
}
