// The view editor: window, opening a view, building and removing the controls,
// placing objects, mouse handling and closing. The commands are in LayoutCommands.cpp.
#include "config/viewedit/LayoutF.h"

#include <algorithm>
#include "controls/ModalRun.h"

#include "config/model/ObjectOperations.h"
#include "controls/pictures/PictureLoader.h"
#include "config/viewedit/ResizeFrame.h"
#include "config/viewedit/SelectObjF.h"
#include "config/viewedit/ViewCanvas.h"
#include "config/viewedit/ViewObjectRules.h"
#include "controls/viewrules/ControlKindFacts.h"
#include "controls/StoredColor.h"
#include "controls/viewrules/ControlLetter.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quintor {

namespace {

// The marker of marked pictures: a cyan frame on transparent ground.
QImage MarkerPicture() {
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    // The indices 0, 1, 30 and 31 are the two outermost lines on each side of the 32 pixel square.
    // Setting (i, k) draws the horizontal bars and (k, i) the vertical ones, which gives a border
    // two pixels thick.
    for (int i = 0; i < 32; ++i)
        for (int k : {0, 1, 30, 31}) {
            img.setPixel(i, k, qRgb(0, 255, 255));
            img.setPixel(k, i, qRgb(0, 255, 255));
        }
    return img;
}

} // namespace

TLayoutF::TLayoutF(ProjectModel& m, ProgramSettings& s, QWidget* parent, LayoutHooks hooks)
    : QDialog(parent), m_(m), s_(s), hooks_(std::move(hooks)) {
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setMinimumSize(240, 240);
    resize(675, 585);
    // Each object learns its own place in ObjList. The frame and the event filter pass this number
    // around instead of a pointer and turn it back into the object with objAt, so it has to match
    // the list before a control is built.
    for (int i = 0; i < m_.ObjList.count(); ++i)
        if (TPSObj* o = m_.ObjList.object(i)) o->ObjIdx = i;
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    canvas_ = new ViewCanvas;
    scroll_->setWidget(canvas_);
    showGrid_ = new QTableWidget(canvas_);
    showGrid_->hide();
    // A table's viewport receives the mouse presses over its cells, while the table itself gets
    // the rest, so both need the filter for the list's menu and double click to work everywhere.
    showGrid_->installEventFilter(this);
    showGrid_->viewport()->installEventFilter(this);
    status_ = new QStatusBar(this);
    statusLabel_ = new QLabel(status_);
    status_->addWidget(statusLabel_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll_, 1);
    layout->addWidget(status_);
    buildMenus();
    selectPicture_ = MarkerPicture();
    picker_ = new SelectObjF(m_, this);
    // The picker names no point, so its objects go to a free spot. An object dropped on the canvas
    // further down goes exactly where it was dropped.
    connect(picker_, &SelectObjF::placeObject, this, [this](int idx) { placeObjectAtFreeSpot(idx); });
    canvas_->setPressHandler([this](QMouseEvent* e) { paintBoxDown(e); });
    canvas_->setMoveHandler([this](QMouseEvent* e) { paintBoxMove(e); });
    canvas_->setReleaseHandler([this](QMouseEvent* e) { paintBoxUp(e); });
    canvas_->setDropHandler([this](int idx, const QPoint& at) { placeObject(idx, at); });
    // This context is kept for the whole life of the editor and handed to each control build.
    // CreateObjControl refreshes its showInvisible just before a build, the other members stay as
    // set here.
    build_.bitmapDir = s_.BitmapDir;
    build_.programMessage = [this](const QString& text) {
        statusLabel_->setText(text);
        emit programMessage(text);
    };
}

// The model outlives the editor, so its representations must not keep references to controls that
// go away with the canvas. After finishEditing the list is empty, so the loop matters for an
// editor destroyed without passing through done(). The frame goes first because it refers to one
// of those controls.
TLayoutF::~TLayoutF() {
    frame_.reset();
    for (TPSObj* o : viewObjects_)
        if (TVisuForm* r = visuOf(*o); r && r->VisuElement) r->VisuElement = nullptr;
}

// Indices arrive from events and menus and may be -1 for "no object", so callers rely on nullptr
// here instead of checking the range themselves.
TPSObj* TLayoutF::objAt(int objIdx) const {
    if (objIdx < 0 || objIdx >= m_.ObjList.count()) return nullptr;
    return m_.ObjList.object(objIdx);
}

