// The object editor's controls as the tests reach them, by object name:
// ObjDefFControls(window).OKBtn.
#pragma once

#include "config/objedit/MakroPage.h"
#include "config/objedit/ObjDefF.h"
#include "config/objedit/TimeTablePage.h"
#include "config/objedit/VisuPage.h"
#include "testsupport/qt/WindowChild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

namespace quintor {

// Reaches the object editor's controls by object name and its three inner pages by class. The
// named controls are looked up once at construction, while the page methods search again at each
// call and so also find a page created later. A page found this way can be handed to its own
// helper, such as MakroPageControls, for the controls on it.
struct ObjDefFControls {
    explicit ObjDefFControls(TObjDefF& window) : w(window) {}
    TObjDefF& w;
    // findChild searches the whole tree below w and returns null when no such page exists, so
    // check before dereferencing. It needs the full page class, hence the include of MakroPage.h.
    TMakroPage* macroPage() const { return w.findChild<TMakroPage*>(); }
    TTimeTablePage* timeTablePage() const { return w.findChild<TTimeTablePage*>(); }
    TVisuPage* visuPage() const { return w.findChild<TVisuPage*>(); }
    QLabel* ObjNamLb = child<QLabel>(w, "ObjNamLb");
    QPushButton* ChangeNameBt = child<QPushButton>(w, "ChangeNameBt");
    QTabWidget* PageControl = child<QTabWidget>(w, "PageControl");
    QWidget* AllgemeinPg = child<QWidget>(w, "AllgemeinPg");
    // This is the widget named "MakroPg", typed as a plain QWidget; use macroPage() for the
    // TMakroPage interface.
    QWidget* MakroPg = child<QWidget>(w, "MakroPg");
    QWidget* ZeitTabPg = child<QWidget>(w, "ZeitTabPg");
    QWidget* VisuPg = child<QWidget>(w, "VisuPg");
    QComboBox* ObjTypBox = child<QComboBox>(w, "ObjTypBox");
    QLineEdit* ObjDescrEdt = child<QLineEdit>(w, "ObjDescrEdt");
    QLabel* VUnitLb = child<QLabel>(w, "VUnitLb");
    QLineEdit* edVUnit = child<QLineEdit>(w, "edVUnit");
    QComboBox* StartObjCBox = child<QComboBox>(w, "StartObjCBox");
    QComboBox* InputTypeCB = child<QComboBox>(w, "InputTypeCB");
    QLabel* SpecialActionLb = child<QLabel>(w, "SpecialActionLb");
    QLineEdit* SpecialActionEd = child<QLineEdit>(w, "SpecialActionEd");
    QWidget* pnSpecVals = child<QWidget>(w, "pnSpecVals");
    QLineEdit* edLocation = child<QLineEdit>(w, "edLocation");
    QLineEdit* edRoomCode = child<QLineEdit>(w, "edRoomCode");
    QLineEdit* edTypeCode = child<QLineEdit>(w, "edTypeCode");
    QCheckBox* NotActiveCB = child<QCheckBox>(w, "NotActiveCB");
    QCheckBox* UnvisibleCB = child<QCheckBox>(w, "UnvisibleCB");
    QCheckBox* InputExecCB = child<QCheckBox>(w, "InputExecCB");
    QCheckBox* DoBeepCB = child<QCheckBox>(w, "DoBeepCB");
    QCheckBox* UnUsedCB = child<QCheckBox>(w, "UnUsedCB");
    // The settings window has a "HistoryCB" as well; the search starts at w, so each struct finds
    // the box of its own window.
    QCheckBox* HistoryCB = child<QCheckBox>(w, "HistoryCB");
    QListWidget* GroupLB = child<QListWidget>(w, "GroupLB");
    QComboBox* GroupsCB = child<QComboBox>(w, "GroupsCB");
    QPushButton* DelGroupBt = child<QPushButton>(w, "DelGroupBt");
    QPushButton* OKBtn = child<QPushButton>(w, "OKBtn");
    QPushButton* CancelBtn = child<QPushButton>(w, "CancelBtn");
};

} // namespace quintor
