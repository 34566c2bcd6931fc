// The connection wizard's step, control program and controls as the tests see them.
#pragma once

#include "config/dialogs/ConfigAssistF.h"

namespace quintor {

struct ConfigAssistFTestAccess {
    static int step(const TConfigAssistF& w) { return w.ActStep; }
    static void setStep(TConfigAssistF& w, int step) { w.ActStep = step; }
    static void setControlProgram(TConfigAssistF& w, const QString& path) { w.controlProgram = path; }
    static QPlainTextEdit* assistTextMm(const TConfigAssistF& w) { return w.assistTextMm_; }
    static QWidget* inputPn(const TConfigAssistF& w) { return w.inputPn_; }
    static QLineEdit* inputEd(const TConfigAssistF& w) { return w.inputEd_; }
    static QPushButton* backBt(const TConfigAssistF& w) { return w.backBt_; }
    static QPushButton* nextBt(const TConfigAssistF& w) { return w.nextBt_; }
    static bool waitingForControlProgram(const TConfigAssistF& w) { return w.pid_ > 0; }
};

} // namespace quintor