// The result points into the object's VisuForm vector, so it must not be kept across anything that
// adds or removes representations.
TVisuForm* TLayoutF::visuOf(const TPSObj& obj) const {
    if (obj.VisuIdx < 0 || static_cast<size_t>(obj.VisuIdx) >= obj.VisuForm.size()) return nullptr;
    return const_cast<TVisuForm*>(&obj.VisuForm[static_cast<size_t>(obj.VisuIdx)]);
}

// Gives nullptr when the object has no current representation and also when its control has not
// been built or is already deleted.
QWidget* TLayoutF::controlOf(const TPSObj& obj) const {
    const TVisuForm* r = visuOf(obj);
    return r ? qobject_cast<QWidget*>(r->VisuElement.data()) : nullptr;
}

QString TLayoutF::statusText() const { return statusLabel_->text(); }

void TLayoutF::changed() { emit modelChanged(); }

// The view is found by ANam. The index only decides, together with an empty ViewList, whether the
// user is told to create a view first. With an unknown name the title and window place stay as
// they are and the objects are still collected by that name.
void TLayoutF::Init(int viewIndex) {
    if (viewIndex < 0 && m_.ViewList.count() == 0) {
        m_.prompts().showMessage(MessageKind::Error,
                                 QStringLiteral("Erstellen Sie zuerst eine Ansicht, drücken Sie dazu den Knopf [ Neu ]"));
        return;
    }
    const int a = m_.ViewList.indexOf(ANam);
    // The text is compared again after the lookup, so only an entry spelled exactly like ANam is
    // opened.
    if (a >= 0 && m_.ViewList.text(a) == ANam) {
        aktViewIndex_ = a;
        m_.ProjectChanged = true;
        const TViewInfo* v = m_.ViewList.object(a);
        BackBitMap.clear();
        if (v && !v->BitmapNam.isEmpty()) {
            // A bare name such as plan.bmp is looked up in BitmapDir. A name with a directory, for
            // example pics\plan.bmp, is used as it is with its separators turned to pics/plan.bmp.
            const QString name = QString(v->BitmapNam).replace(u'\\', u'/');
            BackBitMap = name.contains(u'/') ? name : QDir(s_.BitmapDir).filePath(name);
        }
        setWindowTitle(QStringLiteral("Ansicht bearbeiten") + u" : "_qs + ANam);
        if (v) {
            QPalette pal = canvas_->palette();
            pal.setColor(QPalette::Window, StoredColorToQColor(v->BKColor));
            canvas_->setPalette(pal);
            // A stored width of 0 means that no window place was saved yet, and the size from the
            // constructor stays.
            if (v->Width != 0) setGeometry(v->Left, v->Top, v->Width, v->Height);
        }
    }
    SetScrollRange();
    // Collecting must come before creating, because it fills viewObjects_ and sets the ViewIdx and
    // VisuIdx that CreateObjControl refuses to work without.
    CollectViewObjects();
    CreateViewControls();
    fillViewMenu();
}

// Walks the whole ObjList, not just the view's objects, so that LPAktiv is also taken back from
// objects that belonged to the view edited before.
void TLayoutF::CollectViewObjects() {
    viewObjects_.clear();
    for (int i = 0; i < m_.ObjList.count(); ++i) {
        TPSObj* o = m_.ObjList.object(i);
        if (!o) continue;
        o->LPAktiv = false;
        const int j = PlanIndexOf(*o, ANam);
        if (j < 0) continue;
        o->LPAktiv = true;
        viewObjects_.push_back(o);
        const TPlan& p = o->Plan[static_cast<size_t>(j)];
        // The object's own bounds are working copies of its placement on this view. Temp and
        // ViewIdx both hold the placement's index in Plan and go stale when placements before it
        // are removed.
        o->Left = p.Left, o->Top = p.Top, o->Width = p.Width, o->Height = p.Height;
        o->Temp = j;
        o->VisuIdx = VisuIndexOf(*o, ANam);
        o->ViewIdx = j;
    }
}

void TLayoutF::CreateViewControls() {
    // The check mark is set before the loop, since CreateObjControl reads the action and not the
    // setting.
    invisibleAct_->setChecked(m_.EinstData.ShowUnvisibleObjInLayout);
    for (TPSObj* o : viewObjects_) CreateObjControl(*o, 1);
    // Starting from an empty image removes the previous view's background when this view has no
    // picture or its file does not exist.
    hgImage_ = QImage();
    if (!BackBitMap.isEmpty() && QFileInfo::exists(BackBitMap))
        LoadPicture(hgImage_, ' ', BackBitMap, 0, kBlueKeyColour, s_.BitmapDir);
    canvas_->setBackground(hgImage_);
    canvas_->update();
}

