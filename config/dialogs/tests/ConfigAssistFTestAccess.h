// The connection wizard's step and control program as the tests see them.
#pragma once

#include "config/dialogs/ConfigAssistF.h"

struct ConfigAssistFTestAccess {
    static int step(const TConfigAssistF& w) { return w.ActStep; }
    static void setStep(TConfigAssistF& w, int step) { w.ActStep = step; }
    static void setControlProgram(TConfigAssistF& w, const QString& path) { w.controlProgram = path; }
};
