// The connection wizard as the tests reach it: the step and control program a
// test starts from and its wait for that program, which no control shows, and
// its controls by object name.
#pragma once

#include "config/dialogs/ConfigAssistF.h"
#include "testsupport/qt/WindowChild.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace quintor {

struct ConfigAssistFTestAccess {
    static void setStep(TConfigAssistF& w, int step) { w.ActStep = step; }
    static void setControlProgram(TConfigAssistF& w, const QString& path) { w.controlProgram = path; }
    static bool waitingForControlProgram(const TConfigAssistF& w) { return w.pid_ > 0; }
};

struct ConfigAssistFControls {
    static QPlainTextEdit* assistTextMm(const TConfigAssistF& w) {
        return child<QPlainTextEdit>(w, "assistTextMm");
    }
    static QWidget* inputPn(const TConfigAssistF& w) { return child<QWidget>(w, "inputPn"); }
    static QLineEdit* inputEd(const TConfigAssistF& w) { return child<QLineEdit>(w, "inputEd"); }
    static QPushButton* backBt(const TConfigAssistF& w) { return child<QPushButton>(w, "backBt"); }
    static QPushButton* nextBt(const TConfigAssistF& w) { return child<QPushButton>(w, "nextBt"); }
};

} // namespace quintor