void TLayoutF::FreeViewControls() {
    // SaveObjPos removes an object without representations from viewObjects_.
    const std::vector<TPSObj*> objects = viewObjects_;
    for (TPSObj* o : objects) {
        // The place is saved while the control still exists: dragging marked objects moves just
        // their widgets, so the control is what knows the latest position.
        SaveObjPos(*o);
        CreateObjControl(*o, 3);
    }
    viewObjects_.clear();
}

// Both indices must be valid for the object's current vectors, otherwise the call does nothing,
// and that holds for removal too.
void TLayoutF::CreateObjControl(TPSObj& obj, int mode) {
    if (obj.ViewIdx < 0 || obj.VisuIdx < 0 || static_cast<size_t>(obj.VisuIdx) >= obj.VisuForm.size() ||
        static_cast<size_t>(obj.ViewIdx) >= obj.Plan.size())
        return;
    TVisuForm& r = obj.VisuForm[static_cast<size_t>(obj.VisuIdx)];
    if (mode == 3) {
        if (QObject* w = r.VisuElement.data()) {
            // The frame has to let go before the delete, because dropFrame reads the control's
            // bounds.
            if (frame_ && frame_->control() == w) dropFrame();
            delete w;
        }
        r.VisuElement = nullptr;
        return;
    }
    // For mode 0 the kind's defaults are copied into the representation first, so that the control
    // is already built with them.
    if (mode == 0) CopyKindDefaults(m_.ElementKindDefaults, ControlLetterOf(obj, r), r);
    build_.showInvisible = invisibleAct_->isChecked();
    QWidget* w = BuildViewControl(obj, r, obj.Plan[static_cast<size_t>(obj.ViewIdx)], canvas_, build_);
    watch(w);
}

// Qt delivers a press to the innermost widget, so the filter goes on the children as well. Just
// the children present at this moment are covered, which is why each newly built control has to
// pass through here again.
void TLayoutF::watch(QWidget* control) {
    control->installEventFilter(this);
    for (QWidget* child : control->findChildren<QWidget*>()) child->installEventFilter(this);
}

bool TLayoutF::placeObject(int objIdx, const QPoint& at) {
    TPSObj* obj = objAt(objIdx);
    if (!obj) return false; // a place message for no object of the project
    if (PlanIndexOf(*obj, ANam) >= 0) return false; // already on the view
    // The count is taken before AddToView appends. With 0 placements the object is placed for the
    // first time anywhere and gets the kind defaults (mode 0); with 2 it is on other views already
    // and keeps its look (mode 1).
    const size_t a = obj->Plan.size();
    obj->ViewIdx = AddToView(*obj, at.x(), at.y());
    // Looked up after AddToView, which may just have created the object's first representation.
    obj->VisuIdx = VisuIndexOf(*obj, ANam);
    // Without a representation the placement is kept, but there is neither a control nor an entry
    // in viewObjects_, and the call still counts as success.
    if (obj->VisuIdx >= 0) {
        CreateObjControl(*obj, a == 0 ? 0 : 1);
        viewObjects_.push_back(obj);
    }
    picker_->RefreshView();
    changed();
    return true;
}

// The object is first placed at the default point and moved afterwards, because its real size is
// known only once its control is built. False means that placeObject refused it and nothing was
// changed.
bool TLayoutF::placeObjectAtFreeSpot(int objIdx) {
    if (!placeObject(objIdx)) return false;
    TPSObj& obj = *objAt(objIdx);
    const int p = PlanIndexOf(obj, ANam);
    if (p < 0) return true;
    TPlan& plan = obj.Plan[static_cast<size_t>(p)];
    QWidget* control = controlOf(obj);
    const QSize size = control ? control->size() : QSize(plan.Width, plan.Height);
    const QPoint spot = freeSpot(size, obj);
    // Placement and control are moved together, since freeSpot goes by the control where there is
    // one and by the placement otherwise.
    plan.Left = spot.x();
    plan.Top = spot.y();
    if (control) control->move(spot);
    return true;
}

