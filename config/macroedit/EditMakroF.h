// The menu macro editor: builds an object's macro from menus, as a whole
// (mode 0) or one device block (modes 2 and 3), and writes it back into the
// object's AnwList on OK; cancel leaves the object's lines as they were.
#pragma once

#include "config/macro/MacroLines.h"
#include "config/macro/StatementList.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quintor {

class ProjectModel;
class TPSObj;

class TEditMakroF : public QDialog {
public:
    TEditMakroF(ProjectModel& m, QWidget* parent = nullptr);

    // Edits obj's whole macro modally; true when OK wrote the lines back.
    static bool editMacro(ProjectModel& m, TPSObj& obj, QWidget* parent = nullptr);

    void Init0() { block.mode = macrolines::BlockMode::Whole; }
    // Opens obj's macro, or the block key names, for editing.
    void Init(TPSObj& obj, const macrolines::BlockKey& key = {});
    // The block as written on OK (a range with its values as stored).
    const macrolines::BlockKey& blockKey() const { return block; }
    void DeleteOld();
    // True once OK wrote the lines back.
    bool okClicked() const { return OKBtnClicked; }

    // The editor's commands, as its buttons run them.
    void newObjectStatement(const QString& name);
    void newStatement(const QString& item);
    void editStatement();
    void deleteStatements();
    void addCondition();
    void moveUp();
    void moveDown();
    void insertStatement();

    const StatementList& statementList() const { return list_; }
    QListWidget* listBox() const { return AnwBox; }
    QComboBox* objectBox() const { return ObjektCB; }
    QComboBox* statementBox() const { return AnwCB; }
    QString statusText() const;

    void accept() override;
    void reject() override;

private:
    void refresh();
    void takeSelection();
    void place(const QString& statement);
    void report(macrolines::BlockMode, ListRefusal r);
    QString runObjectDialog(TPSObj& obj, const QString& name, const QString& s);

    ProjectModel& m_;
    TPSObj* AktObjP = nullptr;
    macrolines::BlockKey block; // mode, TMCode, Wert1, Wert2
    bool OKBtnClicked = false;
    StatementList list_;
    QStringList MrkAnwList;
    bool refreshing_ = false;
    QLabel* MakroNamLb;
    QLabel* TxtBisLb;
    QLineEdit* Wert1Edt;
    QLineEdit* Wert2Edt;
    QListWidget* AnwBox;
    QPushButton* ObjOptionBtn;
    QGroupBox* OptionPnl;
    QCheckBox* DefineAsButton;
    QLineEdit* ObjDescr;
    QComboBox* ObjektCB;
    QComboBox* AnwCB;
    QCheckBox* NoManChangeCB;
    QLabel* status_;
};

} // namespace quintor
