// The macro page's controls as the tests see them: MakroPageTestAccess(page).AnwMBox.
#pragma once

#include "config/objedit/MakroPage.h"

namespace quintor {

// Copies the control pointers of a TMakroPage straight from its members, so a renamed member fails
// at build time. The copies are taken at construction and do not follow later changes of those
// members.
struct MakroPageTestAccess {
    explicit MakroPageTestAccess(TMakroPage& window) : w(window) {}
    // Must come before the pointers, which are initialised through it in declaration order.
    TMakroPage& w;
    QComboBox* SWCB = w.SWCB;
    QCheckBox* ReceiveExecCB = w.ReceiveExecCB;
    QCheckBox* ChangeExecCB = w.ChangeExecCB;
    QListWidget* AutoAnwLB = w.AutoAnwLB;
    QPushButton* AutoToManBtn = w.AutoToManBtn;
    QPushButton* MakroMenBtn = w.MakroMenBtn;
    QPlainTextEdit* AnwMBox = w.AnwMBox;
    QLabel* CursorPosLb = w.CursorPosLb;
    QPushButton* ProgObjBtn = w.ProgObjBtn;
    QPushButton* ProgAnwBtn = w.ProgAnwBtn;
    QPushButton* EditBtn = w.EditBtn;
    QListWidget* ProgLB = w.ProgLB;
    QListWidget* ProgAnwLB = w.ProgAnwLB;
    QWidget* PgmErrPn = w.PgmErrPn;
    QLabel* PgmErrLb = w.PgmErrLb;
    QPushButton* CloseMsgPanelBt = w.CloseMsgPanelBt;
    QWidget* VarDefPn = w.VarDefPn;
    QTableWidget* VGrid = w.VGrid;
    QPushButton* DelVarBtn = w.DelVarBtn;
};

} // namespace quintor
