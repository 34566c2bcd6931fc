// The object editor's page "Makro": execution interval and run-on-event
// options, the read-only menu statements with their kept lines, the memo of
// typed lines with its pick lists, the menu and text editors, the error panel
// of a compile fault and the variables grid.
#pragma once

#include "config/macro/ObjectMacro.h"
#include "config/model/ProjectModel.h"

#include <QWidget>

#include <functional>
#include <utility>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace quintor {

class TMacroMemo;

class TMakroPage : public QWidget {
    Q_OBJECT
public:
    TMakroPage(ProjectModel& m, const PPSObj& object, QWidget* parent = nullptr);

    // Memo, read-only list and kept lines from the object's AnwList.
    void LoadMacroLines();
    // AnwList from the kept lines and the memo. With check: true when a line was
    // refused (its message shown); the lines are stored either way.
    bool StoreMacroLines(bool check);
    // Interval, options and variables from the object (on opening).
    void loadSettings();
    // Interval, options (keeping the general page's input bit) and variables into the object.
    void storeSettings(bool executeOnInput);
    // The variables as the grid holds them.
    QList<objectmacro::Variable> variableRows() const;
    void ShowErrorPanel(const QString& message);
    // Focus into the memo of typed lines.
    void focusMacroLines();
    // Focus into the page's first field (the execution interval), where Return is OK.
    void focusFirstField();
    // Focus into the variables grid at the name of that row.
    void focusVariable(int row);
    // Start request code 1: the selection from that character position to the end of its line.
    void selectFromPosition(int position);
    // Start request code 2: line (from 1) selected whole and scrolled to; 0 selects nothing.
    void selectLine(int line);

    // Run after the menu macro editor closed; set by the object editor (its
    // type and description follow the result).
    void setAfterMenuEditor(std::function<void()> after) { afterMenuEditor = std::move(after); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> afterMenuEditor;

    // Controls (the tests reach them by object name).
    QComboBox* SWCB = nullptr;
    QCheckBox* ReceiveExecCB = nullptr;
    QCheckBox* ChangeExecCB = nullptr;
    QListWidget* AutoAnwLB = nullptr;
    QPushButton* AutoToManBtn = nullptr;
    QPushButton* MakroMenBtn = nullptr;
    QPlainTextEdit* AnwMBox = nullptr;
    QLabel* CursorPosLb = nullptr;
    QPushButton* ProgObjBtn = nullptr;
    QPushButton* ProgAnwBtn = nullptr;
    QPushButton* EditBtn = nullptr;
    TMacroMemo* macro_ = nullptr;
    QWidget* PgmErrPn = nullptr;
    QLabel* PgmErrLb = nullptr;
    QPushButton* CloseMsgPanelBt = nullptr;
    QWidget* VarDefPn = nullptr;
    QTableWidget* VGrid = nullptr;
    QPushButton* DelVarBtn = nullptr;

    // The buttons' clicks and the grid's keys (Alt+V, Alt+X, Alt+Y).
    void EditBtnClick();
    void MakroMenBtnClick();
    void AutoToManBtnClick();
    void DelVarBtnClick();
    void gridHome();
    void gridNext();
    void gridPrevious();
    void updateCaretPosition();
    void gridCellChanged(int row, int column);
    void keepOneEmptyRow();
    void setRowCount(int variables);

    ProjectModel& model_;
    PPSObj obj_;
    QStringList MrkAuto;
};

} // namespace quintor