QPoint TLayoutF::freeSpot(const QSize& size, const TPSObj& placed) const {
    std::vector<QRect> taken;
    for (const TPSObj* o : viewObjects_) {
        if (!o || o == &placed) continue;
        // The control's geometry takes precedence over the placement, which lags behind while
        // objects are being dragged.
        if (const QWidget* c = controlOf(*o)) {
            taken.push_back(c->geometry());
        } else if (const int p = PlanIndexOf(*o, ANam); p >= 0) {
            const TPlan& plan = o->Plan[static_cast<size_t>(p)];
            taken.emplace_back(plan.Left, plan.Top, plan.Width, plan.Height);
        }
    }
    // The search area is the configured screen, or the canvas when none is set, but at least 10
    // pixels larger than the box. A box 800 wide on a 640 wide screen thus searches up to 810 and
    // still fits when it starts at 5.
    const int right = std::max(m_.EinstData.VisuScreenX > 0 ? m_.EinstData.VisuScreenX : canvas_->width(),
                               size.width() + 10);
    const int bottom = std::max(m_.EinstData.VisuScreenY > 0 ? m_.EinstData.VisuScreenY : canvas_->height(),
                                size.height() + 10);
    return FirstFreeSpot(taken, size, right, bottom);
}

// Appends a placement for the edited view and returns its index in Plan. Duplicates are not
// checked here, the caller has to make sure that the object is not on the view yet.
int TLayoutF::AddToView(TPSObj& obj, int x, int y) {
    TPlan p;
    p.Name = ANam;
    p.Left = x;
    p.Top = y;
    // The first size comes from measured text: the width of the window caption and the line height
    // in this font go into FirstPlacementBox.
    QFont f(QStringLiteral("System"));
    f.setPointSize(8);
    f.setBold(true);
    const QFontMetrics fm(f);
    const QString caption = QStringLiteral("Ansicht bearbeiten") + u" : "_qs + ANam;
    const Box b = FirstPlacementBox(x, y, fm.horizontalAdvance(caption), fm.height());
    p.Width = b.width;
    p.Height = b.height;
    obj.Plan.push_back(p);
    const int idx = static_cast<int>(obj.Plan.size()) - 1;
    obj.Temp = idx;
    if (obj.VisuForm.empty()) {
        int w = p.Width, h = p.Height;
        SetVisuFormDefaults(m_, obj.OwnP, 0, QStringLiteral("Standard"), u' ', false, w, h);
        // The placement was copied into Plan above, so the size has to be written to the stored
        // copy; changing p would have no effect any more.
        obj.Plan.back().Width = w;
        obj.Plan.back().Height = h;
        // On a view with a background picture a newly created first representation gets this type
        // and form in place of the defaults. Representations the object already had are left
        // alone.
        if (!BackBitMap.isEmpty() && !obj.VisuForm.empty()) {
            obj.VisuForm[0].OutForm = 0;
            obj.VisuForm[0].VisuType = u'I';
        }
    }
    return idx;
}

void TLayoutF::SetScrollRange() {
    canvas_->setScreen(m_.EinstData.VisuScreenX, m_.EinstData.VisuScreenY);
    // The minimum size of the canvas is what makes the scroll area show its bars. A screen of 1024
    // by 768 gives 1025 by 769, and negative settings end at 0 because Qt accepts no negative
    // minimum.
    canvas_->setMinimumSize(std::max(0, m_.EinstData.VisuScreenX + 1), std::max(0, m_.EinstData.VisuScreenY + 1));
    canvas_->update();
}

// --- Mouse ----------------------------------------------------------------------

void TLayoutF::dropFrame() {
    // Having no frame is normal here, so callers need not check first.
    if (!frame_) return;
    if (TPSObj* o = objAt(frame_->objIdx())) {
        if (QWidget* w = frame_->control()) {
            o->Left = w->x(), o->Top = w->y(), o->Width = w->width(), o->Height = w->height();
        }
        // A framed object shows no mark: leaving the frame leaves it unmarked, so the
        // commands on marked objects never take an object the user cannot see marked.
        o->Selected = false;
    }
    // The frame may be in its own event handling (its right press asks for the menu).
    ResizeFrame* old = frame_.release();
    old->detach();
    old->deleteLater();
    statusLabel_->clear();
}

void TLayoutF::frameControl(TPSObj& obj, QWidget* control, const QPoint& pos) {
    // Dropping the old frame first keeps at most one frame alive and stores the bounds of the
    // control it surrounded.
    dropFrame();
    frame_ = std::make_unique<ResizeFrame>(control, true, 5, m_.EinstData.GridSize, 15, obj.ObjIdx);
    connect(frame_.get(), &ResizeFrame::childCommand, this, [this] {
        if (!frame_) return;
        // The object is fetched before the frame is dropped, because the index is read from the
        // frame.
        TPSObj* o = objAt(frame_->objIdx());
        if (!o) return;
        dropFrame();
        openObjectMenu(*o, QCursor::pos());
    });
    connect(frame_.get(), &ResizeFrame::geometryChanged, this, &TLayoutF::changed);
    obj.Selected = true;
    statusLabel_->setText(obj.ObjDescr);
    // The press that chose the control is handed on to the new frame, so the user need not press a
    // second time for the frame to receive it.
    frame_->pressControl(pos, Qt::LeftButton);
}

