// The window of one view "Visualisierung": its background picture, one display
// control per object placed in the view, an optional list grid, the user's inputs
// and the pop-up menus. A special instance shows every object, arranged in columns.
#pragma once

#include "client/ViewHooks.h"
#include "client/model/ClientTypes.h"
#include "client/model/ValueTexts.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QMenu;
struct ControlReport;
class QScrollArea;
class QTableWidget;

namespace lumara {

class ViewDialogParts;

// What a view window reads of the client.
struct ViewContext {
    PSObjList* objects = nullptr;
    const TConfig* config = nullptr;
    bool bitmapDirFromConfig = false;
    // Opens or raises the view of that name (object links).
    std::function<void(const QString&)> execPgmVisuInstruction;
    // Brings the main window to the front (double click with MainActDblClick).
    std::function<void()> raiseMainWindow;
    // The user's input stored a value in the object (NewValue set): it is sent.
    std::function<void(TPSObj&)> valueStored;
};

class TLumaraShowF : public QWidget {
    Q_OBJECT
public:
    explicit TLumaraShowF(const ViewContext& context, QWidget* parent = nullptr);
    ~TLumaraShowF() override;

    // Builds the window for the view at list position idx; mode 1 the all-objects view.
    // viewName is its caption and the name its objects' places are looked up by;
    // without inputOK the view takes no input.
    void InitView(int idx, int mode, const TViewInfo& view, const QString& viewName, bool inputOK);
    // Whether the view takes input (InitView's inputOK).
    bool inputOK() const { return InputOK; }
    void ShowObj(TPSObj& obj);
    // Full screen (true) or back to the window it was.
    void SetFullMode(bool full);
    // Redraws the object's device state mark (beside its control, on its list rows).
    void showStateMark(const TPSObj& obj);

    int FindObjView(const TPSObj& obj) const;
    int FindVisuForm(const TPSObj& obj) const;
    // The client's object list the window reads (the menus' list positions index it).
    PSObjList* objectList() const { return context_.objects; }

    int viewIndex() const { return actViewIdx_; }
    bool isAutoView() const { return autoView_; }
    bool hasBackground() const { return hgBitMapExist_; }
    // The control of the object at that list position (null: none).
    QWidget* control(int objListPos) const;
    QTableWidget* grid() const { return showGrid_; }
    QMenu* popupMenu() const { return popupMenu1_; }
    QMenu* objectMenu() const { return objPopUpMn_; }
    QWidget* canvas() const { return canvas_; }
    QScrollArea* scrollBox() const { return scrollBox_; }
    // The all-objects window's "&Neu anordnen".
    void refreshView();
    // True while an input dialog of this window runs; such a window is not freed
    // when the views close: it is abandoned (no input is stored any more) and frees
    // itself when the dialog has returned.
    bool inModal() const { return modalDepth_ > 0; }
    void abandon() { closing_ = true; }
    // Runs a dialog or window of the user (run returns whether the user confirmed
    // it); false when this window was closed or abandoned meanwhile (then neither
    // it nor the objects may be touched, and a confirmed dialog is said as not
    // sent).
    bool runModal(const std::function<bool()>& run);
    // The lane and throttle of this window's dialogs, a child of the window made by
    // the main window (null: the window opens no engine dialogs).
    void setDialogParts(ViewDialogParts* parts) { dialogParts_ = parts; }
    ViewDialogParts* dialogParts() const { return dialogParts_; }

signals:
    void closed(int viewIndex);
    // The object's values are shown anew (a push, the user's input): open device
    // windows follow them.
    void objectShown(const TPSObj& obj);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ViewCanvas;
    void SetFullMode();

    QString ActViewName;
    bool WinFullMode = false;
    bool InputOK = true;
    void buildMenus();
    void loadBackground(const TViewInfo& view);
    void arrangeAutoView();
    void removeViewControls();
    void createViewControls(int entry, TPSObj& obj, bool allObjects);
    void wireInput(QWidget* control, QChar letter, TPSObj& obj, const TVisuForm* layout);
    void paintCanvas(QPainter& painter);
    void drawStates(QPainter& painter, const TPSObj& obj);
    // Where the control stands beside which the canvas draws the object's state
    // mark (none: the object has no mark in this view).
    std::optional<QRect> stateMarkPlace(const TPSObj& obj) const;
    void fitCanvas();
    TPSObj* objectAt(int objListPos) const;
    const TVisuForm* layoutOf(const TPSObj& obj) const;
    int entryOf(const TPSObj& obj) const;
    void loadStatePicture(QWidget* control, TPSObj& obj, const TVisuForm* layout, const TObjView& place);

    // Inputs.
    void controlClicked(int objListPos, QWidget* control);
    // A user's change on a control, stored in the object.
    void takeReport(int objListPos, const ControlReport& r);
    // Hands a value the input stored (NewValue set) to the main window for sending.
    void valueStored(TPSObj& obj);
    bool objPanelClick(TPSObj& obj, QWidget* control);
    bool objImageClick(TPSObj& obj, QWidget* control);
    void objButtonClick(TPSObj& obj);
    bool heatingClick(TPSObj& obj, QWidget* control);
    bool inputObjValue(TPSObj& obj, bool fromList = false);
    void stepState(TPSObj& obj);
    bool chooseState(TPSObj& obj, QWidget* control);
    void followLink(const QString& link);
    void showObjectMenu(int objListPos, const QPoint& globalPos);
    // Opens a device window by its hook and applies what the user changed.
    bool deviceWindow(TPSObj& obj, const std::function<ClientViewHooks::ObjectEdit()>& open);

    // The list grid.
    void createListGrid();
    void showListRow(const TPSObj& obj);
    QString listCellText(const TPSObj& obj, int part) const;
    void listGridClicked(int row, int column);

    ViewContext context_;
    QScrollArea* scrollBox_ = nullptr;
    QWidget* canvas_ = nullptr;
    QMenu* popupMenu1_ = nullptr;
    QMenu* objPopUpMn_ = nullptr;
    QAction* refreshViewMp_ = nullptr;
    QTableWidget* showGrid_ = nullptr;
    std::shared_ptr<TListInfoView> listInfoView_;
    std::map<int, QPointer<QWidget>> controls_; // by list position of the object
    QImage background_;
    bool hgBitMapExist_ = false;
    bool autoView_ = false;
    int actViewIdx_ = -1;
    QRect mrkWin_;
    bool cursorHidden_ = false;
    bool closing_ = false;
    int modalDepth_ = 0;
    ViewDialogParts* dialogParts_ = nullptr;
};

// A picture name as the views give it: cut at '\' and '/', looked up in dir without
// regard to case; empty when no such file exists.
QString FindPictureFile(const QString& dir, const QString& name);

} // namespace lumara
