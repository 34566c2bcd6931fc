// The macro page's controls as the tests reach them, by object name:
// MakroPageControls(page).AnwMBox.
#pragma once

#include "config/objedit/MakroPage.h"
#include "testsupport/qt/WindowChild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

namespace quintor {

// Finds the controls of a TMakroPage by class and object name, once, when the struct is made. The
// lookups start at the page itself, so a test that has the object editor first gets the page, for
// instance from ObjDefFControls::macroPage(), and passes it on after checking it for null.
struct MakroPageControls {
    explicit MakroPageControls(TMakroPage& window) : w(window) {}
    TMakroPage& w;
    QComboBox* SWCB = child<QComboBox>(w, "SWCB");
    QCheckBox* ReceiveExecCB = child<QCheckBox>(w, "ReceiveExecCB");
    QCheckBox* ChangeExecCB = child<QCheckBox>(w, "ChangeExecCB");
    QListWidget* AutoAnwLB = child<QListWidget>(w, "AutoAnwLB");
    QPushButton* AutoToManBtn = child<QPushButton>(w, "AutoToManBtn");
    QPushButton* MakroMenBtn = child<QPushButton>(w, "MakroMenBtn");
    QPlainTextEdit* AnwMBox = child<QPlainTextEdit>(w, "AnwMBox");
    QLabel* CursorPosLb = child<QLabel>(w, "CursorPosLb");
    QPushButton* ProgObjBtn = child<QPushButton>(w, "ProgObjBtn");
    QPushButton* ProgAnwBtn = child<QPushButton>(w, "ProgAnwBtn");
    QPushButton* EditBtn = child<QPushButton>(w, "EditBtn");
    QListWidget* ProgLB = child<QListWidget>(w, "ProgLB");
    QListWidget* ProgAnwLB = child<QListWidget>(w, "ProgAnwLB");
    // While this panel is hidden, the widgets inside it report isVisible() as false too, whatever
    // their own state.
    QWidget* PgmErrPn = child<QWidget>(w, "PgmErrPn");
    QLabel* PgmErrLb = child<QLabel>(w, "PgmErrLb");
    QPushButton* CloseMsgPanelBt = child<QPushButton>(w, "CloseMsgPanelBt");
    QWidget* VarDefPn = child<QWidget>(w, "VarDefPn");
    // QTableWidget::item() returns null for a cell that was never given an item, so check it
    // before reading the text.
    QTableWidget* VGrid = child<QTableWidget>(w, "VGrid");
    QPushButton* DelVarBtn = child<QPushButton>(w, "DelVarBtn");
};

} // namespace quintor