void TLayoutF::objMouseDown(TPSObj& obj, QWidget* control, QMouseEvent* event) {
    objMenu_->setProperty("objIdx", -1);
    const QPoint pos = event->position().toPoint(); // in the control's coordinates
    // Shift toggles the mark and leaves without building a frame, so several objects can be marked
    // one after another.
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier)) {
        MarkObj(obj, !obj.Selected);
        return;
    }
    if (event->button() == Qt::RightButton) {
        openObjectMenu(obj, event->globalPosition().toPoint());
        return;
    }
    // Pressing an object that is already marked clears all marks before it is framed.
    if (obj.Selected) UnmarkAll();
    frameControl(obj, control, pos);
}

bool TLayoutF::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    // The list's table is handled first because it lies on the canvas without being an object's
    // control.
    if (w && (w == showGrid_ || w == showGrid_->viewport())) {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            QMenu menu(this);
            menu.addAction(QStringLiteral("Liste &löschen"), this, &TLayoutF::deleteListView);
            menu.addAction(QStringLiteral("Liste &bearbeiten"), this, &TLayoutF::listViewCommand);
            menu.exec(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            listViewCommand();
            return true;
        }
        return false;
    }
    // Everything except presses and double clicks goes on to the control, so painting, resizing
    // and the like work as usual.
    if (!w || (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick))
        return false;
    QWidget* control = ViewControlOf(w);
    const int idx = ViewControlObjIdx(control);
    TPSObj* obj = objAt(idx);
    if (!obj) return false;
    auto* me = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonDblClick) {
        // Buttons have no double click; every other control opens the object editor.
        // That builds the control anew, so it runs after this event has left it.
        const TVisuForm* r = visuOf(*obj);
        // A kind without a facts row counts as editable, while an object without a current
        // representation is not opened.
        if (const ControlKindFacts* row = r ? ControlKindFactsOf(r->VisuType) : nullptr; r && (!row || row->editsOnDoubleClick)) {
            // The object is looked up again by its index when the queued call runs, so no pointer
            // is carried across the wait.
            QMetaObject::invokeMethod(
                this, [this, idx] { if (TPSObj* o = objAt(idx)) objDblClick(*o); }, Qt::QueuedConnection);
        }
        return true;
    }
    // The press may land on an inner widget of the control (the picture and panel of
    // an object state panel, a slider, a button): map it up into the control.
    const QPoint inControl = w->mapTo(control, me->position().toPoint());
    // Only the local position is replaced. A press at (2, 3) on an inner widget that sits at (30,
    // 4) arrives as (32, 7), with buttons, modifiers and screen position unchanged.
    QMouseEvent local(me->type(), inControl, me->globalPosition(), me->button(), me->buttons(), me->modifiers());
    objMouseDown(*obj, control, &local);
    return true;
}

void TLayoutF::paintBoxDown(QMouseEvent* event) {
    if (frame_) {
        if (TPSObj* o = objAt(frame_->objIdx())) {
            // Saving and unmarking need the frame's object and control, so both happen before
            // dropFrame gives them up.
            SaveObjPos(*o);
            o->Selected = false;
            MarkViewControl(frame_->control(), false, selectPicture_);
        }
        dropFrame();
    }
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        leftHeld_ = true;
        mrk_ = p;
        // Move falls to the default branch: the press just notes the starting point in mrk_, and
        // paintBoxMove does the work. The two alignments leave aktAct_ as it is, so a further
        // press aligns again.
        switch (aktAct_) {
        case Action::None:
            aktAct_ = Action::Mark;
            canvas_->startMarking(p);
            break;
        case Action::PosX:
            for (TPSObj* o : marked()) setObjBounds(*o, p.x(), -1, -1, -1);
            changed();
            break;
        case Action::PosY:
            for (TPSObj* o : marked()) setObjBounds(*o, -1, p.y(), -1, -1);
            changed();
            break;
        default: break;
        }
    } else if (event->button() == Qt::RightButton) {
        backMenu_->popup(event->globalPosition().toPoint());
    }
}

