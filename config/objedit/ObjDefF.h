// "Objekt bearbeiten": the object editor. The general page edits name, type,
// description, unit, start value, input options, room and start-up flags; the
// macro page (TMakroPage) the macro, its run settings and variables; the
// time-table (TTimeTablePage) and visualisation (TVisuPage) pages and the
// hardware binding (TDeviceBindingPanel) are laid in by ObjDefFPages.cpp.
#pragma once

#include <string>

#include "config/model/ObjectEditing.h"
#include "config/model/ProjectModel.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace quintor {

class TMakroPage;
class TDeviceBindingPanel;
class TTimeTablePage;
class TVisuPage;

class TObjDefF : public QDialog {
    Q_OBJECT
public:
    TObjDefF(ProjectModel& m, const PPSObj& object, const TDefStart& start, QWidget* parent = nullptr);

    // The locks of the security levels: 0x10 hides the page "Makro", 0x20 the page
    // "Allgemein"; 0x80 locks the page "Zeit-Tabelle" whenever it is shown.
    void setAccessMask(int mask);
    // The representation and view the page "Visualisierung" opens at (-2: none asked for).
    void SetViewAndVisuIdx(int visuIdx, int viewIdx);

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Controls (the tests reach them by object name).
    QLabel* ObjNamLb = nullptr;
    QPushButton* ChangeNameBt = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget *AllgemeinPg = nullptr, *MakroPg = nullptr, *ZeitTabPg = nullptr, *VisuPg = nullptr;
    QComboBox* ObjTypBox = nullptr;
    QLineEdit* ObjDescrEdt = nullptr;
    QLabel* VUnitLb = nullptr;
    QLineEdit* edVUnit = nullptr;
    QComboBox* StartObjCBox = nullptr;
    QComboBox* InputTypeCB = nullptr;
    QLabel* SpecialActionLb = nullptr;
    QLineEdit* SpecialActionEd = nullptr;
    QWidget* pnSpecVals = nullptr;
    QLineEdit *edLocation = nullptr, *edRoomCode = nullptr, *edTypeCode = nullptr;
    QCheckBox *NotActiveCB = nullptr, *UnvisibleCB = nullptr, *InputExecCB = nullptr, *DoBeepCB = nullptr,
              *UnUsedCB = nullptr, *HistoryCB = nullptr;
    QListWidget* GroupLB = nullptr;
    QComboBox* GroupsCB = nullptr;
    QPushButton* DelGroupBt = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    void ChangeNameBtClick();
    void OKBtnClick();
    void DelGroupBtClick();
    QWidget* buildGeneralPage();
    QWidget* buildMacroPage();
    QWidget* placeholderPage(const QString& text);
    void loadObject();
    void applyStart(const TDefStart& start);
    // The focus as the editor opens (see lineAsked_).
    void focusAtOpening();
    void ObjTypBoxChange(const QString& type);

    // --- Pages and panels of their own files (ObjDefFPages.cpp) ---
    void buildOwnPages();
    void refreshOwnPages();
    void applyOwnPages();
    TTimeTablePage* timeTablePage_ = nullptr;
    TDeviceBindingPanel* bindingPanel_ = nullptr;
    TVisuPage* visuPage_ = nullptr;
    // --- end ---

    void lockTimeTable();
    // The type box by the object's device code and the access bits 1 and 2.
    void lockTypeBox();
    // The start value as the object's device and value codes fix it (on opening).
    void lockStartValue();
    // Cancel: a binding made stays, with the channel kind it gave the object, and
    // marks the project changed.
    void keepBinding(int hdwTyp);
    ProjectModel& model_;
    PPSObj obj_;
    TDefStart start_;
    int accessMask_ = 0;
    ObjectEditSnapshot mrk_;
    std::string storedText_; // the object's lines as the editor found it
    bool storedEditChanged_ = false;
    QString lastObjType_;
    QString pendingName_; // the new name, applied on OK
    QString shownSpecialText_; // the reset field as it was filled
    bool firstEntry_ = true;
    // The start asked for a macro line (a fault, a position): the memo has the focus at
    // opening; otherwise the shown page's first field has it.
    bool lineAsked_ = false;
    TMakroPage* macroPage_ = nullptr;
    // What the macro page and the menu editor change before OK, put back by Cancel.
    QStringList anwListBefore_;
    QString descrBefore_, unitBefore_;
    std::vector<TVisuForm> visuFormBefore_;
    std::vector<TPlan> planBefore_;
};

// Opens the editor modally on the object: page 2 the macro page, 4 the view
// page, a line above 0 the macro page with that typed line selected (a compile
// fault's row; message shown in the error panel); otherwise the general page.
// True after OK.
bool RunObjDefF(ProjectModel& m, QWidget* parent, const PPSObj& object, int page, int line,
                const QString& message = {}, int accessMask = 0);
// Opens the editor modally at the start request, preselecting the representation
// visuIdx and the view viewIdx (-2: none; the view editor's "Objekt bearbeiten").
bool RunObjDefF(ProjectModel& m, QWidget* parent, const PPSObj& object, const TDefStart& start, int visuIdx,
                int viewIdx, int accessMask);

} // namespace quintor
