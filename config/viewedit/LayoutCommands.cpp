// The view editor's commands: marking, arranging, grid and screen size, invisible
// objects, the object menu, switching views, the list view and the picker.
#include "config/viewedit/LayoutF.h"

#include "common/qt/TextFields.h"
#include "config/viewedit/ListViewDefF.h"
#include "config/viewedit/ObjPositionF.h"
#include "config/viewedit/ResizeFrame.h"
#include "config/viewedit/ScreenSizeF.h"
#include "config/viewedit/SelectObjF.h"
#include "config/viewedit/ViewCanvas.h"
#include "config/viewedit/ViewObjectRules.h"
#include "controls/InputDialog.h"
#include "controls/ModalRun.h"
#include "controls/ObjectStatePanel.h"
#include "controls/viewrules/ControlLetter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>

#include <algorithm>

namespace quintor {

// Keeps the order of viewObjects_ and leaves out objects without a control. The result is a copy,
// so callers may take objects out of the view while they walk through it.
std::vector<TPSObj*> TLayoutF::marked() const {
    std::vector<TPSObj*> out;
    for (TPSObj* o : viewObjects_)
        if (o->Selected && controlOf(*o)) out.push_back(o);
    return out;
}

// Carries the place from the control to the object and on to its placement in Plan. An object
// without any VisuForm is taken out of the view instead, which shortens viewObjects_, so a loop
// over that list must run on a copy.
void TLayoutF::SaveObjPos(TPSObj& obj) {
    if (obj.VisuForm.empty()) {
        RemoveObjFromView(obj);
        return;
    }
    QWidget* w = controlOf(obj);
    // Without a control or a valid placement nothing is written, so object and placement do not
    // drift apart here.
    if (!w || obj.ViewIdx < 0 || static_cast<size_t>(obj.ViewIdx) >= obj.Plan.size()) return;
    obj.Left = w->x(), obj.Top = w->y(), obj.Width = w->width(), obj.Height = w->height();
    TPlan& p = obj.Plan[static_cast<size_t>(obj.ViewIdx)];
    p.Left = obj.Left, p.Top = obj.Top, p.Width = obj.Width, p.Height = obj.Height;
}

// The opposite direction to SaveObjPos: the object's fields move the control. The placement in
// Plan is not touched, so a caller that changed the fields must write it itself or leave it to a
// later SaveObjPos.
void TLayoutF::RestoreObjPos(TPSObj& obj) {
    if (obj.VisuForm.empty()) {
        RemoveObjFromView(obj);
        return;
    }
    if (QWidget* w = controlOf(obj)) w->setGeometry(obj.Left, obj.Top, obj.Width, obj.Height);
}

// A negative value keeps that side as it is: (-1, -1, 80, 20) resizes to 80 x 20 and leaves the
// position. Only the control changes; the object's fields follow with the next SaveObjPos.
void TLayoutF::setObjBounds(TPSObj& obj, int left, int top, int width, int height) {
    QWidget* w = controlOf(obj);
    if (!w) return;
    QRect g = w->geometry();
    if (left >= 0) g.moveLeft(left);
    if (top >= 0) g.moveTop(top);
    if (width >= 0) g.setWidth(width);
    if (height >= 0) g.setHeight(height);
    w->setGeometry(g);
}

void TLayoutF::RemoveObjFromView(TPSObj& obj) {
    // The frame refers to this object by its index, so it goes before the control does.
    if (frame_ && frame_->objIdx() == obj.ObjIdx) dropFrame();
    CreateObjControl(obj, 3);
    // The placement is looked up by view name rather than taken from ViewIdx. Erasing it moves the
    // later ones down by one, so indexes into Plan kept from before no longer fit.
    const int j = PlanIndexOf(obj, ANam);
    if (j >= 0) obj.Plan.erase(obj.Plan.begin() + j);
    obj.LPAktiv = false;
    obj.Temp = -1;
    obj.Selected = false;
    // Only the pointer leaves the list, the object itself lives on. The break is needed because
    // erase invalidates the iterator.
    for (auto it = viewObjects_.begin(); it != viewObjects_.end(); ++it)
        if ((*it)->ObjNam == obj.ObjNam) {
            viewObjects_.erase(it);
            break;
        }
    picker_->RefreshView();
    changed();
}

// The flag and the look of the control change together; setting Selected alone would leave the
// mark on screen out of step.
void TLayoutF::MarkObj(TPSObj& obj, bool on) {
    obj.Selected = on;
    MarkViewControl(controlOf(obj), on, selectPicture_);
}

// Also ends an armed action and a marking in progress, so that no later click on the canvas still
// moves or aligns objects that are no longer marked.
void TLayoutF::UnmarkAll() {
    for (TPSObj* o : viewObjects_)
        if (o->Selected) MarkObj(*o, false);
    aktAct_ = Action::None;
    canvas_->stopMarking();
    canvas_->unsetCursor();
}

void TLayoutF::markAll() {
    // This includes objects without a control, which marked() filters out again.
    for (TPSObj* o : viewObjects_) MarkObj(*o, true);
    canvas_->update();
}

// Like the two align commands below, this moves nothing yet: it records the action in aktAct_ and
// shows it by the pointer. UnmarkAll resets both.
void TLayoutF::armMove() {
    aktAct_ = Action::Move;
    canvas_->setCursor(Qt::SizeAllCursor);
}

void TLayoutF::armAlignVertical() {
    // Vertical alignment is armed as PosX and horizontal alignment as PosY; keep the pairs
    // together when changing either.
    aktAct_ = Action::PosX;
    canvas_->setCursor(Qt::SplitHCursor);
}

void TLayoutF::armAlignHorizontal() {
    aktAct_ = Action::PosY;
    canvas_->setCursor(Qt::SplitVCursor);
}

void TLayoutF::CancelAction() {
    canvas_->unsetCursor();
    UnmarkAll();
    canvas_->update();
}

void TLayoutF::sameSize(SizeRule rule) {
    const std::vector<TPSObj*> objs = marked();
    // The boxes are built from the objects' fields, which may lag behind controls that were moved
    // or resized since, so the fields are brought up to date first.
    for (TPSObj* o : objs) SaveObjPos(*o);
    std::vector<Box> boxes;
    for (TPSObj* o : objs) boxes.push_back({o->Left, o->Top, o->Width, o->Height});
    SameSize(boxes, rule);
    // boxes and objs run in parallel, so SameSize must keep the order. Only the sizes are applied,
    // each object keeps its position.
    for (size_t i = 0; i < objs.size(); ++i) setObjBounds(*objs[i], -1, -1, boxes[i].width, boxes[i].height);
    if (!objs.empty()) changed();
}

void TLayoutF::equalSpacing(Axis axis) {
    const std::vector<TPSObj*> objs = marked();
    // Two objects have a single gap between them and nothing to compare it with; from three on
    // there are at least two gaps to even out.
    if (objs.size() < 3) return;
    for (TPSObj* o : objs) SaveObjPos(*o);
    std::vector<Box> boxes;
    for (TPSObj* o : objs) boxes.push_back({o->Left, o->Top, o->Width, o->Height});
    EqualSpacing(boxes, axis);
    for (size_t i = 0; i < objs.size(); ++i) {
        // Only the position is taken over, the size stays. RestoreObjPos then moves the control to
        // the new fields.
        objs[i]->Left = boxes[i].left;
        objs[i]->Top = boxes[i].top;
        RestoreObjPos(*objs[i]);
    }
    changed();
}

void TLayoutF::gridSizeCommand() {
    int value = m_.EinstData.GridSize;
    // A hook, if set, stands in for the dialog. Otherwise the lambda runs on the spot, and both
    // ways put the answer into value, which starts as the present grid size.
    const bool ok = hooks_.askGridSize ? hooks_.askGridSize(value) : [&] {
        // The program's input dialog as a spin value (kind 200), placed on the screen at the pointer.
        TEingabeF dlg(this);
        TEingabeF::Request request;
        request.ACaption = QStringLiteral("Rastergrösse");
        dlg.setWindowTitle(request.ACaption);
        request.InpArt = 200;
        request.MinVal = 0;
        request.MaxVal = 100;
        request.Step = 2;
        request.InpWert = value;
        dlg.Init(request);
        dlg.move(QCursor::pos());
        if (ExecModal(dlg) != QDialog::Accepted) return false;
        value = dlg.inputResult().InpWert;
        return true;
    }();
    if (!ok) return;
    bool warned = false;
    // The dialog accepts values from 0 on and a hook may deliver any number, so the correction
    // comes after both. A corrected value is reported and still applied; the command does not
    // start over.
    value = CorrectedGridSize(value, &warned);
    if (warned)
        m_.prompts().showMessage(MessageKind::Warning,
                                 QStringLiteral("Mindestwert wurde unterschritten und automatisch berichtigt"));
    m_.EinstData.GridSize = value;
    // An open frame holds its own grid size and would go on with the old one.
    if (frame_) frame_->setGridSize(value);
    canvas_->update();
    changed();
}

void TLayoutF::screenSizeCommand() {
    ScreenSizeF dlg(this);
    // The present size is loaded first, so OK without a change writes the same values back.
    dlg.xvalSE()->setValue(m_.EinstData.VisuScreenX);
    dlg.yvalSE()->setValue(m_.EinstData.VisuScreenY);
    const bool ok = hooks_.runScreenSize ? hooks_.runScreenSize(dlg) : ExecModal(dlg) == QDialog::Accepted;
    if (ok) {
        m_.EinstData.VisuScreenX = dlg.xvalSE()->value();
        m_.EinstData.VisuScreenY = dlg.yvalSE()->value();
        changed();
    }
    SetScrollRange();
}

void TLayoutF::toggleInvisibleObjects() {
    // The framed object is saved while its frame still tells which one it is; after dropFrame the
    // index is gone.
    if (frame_) {
        if (TPSObj* o = objAt(frame_->objIdx())) SaveObjPos(*o);
        dropFrame();
    }
    // Every control's place goes into its placement before the rebuild, so no
    // arranging since the last save is lost.
    for (TPSObj* o : std::vector<TPSObj*>(viewObjects_)) SaveObjPos(*o); // may remove from the list
    // Switched before the loop, so that the controls are rebuilt under the new setting.
    const bool on = !m_.EinstData.ShowUnvisibleObjInLayout;
    m_.EinstData.ShowUnvisibleObjInLayout = on;
    // setChecked does not emit triggered, the signal this command is connected to, so it does not
    // call itself again.
    invisibleAct_->setChecked(on);
    for (TPSObj* o : viewObjects_) {
        // The mark belongs to the old control's look, so it is drawn again on the new one.
        const bool wasMarked = o->Selected;
        CreateObjControl(*o, 3);
        CreateObjControl(*o, 1);
        if (wasMarked) MarkObj(*o, true);
    }
    changed();
}

// --- Object menu ------------------------------------------------------------------

void TLayoutF::openObjectMenu(TPSObj& obj, const QPoint& globalPos) {
    // popup() returns at once, before an entry is chosen. The menu commands therefore find their
    // object in curPopUp_, which has to be set before the menu opens.
    curPopUp_ = &obj;
    objMenu_->setProperty("objIdx", obj.ObjIdx);
    statesAct_->setEnabled(obj.ObjArt == u'U');
    objMenu_->popup(globalPos);
}

// The order matters: the place is saved while the control still exists, and the control is rebuilt
// only after the editor is done. Without an editObject hook the command just rebuilds it.
void TLayoutF::editObjectCommand() {
    if (!curPopUp_) return;
    TPSObj& obj = *curPopUp_;
    dropFrame();
    SaveObjPos(obj);
    CreateObjControl(obj, 3);
    if (hooks_.editObject) hooks_.editObject(obj, 1, 1, 0, obj.VisuIdx, obj.ViewIdx);
    // Editing may add or remove forms and placements, so both indexes are looked up again by view
    // name before the control is built from them.
    obj.VisuIdx = VisuIndexOf(obj, ANam);
    obj.ViewIdx = PlanIndexOf(obj, ANam);
    CreateObjControl(obj, 1);
    changed();
}

void TLayoutF::objDblClick(TPSObj& obj) {
    // A double click on a marked object lifts all marks and any armed action before the editor
    // opens.
    if (obj.Selected) UnmarkAll();
    dropFrame();
    // Set as the object menu would do it, because editObjectCommand takes its object from there.
    curPopUp_ = &obj;
    editObjectCommand();
}

void TLayoutF::statesCommand() {
    if (!curPopUp_ || curPopUp_->ObjArt != u'U') return;
    TPSObj& obj = *curPopUp_;
    // Used only as a test: an object without a form in this view has no state to show.
    const int visuIdx = VisuIndexOf(obj, ANam);
    if (visuIdx < 0) return;
    QStringList states;
    for (int n = 1;; ++n) {
        const QString key = QString::number(n) + u"Z:"_qs;
        // The ';' put before both texts makes the key match only at the start of a field, so "1Z:"
        // is not found inside "11Z:". "1Z:Ein;2Z:Aus" gives two states and the loop stops at
        // "3Z:"; a gap in the numbers ends the list as well.
        if (!(u";"_qs + obj.TypInfo).contains(u";"_qs + key)) break;
        states << GetKeyField(key, obj.TypInfo);
    }
    int chosen = 0;
    const bool ok = hooks_.chooseState ? hooks_.chooseState(obj.ObjDescr, states, chosen) : [&] {
        // The program's input dialog as a list choice (kind 90).
        TEingabeF dlg(this);
        TEingabeF::Request request;
        request.ACaption = obj.ObjDescr;
        dlg.setWindowTitle(request.ACaption);
        request.InpArt = 90;
        request.VarIdx = 0;
        request.InpAnz = 64;
        request.Choices = states;
        dlg.Init(request);
        dlg.move(QCursor::pos());
        if (ExecModal(dlg) != QDialog::Accepted) return false;
        chosen = dlg.inputResult().InpWert;
        return true;
    }();
    if (!ok || chosen < 0) return;
    // Only a control that is an ObjectStatePanel can show a state; with any other control, or
    // none, the choice has no effect.
    if (auto* panel = dynamic_cast<ObjectStatePanel*>(controlOf(obj))) panel->showValue(chosen);
}

void TLayoutF::positionCommand() {
    if (!curPopUp_) return;
    TPSObj& obj = *curPopUp_;
    auto* picture = dynamic_cast<ViewPicture*>(controlOf(obj));
    // Stretching applies to pictures only; for other controls picture is null and both flags are
    // false.
    ObjPositionF dlg({obj.ObjNam, obj.Left, obj.Top, obj.Width, obj.Height, obj.LPAktiv && picture,
                      picture && picture->stretch()},
                     this);
    const bool ok = hooks_.runPosition ? hooks_.runPosition(dlg) : ExecModal(dlg) == QDialog::Accepted;
    if (!ok) return;
    const ObjPositionF::Placement placed = dlg.placement();
    obj.Left = placed.left;
    obj.Top = placed.top;
    obj.Width = placed.width;
    obj.Height = placed.height;
    RestoreObjPos(obj);
    if (picture) picture->setStretch(placed.stretch);
    // RestoreObjPos moved just the control, so the placement in Plan is written here as well,
    // provided ViewIdx points to one.
    if (obj.ViewIdx >= 0 && static_cast<size_t>(obj.ViewIdx) < obj.Plan.size()) {
        TPlan& p = obj.Plan[static_cast<size_t>(obj.ViewIdx)];
        p.Left = obj.Left, p.Top = obj.Top, p.Width = obj.Width, p.Height = obj.Height;
    }
    changed();
}

void TLayoutF::removeFromViewCommand() {
    if (curPopUp_) RemoveObjFromView(*curPopUp_);
}

void TLayoutF::referencesCommand() {
    if (curPopUp_ && hooks_.showReferences) hooks_.showReferences(*curPopUp_);
}

// --- Views, list view, picker -----------------------------------------------------

void TLayoutF::SwitchView(const QString& name) {
    const int index = m_.ViewList.indexOf(name);
    // An unknown name leaves the present view open and untouched. The name of the present view
    // runs through the same steps and loads it anew.
    if (index < 0) return;
    // Frame and controls belong to the old view and must go while ANam still names it, since
    // lookups such as PlanIndexOf go by that name.
    dropFrame();
    FreeViewControls();
    if (TViewInfo* v = aktViewIndex_ >= 0 ? m_.ViewList.object(aktViewIndex_) : nullptr) {
        const bool maximized = windowState() & Qt::WindowMaximized;
        // A maximized window keeps the normal place stored earlier, so that it can return to it; a
        // width of 0 is not stored either.
        if (!maximized && width() != 0) v->Top = y(), v->Left = x(), v->Width = width(), v->Height = height();
        v->WindowsState = maximized ? WindowState::Maximized : WindowState::Normal;
    }
    showGrid_->hide();
    picker_->hide();
    ANam = m_.ViewList.text(index);
    // Emptied so that the old view's image cannot carry over into the new one.
    hgImage_ = QImage();
    Init(index);
}

void TLayoutF::listViewCommand() {
    TViewInfo* v = aktViewIndex_ >= 0 ? m_.ViewList.object(aktViewIndex_) : nullptr;
    if (!v) return;
    // Remembers whether the list was made by this very command, because only such a list may be
    // thrown away below; one that existed before stays.
    const bool created = !v->ListInfoViewP;
    if (created) v->ListInfoViewP = std::make_unique<TListViewInfo>();
    showGrid_->show();
    showGrid_->raise();
    ListViewDefF dlg(m_, hooks_.chooseColour, hooks_.chooseFont, this);
    dlg.Init(v->ListInfoViewP.get(), showGrid_);
    const bool ok = hooks_.runListView ? hooks_.runListView(dlg) : ExecModal(dlg) == QDialog::Accepted;
    // A list made for this command is kept when OK took one the user set up (with
    // objects, or only its place, size, headlines or colours); a look at the list
    // dialog adds nothing to the view.
    if (created && (!ok || (v->ListInfoViewP->ObjectList.count() == 0 && !dlg.setUp()))) {
        v->ListInfoViewP.reset();
        showGrid_->hide();
        return;
    }
    changed();
}

void TLayoutF::deleteListView() {
    TViewInfo* v = aktViewIndex_ >= 0 ? m_.ViewList.object(aktViewIndex_) : nullptr;
    if (!v) return;
    // Resetting an absent list does nothing, so the command needs no check for one.
    v->ListInfoViewP.reset();
    showGrid_->hide();
    changed();
}

void TLayoutF::showPicker() {
    picker_->setView(ANam);
    picker_->RefreshView();
    const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect();
    // The picker stands to the left of the window but not beyond the screen's edge: with the
    // window at 200, a picker 300 wide and the screen starting at 0, it goes to 0 instead of -100.
    picker_->move(std::max(screen.left(), frameGeometry().left() - picker_->frameGeometry().width()), y());
    picker_->show();
}

// --- Menus ------------------------------------------------------------------------

void TLayoutF::buildMenus() {
    auto* bar = new QMenuBar(this);
    layout()->setMenuBar(bar);
    QMenu* objects = bar->addMenu(QStringLiteral("&Objekte"));
    objects->addAction(QStringLiteral("Objekt&liste..."), this, &TLayoutF::showPicker);
    objects->addAction(QStringLiteral("markierte Objekte &entfernen"), this, [this] {
        // the marked objects, and the one clicked (in its frame)
        std::vector<TPSObj*> gone = marked();
        if (frame_)
            for (TPSObj* o : viewObjects_)
                if (o->ObjIdx == frame_->objIdx() && std::find(gone.begin(), gone.end(), o) == gone.end())
                    gone.push_back(o);
        for (TPSObj* o : gone)
            RemoveObjFromView(*o);
    });
    QMenu* mark = bar->addMenu(QStringLiteral("&Markieren"));
    mark->addAction(QStringLiteral("Markierung &entfernen"), this, &TLayoutF::CancelAction);
    mark->addAction(QStringLiteral("&Alles markieren"), this, &TLayoutF::markAll);
    // Fills both the menu bar's menu and the context menu with the same commands, so an entry
    // added here appears in both.
    auto arrange = [this](QMenu* menu) {
        menu->addAction(QStringLiteral("Ver&schieben"), this, &TLayoutF::armMove);
        menu->addAction(QStringLiteral("&Ausrichten vertikal"), this, &TLayoutF::armAlignVertical);
        menu->addAction(QStringLiteral("Ausrichten h&orizontal"), this, &TLayoutF::armAlignHorizontal);
        menu->addAction(QStringLiteral("&Minimale Breite"), this, [this] { sameSize(SizeRule::MinWidth); });
        menu->addAction(QStringLiteral("Maximale &Breite"), this, [this] { sameSize(SizeRule::MaxWidth); });
        menu->addAction(QStringLiteral("M&inimale Höhe"), this, [this] { sameSize(SizeRule::MinHeight); });
        menu->addAction(QStringLiteral("Maximale &Höhe"), this, [this] { sameSize(SizeRule::MaxHeight); });
        menu->addAction(QStringLiteral("Gleicher Abstand &vertikal"), this,
                        [this] { equalSpacing(Axis::Vertical); });
        menu->addAction(QStringLiteral("Gleicher Abstand hori&zontal"), this,
                        [this] { equalSpacing(Axis::Horizontal); });
    };
    arrange(bar->addMenu(QStringLiteral("&Positionierung")));
    // Stays empty here; fillViewMenu enters the views.
    viewMenu_ = bar->addMenu(QStringLiteral("&Ansicht"));
    QMenu* settings = bar->addMenu(QStringLiteral("&Einstellungen"));
    settings->addAction(QStringLiteral("&Bildschirmgrösse Visualisierung"), this, &TLayoutF::screenSizeCommand);
    settings->addAction(QStringLiteral("Rastergrösse"), this, &TLayoutF::gridSizeCommand);
    invisibleAct_ = settings->addAction(QStringLiteral("unsichtbare Objekte anzeigen"));
    invisibleAct_->setCheckable(true);
    // Connected to triggered rather than toggled, because toggleInvisibleObjects sets the check
    // mark itself and toggled would call it again.
    connect(invisibleAct_, &QAction::triggered, this, [this] { toggleInvisibleObjects(); });
    bar->addAction(QStringLiteral("&Liste"), this, &TLayoutF::listViewCommand);
    bar->addAction(QStringLiteral("Hilfe"), this, [this] {
        if (hooks_.showHelp) hooks_.showHelp(QStringLiteral("Fenster Visualisierung"));
    });
    bar->addAction(QStringLiteral("&Zurück"), this, &QWidget::close);

    backMenu_ = new QMenu(this);
    backMenu_->addAction(QStringLiteral("Markierung &entfernen"), this, &TLayoutF::CancelAction);
    backMenu_->addAction(QStringLiteral("A&lles markieren"), this, &TLayoutF::markAll);
    arrange(backMenu_);

    objMenu_ = new QMenu(this);
    // -1 stands for no object until openObjectMenu enters a real index.
    objMenu_->setProperty("objIdx", -1);
    objMenu_->addAction(QStringLiteral("&Objekt bearbeiten"), this, &TLayoutF::editObjectCommand);
    statesAct_ = objMenu_->addAction(QStringLiteral("Objektzustände"), this, &TLayoutF::statesCommand);
    objMenu_->addAction(QStringLiteral("Position/Grösse"), this, &TLayoutF::positionCommand);
    objMenu_->addAction(QStringLiteral("Objekt aus Ansicht en&tfernen"), this, &TLayoutF::removeFromViewCommand);
    QAction* refs = objMenu_->addAction(QStringLiteral("Bezüge"), this, &TLayoutF::referencesCommand);
    refs->setToolTip(QStringLiteral("Zeigt an in welchen Programmen das Objekt verwendet wird"));
}

void TLayoutF::fillViewMenu() {
    // clear() also deletes the actions the menu owns, so refilling neither doubles entries nor
    // piles up old ones.
    viewMenu_->clear();
    for (int i = 0; i < m_.ViewList.count(); ++i) {
        const QString name = m_.ViewList.text(i);
        // The name is captured by value, since the loop variable is gone when the entry is chosen.
        // SwitchView looks the index up afresh, so a changed order in ViewList does no harm.
        viewMenu_->addAction(name, this, [this, name] { SwitchView(name); });
    }
}

} // namespace quintor
