// The view editor: one view of the visualisation with every object placed on it
// shown by its display control. Objects come from the picker, are framed, moved
// and resized with the mouse, marked (Shift or the marking rectangle) and arranged;
// the object menu edits states, position and size, removes an object from the view
// or shows its references. Closing writes every control's place into its
// placement and the window's place into the view.
//
// Entry: EditView() below, or construct, Init() and exec() yourself.
#pragma once

#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"
#include "config/viewedit/FrameDefaultsDialog.h"
#include "config/viewedit/ViewControls.h"
#include "controls/viewrules/Geometry.h"

#include <QDialog>
#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QStatusBar;
class QTableWidget;

namespace quintor {

class ListViewDefF;
class ObjPositionF;
class ResizeFrame;
class ScreenSizeF;
class SelectObjF;
class ViewCanvas;

// The dialogs and windows of other parts the editor opens; a test answers them.
struct LayoutHooks {
    // "Rastergrösse": true and the value on OK.
    std::function<bool(int& value)> askGridSize;
    std::function<bool(ScreenSizeF&)> runScreenSize;
    std::function<bool(ObjPositionF&)> runPosition;
    std::function<bool(ListViewDefF&)> runListView;
    // "Objektzustände": the state names; true and the chosen index on OK.
    std::function<bool(const QString& caption, const QStringList& states, int& chosen)> chooseState;
    // The object editor (code, page, position, representation index, view index).
    std::function<void(TPSObj&, int code, int page, int pos, int visuIdx, int viewIdx)> editObject;
    // The references window ("Objektbezüge").
    std::function<void(TPSObj&)> showReferences;
    std::function<void(const QString& keyword)> showHelp;
    FrameColourHook chooseColour;
    FrameFontHook chooseFont;
};

class TLayoutF : public QDialog {
    Q_OBJECT
public:
    TLayoutF(ProjectModel& m, ProgramSettings& s, QWidget* parent = nullptr, LayoutHooks hooks = {});
    ~TLayoutF() override;

    // Opens the view (viewIndex: its place in ViewList).
    void Init(const QString& view, int viewIndex) {
        ANam = view;
        Init(viewIndex);
    }
    const QString& viewName() const { return ANam; }
    int aktViewIndex() const { return aktViewIndex_; }

    // --- Objects ----------------------------------------------------------------
    const std::vector<TPSObj*>& viewObjects() const { return viewObjects_; }
    QWidget* controlOf(const TPSObj& obj) const;
    // Places ObjList entry objIdx at the point (the picker's place message uses 5, 5);
    // an index outside ObjList is refused (false).
    bool placeObject(int objIdx, const QPoint& at = QPoint(5, 5));
    // "Übertragen": places the object at the first free spot of the view (left to
    // right, top to bottom), so that no two transferred objects lie on each other.
    bool placeObjectAtFreeSpot(int objIdx);
    void SaveObjPos(TPSObj& obj);
    void RestoreObjPos(TPSObj& obj);
    void RemoveObjFromView(TPSObj& obj);
    void MarkObj(TPSObj& obj, bool on);
    void UnmarkAll();
    void markAll();

    // --- Arranging ------------------------------------------------------------
    enum class Action { None, Mark, PosX, PosY, Move };
    Action aktAct() const { return aktAct_; }
    void armMove();
    void armAlignVertical();   // left edges at the next press
    void armAlignHorizontal(); // top edges at the next press
    void CancelAction();
    void sameSize(SizeRule rule);
    void equalSpacing(Axis axis);
    void gridSizeCommand();
    void screenSizeCommand();
    void toggleInvisibleObjects();

    // --- Object menu (for the object it was opened on) --------------------------
    void openObjectMenu(TPSObj& obj, const QPoint& globalPos);
    TPSObj* curPopUpObj() const { return curPopUp_; }
    QMenu* objectMenu() const { return objMenu_; }
    void editObjectCommand();
    void statesCommand();
    void positionCommand();
    void removeFromViewCommand();
    void referencesCommand();

    // --- Views, list, picker, closing --------------------------------------------
    void SwitchView(const QString& name);
    void listViewCommand();
    void deleteListView();
    void showPicker();
    SelectObjF* picker() const { return picker_; }
    ResizeFrame* frame() const { return frame_.get(); }
    ViewCanvas* canvas() const { return canvas_; }
    QTableWidget* showGrid() const { return showGrid_; }
    QString statusText() const;
    QAction* invisibleAction() const { return invisibleAct_; }
    const QImage& selectPicture() const { return selectPicture_; }

signals:
    // The model changed (placements, representations, views, settings).
    void modelChanged();
    // A message for the program's message window ("Datei %s nicht gefunden").
    void programMessage(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    // Opens the view named ANam.
    void Init(int viewIndex);
    QString ANam;       // the edited view
    QString BackBitMap; // full path of the background picture, empty without one
    TPSObj* objAt(int objIdx) const;
    TVisuForm* visuOf(const TPSObj& obj) const;
    void CollectViewObjects();
    void CreateViewControls();
    void FreeViewControls();
    // mode 0: element-kind defaults first, then build; 1 build; 3 remove.
    void CreateObjControl(TPSObj& obj, int mode);
    int AddToView(TPSObj& obj, int x, int y);
    void SetScrollRange();
    void dropFrame(); // the framed control's bounds go into its object, the frame goes
    void frameControl(TPSObj& obj, QWidget* control, const QPoint& pos);
    void objMouseDown(TPSObj& obj, QWidget* control, QMouseEvent* event);
    void objDblClick(TPSObj& obj);
    void paintBoxDown(QMouseEvent* event);
    void paintBoxMove(QMouseEvent* event);
    void paintBoxUp(QMouseEvent* event);
    void watch(QWidget* control);
    std::vector<TPSObj*> marked() const;
    void setObjBounds(TPSObj& obj, int left, int top, int width, int height);
    void buildMenus();
    void fillViewMenu();
    void finishEditing();
    void changed();

    ProjectModel& m_;
    ProgramSettings& s_;
    LayoutHooks hooks_;
    int aktViewIndex_ = -1;
    std::vector<TPSObj*> viewObjects_;
    // The first point from (5, 5) on where a box of that size covers no other
    // object of the view; (5, 5) when there is none.
    QPoint freeSpot(const QSize& size, const TPSObj& placed) const;
    std::unique_ptr<ResizeFrame> frame_;
    Action aktAct_ = Action::None;
    QPoint mrk_;
    bool leftHeld_ = false;
    bool finished_ = false;
    TPSObj* curPopUp_ = nullptr;
    QImage selectPicture_;
    QImage hgImage_;
    ViewBuildContext build_;
    QScrollArea* scroll_;
    ViewCanvas* canvas_;
    QTableWidget* showGrid_;
    QStatusBar* status_;
    QLabel* statusLabel_;
    QMenu* viewMenu_ = nullptr;
    QMenu* objMenu_ = nullptr;
    QMenu* backMenu_ = nullptr;
    QAction* statesAct_ = nullptr;
    QAction* invisibleAct_ = nullptr;
    SelectObjF* picker_;
};

// Opens the view editor modally on the view viewName of the model (the views page's
// edit command). True when the model changed (the caller sets ProjectChanged and
// refreshes its lists); false when the project has no view of that name.
bool EditView(ProjectModel& m, ProgramSettings& s, const QString& viewName, QWidget* owner = nullptr,
              LayoutHooks hooks = {});

} // namespace quintor
