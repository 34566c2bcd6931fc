// The object editor's controls as the tests see them: ObjDefFTestAccess(window).OKBtn.
#pragma once

#include "config/objedit/ObjDefF.h"

namespace quintor {

// Exposes the object editor's controls and inner pages through the window's own members instead of
// a search. The control pointers are copied at construction and stay as they were, while the page
// methods read the window's member at each call. Make the struct after the editor has built its
// controls.
struct ObjDefFTestAccess {
    explicit ObjDefFTestAccess(TObjDefF& window) : w(window) {}
    TObjDefF& w;
    // Returns the member as it stands now, so a page the editor sets after this struct was made is
    // still seen; the copied fields below would miss such a change.
    TMakroPage* macroPage() const { return w.macroPage_; }
    TTimeTablePage* timeTablePage() const { return w.timeTablePage_; }
    TVisuPage* visuPage() const { return w.visuPage_; }
    QLabel* ObjNamLb = w.ObjNamLb;
    QPushButton* ChangeNameBt = w.ChangeNameBt;
    QTabWidget* PageControl = w.PageControl;
    QWidget* AllgemeinPg = w.AllgemeinPg;
    QWidget* MakroPg = w.MakroPg;
    QWidget* ZeitTabPg = w.ZeitTabPg;
    QWidget* VisuPg = w.VisuPg;
    QComboBox* ObjTypBox = w.ObjTypBox;
    QLineEdit* ObjDescrEdt = w.ObjDescrEdt;
    QLabel* VUnitLb = w.VUnitLb;
    QLineEdit* edVUnit = w.edVUnit;
    QComboBox* StartObjCBox = w.StartObjCBox;
    QComboBox* InputTypeCB = w.InputTypeCB;
    QLabel* SpecialActionLb = w.SpecialActionLb;
    QLineEdit* SpecialActionEd = w.SpecialActionEd;
    QWidget* pnSpecVals = w.pnSpecVals;
    QLineEdit* edLocation = w.edLocation;
    QLineEdit* edRoomCode = w.edRoomCode;
    QLineEdit* edTypeCode = w.edTypeCode;
    QCheckBox* NotActiveCB = w.NotActiveCB;
    QCheckBox* UnvisibleCB = w.UnvisibleCB;
    QCheckBox* InputExecCB = w.InputExecCB;
    QCheckBox* DoBeepCB = w.DoBeepCB;
    QCheckBox* UnUsedCB = w.UnUsedCB;
    QCheckBox* HistoryCB = w.HistoryCB;
    QListWidget* GroupLB = w.GroupLB;
    QComboBox* GroupsCB = w.GroupsCB;
    QPushButton* DelGroupBt = w.DelGroupBt;
    QPushButton* OKBtn = w.OKBtn;
    QPushButton* CancelBtn = w.CancelBtn;
};

} // namespace quintor
