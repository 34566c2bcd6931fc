#pragma once
// Helpers of the dialog tests: pictures under build/dialog-shots, modal dialogs
// answered by script (testsupport/qt/ScriptedDialogs.h), and waiting on the
// event loop.

#include "testsupport/qt/WaitUntil.h"
#include "testsupport/qt/ScriptedDialogs.h"
#include "testsupport/qt/WritePicture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace lumara {

namespace DialogTest {

inline bool Shoot(QWidget& widget, const QString& name) {
    return WritePicture(widget, QStringLiteral("dialog-shots"), name);
}

inline bool WaitFor(const std::function<bool()>& condition, int ms = 15000) {
    return WaitUntil(condition, ms);
}

// Answers modal dialogs in order; records message texts. Unscripted ones fail.
using Script = ::ScriptedDialogs;

} // namespace DialogTest

} // namespace lumara
