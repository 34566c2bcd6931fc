// The message windows' controls as the tests reach them, by object name:
// CancelFControls(window).CancelBt and the like.
#pragma once

#include "config/editor/CancelF.h"
#include "config/editor/MsgListF.h"
#include "config/editor/ShowMesF.h"
#include "config/editor/UpdateHintsF.h"
#include "testsupport/qt/WindowChild.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace quintor {

// The pointers are filled once, while the struct is built. Members initialize in declaration
// order, so w must stay above them: each lookup already needs the bound reference. Neither the
// window nor its controls are owned here, so an instance must not outlive the window it was made
// from.
struct CancelFControls {
    explicit CancelFControls(TCancelF& window) : w(window) {}
    TCancelF& w;
    QLabel* TextLb = child<QLabel>(w, "TextLb");
    QPushButton* CancelBt = child<QPushButton>(w, "CancelBt");
    QTimer* Timer1 = child<QTimer>(w, "Timer1");
};

struct ShowMesFControls {
    explicit ShowMesFControls(TShowMesF& window) : w(window) {}
    TShowMesF& w;
    QLabel* MsgTextLb = child<QLabel>(w, "MsgTextLb");
    QPushButton* OKBtn = child<QPushButton>(w, "OKBtn");
    // The timer is found among this window's own children, so TCancelF using the same object name
    // does not clash.
    QTimer* Timer1 = child<QTimer>(w, "Timer1");
};

struct MsgListFControls {
    explicit MsgListFControls(TMsgListF& window) : w(window) {}
    TMsgListF& w;
    QPlainTextEdit* MsgBoxMe = child<QPlainTextEdit>(w, "MsgBoxMe");
    QComboBox* MsgAuswCB = child<QComboBox>(w, "MsgAuswCB");
    QPushButton* DelBtn = child<QPushButton>(w, "DelBtn");
    // Here for checks of focus and Return, while DelBtn is the button that empties the list.
    QPushButton* OKBtn = child<QPushButton>(w, "OKBtn");
};

struct UpdateHintsFControls {
    explicit UpdateHintsFControls(TUpdateHintsF& window) : w(window) {}
    TUpdateHintsF& w;
    QPlainTextEdit* Memo1 = child<QPlainTextEdit>(w, "Memo1");
};

} // namespace quintor