void TLayoutF::paintBoxMove(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (aktAct_ == Action::Mark && leftHeld_) {
        canvas_->extendMarking(p);
        canvas_->update();
    } else if (aktAct_ == Action::Move && leftHeld_ && event->modifiers() == Qt::NoModifier) {
        // The step is measured from the last point and not from the press. From (100, 50) to (110,
        // 45) d is (-10, 5), so the controls go 10 to the right and 5 up; mrk_ then becomes the
        // new point, or the next step would count this one twice.
        const QPoint d = mrk_ - p;
        for (TPSObj* o : marked())
            if (QWidget* w = controlOf(*o)) w->move(w->x() - d.x(), w->y() - d.y());
        mrk_ = p;
        changed();
    }
}

void TLayoutF::paintBoxUp(QMouseEvent* event) {
    leftHeld_ = false;
    if (aktAct_ != Action::Mark) return;
    // The rectangle is read before stopMarking ends the marking on the canvas.
    const QRect r = canvas_->markingRect();
    (void)event;
    canvas_->stopMarking();
    canvas_->update();
    // A click without dragging ends the marking too, so the next press starts afresh.
    aktAct_ = Action::None;
    if (r.width() == 0 && r.height() == 0) return;
    // The test below uses the objects' own bounds, which are brought up to date from the controls
    // first.
    for (TPSObj* o : std::vector<TPSObj*>(viewObjects_)) SaveObjPos(*o); // may remove from the list
    for (TPSObj* o : viewObjects_)
        if (o->ViewIdx >= 0 &&
            TopLeftStrictlyInside(r.left(), r.top(), r.left() + r.width(), r.top() + r.height(),
                                  {o->Left, o->Top, o->Width, o->Height}))
            MarkObj(*o, true);
    aktAct_ = Action::None;
}

void TLayoutF::keyPressEvent(QKeyEvent* event) {
    // Escape stops here, since QDialog would take it as a request to close the editor.
    if (event->key() == Qt::Key_Escape) {
        CancelAction();
        return;
    }
    if (event->key() == Qt::Key_F1 && hooks_.showHelp) {
        hooks_.showHelp(QStringLiteral("Entwurfsfenster"));
        return;
    }
    QDialog::keyPressEvent(event);
}

// --- Window -----------------------------------------------------------------------

void TLayoutF::showEvent(QShowEvent* event) {
    if (const TViewInfo* v = aktViewIndex_ >= 0 ? m_.ViewList.object(aktViewIndex_) : nullptr) {
        if (v->WindowsState == WindowState::Maximized) setWindowState(Qt::WindowMaximized);
    }
    SetScrollRange();
    QDialog::showEvent(event);
}

// Runs once however often closing is requested. A second pass would find viewObjects_ empty but
// would still write the window's place again and report a change.
void TLayoutF::finishEditing() {
    if (finished_) return;
    finished_ = true;
    dropFrame();
    FreeViewControls();
    if (TViewInfo* v = aktViewIndex_ >= 0 ? m_.ViewList.object(aktViewIndex_) : nullptr) {
        const bool maximized = windowState() & Qt::WindowMaximized;
        // The bounds of a maximized window are not stored, so the view keeps the normal place it
        // had before.
        if (!maximized && width() != 0) {
            v->Top = y(), v->Left = x(), v->Width = width(), v->Height = height();
        }
        v->WindowsState = maximized ? WindowState::Maximized : WindowState::Normal;
    }
    picker_->hide();
    // The placements and the window's place have been written by now, so closing itself reports a
    // change.
    changed();
}

// Accepting, rejecting and the window's close button all lead through done() in QDialog, which
// makes it the one place to write everything back.
void TLayoutF::done(int result) {
    finishEditing();
    QDialog::done(result);
}

bool EditView(ProjectModel& m, ProgramSettings& s, const QString& viewName, QWidget* owner, LayoutHooks hooks) {
    const int index = m.ViewList.indexOf(viewName);
    if (index < 0) return false;
    TLayoutF editor(m, s, owner, std::move(hooks));
    bool changedModel = false;
    QObject::connect(&editor, &TLayoutF::modelChanged, [&changedModel] { changedModel = true; });
    // The name is taken from the list and not from the caller, so that it passes the exact
    // comparison in Init.
    editor.Init(m.ViewList.text(index), index);
    ExecModal(editor);
    m.ProjectChanged = true;
    return changedModel;
}

} // namespace quintor
