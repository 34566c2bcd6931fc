// The message windows' controls and state as the tests see them:
// CancelFTestAccess(window).CancelBt and the like.
#pragma once

#include "config/editor/CancelF.h"
#include "config/editor/MsgListF.h"
#include "config/editor/ShowMesF.h"
#include "config/editor/UpdateHintsF.h"

namespace quintor {

// Copies the window's own member pointers instead of searching by object name. w is declared first
// because the initializers read through it. The pointers are taken once, whereas canceled() and
// setCountDown() go to the window at each call and so work on its current state.
struct CancelFTestAccess {
    explicit CancelFTestAccess(TCancelF& window) : w(window) {}
    TCancelF& w;
    QLabel* TextLb = w.TextLb;
    QPushButton* CancelBt = w.CancelBt;
    QTimer* Timer1 = w.Timer1;
    bool canceled() const { return w.Canceled; }
    // Writes the field only; the timer is not started by it.
    void setCountDown(int count) { w.CountDown = count; }
};

struct ShowMesFTestAccess {
    explicit ShowMesFTestAccess(TShowMesF& window) : w(window) {}
    TShowMesF& w;
    QLabel* MsgTextLb = w.MsgTextLb;
    QPushButton* OKBtn = w.OKBtn;
    QTimer* Timer1 = w.Timer1;
};

// Valid only as long as the window lives, since nothing here is owned.
struct MsgListFTestAccess {
    explicit MsgListFTestAccess(TMsgListF& window) : w(window) {}
    TMsgListF& w;
    QPlainTextEdit* MsgBoxMe = w.MsgBoxMe;
    QComboBox* MsgAuswCB = w.MsgAuswCB;
    QPushButton* DelBtn = w.DelBtn;
    QPushButton* OKBtn = w.OKBtn;
};

struct UpdateHintsFTestAccess {
    explicit UpdateHintsFTestAccess(TUpdateHintsF& window) : w(window) {}
    TUpdateHintsF& w;
    QPlainTextEdit* Memo1 = w.Memo1;
};

} // namespace quintor
