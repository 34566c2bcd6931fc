/*
 * Builds and runs the window of one view: a scroll box around a canvas that carries the background
 * picture, the device state marks and the objects' controls. InitView has to run first, since it
 * sets the name by which FindObjView finds an object's place; it then loads the picture, has the
 * controls made and ends with fitCanvas, which sizes the canvas around them. Controls are looked
 * up in controls_ by list position, and a mouse event finds its object through the widget's
 * objListPos property. The object list stays the client's; the window keeps a pointer to it.
 */
#include "client/LumaraShowF.h"

#include "client/ViewHooks.h"
#include "client/model/ClientViewRules.h"
#include "client/model/TimeTableTexts.h"
#include "common/DeviceCodes.h"
#include "controls/ImageWidget.h"
#include "controls/StoredColor.h"
#include "controls/viewrules/ControlKindFacts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace lumara {

// The scroll box's area: background picture and state marks.
class ViewCanvas : public QWidget {
public:
    explicit ViewCanvas(TLumaraShowF* window) : QWidget(nullptr), window_(window) {
        setObjectName(QStringLiteral("PaintBox"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        window_->paintCanvas(painter);
    }
    void mouseDoubleClickEvent(QMouseEvent*) override {
        if (window_->context_.config && window_->context_.config->MainActDblClick &&
            window_->context_.raiseMainWindow)
            window_->context_.raiseMainWindow();
    }
    // A right click on a control's part that takes no mouse itself (a label, a
    // value field of a thermostat) comes here: it is the control's object menu,
    // never the window's.
    void contextMenuEvent(QContextMenuEvent* event) override {
        // childAt gives the deepest widget under the pointer, so the walk climbs its parents until
        // one carries objListPos. Over bare canvas childAt is null, the loop does not run and the
        // window's own menu opens.
        for (QWidget* w = childAt(event->pos()); w && w != this; w = w->parentWidget()) {
            const QVariant at = w->property("objListPos");
            if (!at.isValid()) continue;
            // The button press of the same right click may already have opened this menu through
            // eventFilter; the test keeps it from being opened a second time.
            if (!window_->objPopUpMn_->isVisible()) window_->showObjectMenu(at.toInt(), event->globalPos());
            return;
        }
        window_->popupMenu1_->popup(event->globalPos());
    }

private:
    TLumaraShowF* window_;
};

// The wheel moves the view by 25 pixels a step.
class WheelScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent* event) override {
        QScrollBar* bar = verticalScrollBar();
        // setValue clamps to the bar's range, so the ends need no check. A negative delta adds 25
        // and brings lower parts of the canvas into view.
        bar->setValue(bar->value() + (event->angleDelta().y() < 0 ? 25 : -25));
        event->accept();
    }
};

// Directories in the name are dropped, so the result lies directly in dir: "C:\pics\House.BMP"
// becomes "House.BMP". A name that ends in a slash leaves nothing and gives an empty result, as do
// "." and "..".
QString FindPictureFile(const QString& dir, const QString& name) {
    QString bare = name;
    bare.replace(u'\\', u'/');
    bare = bare.section(u'/', -1);
    if (bare.isEmpty() || bare == u"." || bare == u"..") return {};
    const QDir folder(dir);
    if (QFileInfo::exists(folder.filePath(bare))) return folder.filePath(bare);
    // The exact spelling was tried first, so this scan matters on file systems that tell case
    // apart: "House.BMP" then still finds "house.bmp". With several such files the first one
    // listed wins.
    for (const QString& entry : folder.entryList(QDir::Files))
        if (entry.compare(bare, Qt::CaseInsensitive) == 0) return folder.filePath(entry);
    return {};
}

TLumaraShowF::TLumaraShowF(const ViewContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), context_(context) {
    setObjectName(QStringLiteral("LumaraShowF"));
    setWindowTitle(QStringLiteral("Visualisierung"));
    // Closing just hides the window; its controls and menus stay until its parent or the main
    // window deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(574, 394);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    scrollBox_ = new WheelScrollArea(this);
    scrollBox_->setObjectName(QStringLiteral("ScrollBox"));
    // The scroll area must not resize the canvas itself, because fitCanvas sets a size that can
    // exceed the viewport and so makes the bars useful.
    scrollBox_->setWidgetResizable(false);
    canvas_ = new ViewCanvas(this);
    canvas_->setAutoFillBackground(true);
    // The canvas was made without a parent; setWidget hands it to the scroll area, which deletes
    // it.
    scrollBox_->setWidget(canvas_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollBox_);
    buildMenus();
}

TLumaraShowF::~TLumaraShowF() {
    // The override cursor is application-wide, so a window destroyed in full screen would
    // otherwise leave the pointer hidden in the other windows.
    if (cursorHidden_) QApplication::restoreOverrideCursor();
}

void TLumaraShowF::buildMenus() {
    popupMenu1_ = new QMenu(this);
    popupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
    // This action is kept in a member because InitView takes it out of the menu for an ordinary
    // view.
    refreshViewMp_ = popupMenu1_->addAction(QStringLiteral("&Neu anordnen"), this, &TLumaraShowF::refreshView);
    refreshViewMp_->setObjectName(QStringLiteral("RefreshViewMp"));
    QAction* full = popupMenu1_->addAction(QStringLiteral("&Vollbildmodus"), this, [this] {
        WinFullMode = true;
        SetFullMode();
    });
    full->setObjectName(QStringLiteral("FullModeMp"));
    QAction* win = popupMenu1_->addAction(QStringLiteral("&Fenstermodus"), this, [this] {
        WinFullMode = false;
        SetFullMode();
    });
    win->setObjectName(QStringLiteral("WinModeMp"));
    QAction* presence = popupMenu1_->addAction(QStringLiteral("Zeiten &Anwesenheitssimulation"), this, [this] {
        // The hook is looked up at the click, not while the menu is built, so it may be set later;
        // without one the entry does nothing.
        if (ViewHooks().presenceTimes) ViewHooks().presenceTimes(*this);
    });
    presence->setObjectName(QStringLiteral("PreSimMp"));
    QAction* macros = popupMenu1_->addAction(QStringLiteral("Zeiten &Makroausführung"), this, [this] {
        if (ViewHooks().macroTimes) ViewHooks().macroTimes(*this);
    });
    macros->setObjectName(QStringLiteral("MacroTimesMp"));

    objPopUpMn_ = new QMenu(this);
    objPopUpMn_->setObjectName(QStringLiteral("ObjPopUpMn"));
    QAction* table = objPopUpMn_->addAction(QStringLiteral("Zeittabelle"), this, [this] {
        // The menu is shared by the objects of the window. Its Tag property holds the list
        // position showObjectMenu stored before opening it; -1 stands for no object.
        const int at = objPopUpMn_->property("Tag").toInt();
        if (at >= 0 && ViewHooks().objectTimeTable) ViewHooks().objectTimeTable(*this, at);
    });
    table->setObjectName(QStringLiteral("TimeTableMp"));
    objPopUpMn_->setProperty("Tag", -1);
}

// The parameter mode and view.Mode are separate: mode 1 makes this the all-objects window, while
// view.Mode 8 with at most 1000 objects selects the arrangement in columns. Otherwise controls are
// made at the places stored in the objects.
void TLumaraShowF::InitView(int idx, int mode, const TViewInfo& view, const QString& viewName, bool inputOK) {
    ActViewName = viewName;
    InputOK = inputOK;
    actViewIdx_ = idx;
    autoView_ = mode == 1;
    if (!autoView_) {
        popupMenu1_->removeAction(refreshViewMp_);
    }
    setWindowTitle(ActViewName);
    loadBackground(view);
    const TConfig* c = context_.config;
    const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry()
                                                       : QRect(0, 0, 1280, 1024);
    if (autoView_) {
        if (c && c->AutoWidth >= 1) setGeometry(c->AutoLeft, c->AutoTop, c->AutoWidth, c->AutoHeight);
        else setGeometry(10, 10, screen.width() - 20, screen.height() - 50);
    } else {
        QPalette pal = canvas_->palette();
        pal.setColor(QPalette::Window, StoredColorToQColor(view.BKColor));
        canvas_->setPalette(pal);
        setGeometry(view.Left, view.Top, std::max(view.Width, 50), std::max(view.Height, 50));
    }
    PSObjList& objects = *context_.objects;
    if (view.Mode == 8 && objects.size() < 1001) {
        arrangeAutoView();
    } else {
        try {
            for (auto& obj : objects) {
                if (!obj || obj->Views.empty()) continue;
                // ActViewName, set at the top, decides here whether an object belongs to this
                // view; -1 means it has no place and gets no control.
                const int entry = FindObjView(*obj);
                if (entry < 0) continue;
                createViewControls(entry, *obj, false);
                ShowObj(*obj);
            }
        } catch (...) {
            setWindowTitle(QStringLiteral(" "));
        }
    }
    if (view.ListInfoView) {
        listInfoView_ = view.ListInfoView;
        createListGrid();
    }
    // Comes after the controls and the grid, since fitCanvas reads the geometry of both.
    fitCanvas();
    canvas_->update();
}

// The old picture is cleared first and hgBitMapExist_ is set last, so each early return leaves a
// view without a picture, and a true flag means background_ holds an image.
void TLumaraShowF::loadBackground(const TViewInfo& view) {
    hgBitMapExist_ = false;
    background_ = QImage();
    if (view.BitmapNam.isEmpty() || !context_.config) return;
    QString file;
    // A full path is taken as it stands just when bitmapDirFromConfig is set and the file exists;
    // otherwise its last part is looked up in DirBMP.
    if (context_.bitmapDirFromConfig && QFileInfo(view.BitmapNam).isAbsolute() &&
        QFileInfo::exists(view.BitmapNam))
        file = view.BitmapNam;
    else
        file = FindPictureFile(context_.config->DirBMP, view.BitmapNam);
    if (file.isEmpty()) return;
    ImageWidget holder;
    if (!LoadImagePicture(holder, ' ', file, '0', stored::clBlue, context_.config->DirBMP)) return;
    if (holder.picture().isNull()) return;
    background_ = holder.picture();
    hgBitMapExist_ = true;
}

// Works in two passes: the first finds the widest need and counts the objects, the second places
// them with the column width and row count derived from that. Both skip the same entries, null
// ones and kind 'M', so the count matches what is placed.
void TLumaraShowF::arrangeAutoView() {
    scrollBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scrollBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setBold(true);
    font.setPointSize(9);
    const QFontMetrics metrics(font);
    PSObjList& objects = *context_.objects;
    int widest = 110;
    int count = 0;
    for (auto& obj : objects) {
        if (!obj || obj->ObjKind == u'M') continue;
        int need;
        if (DevCode::isLevelControl(obj->DevCode))
            need = metrics.horizontalAdvance(obj->ObjDescr) + metrics.horizontalAdvance(QStringLiteral(" aus ")) + 28;
        else if (DevCode::isThermostatRow(obj->DevCode)) {
            need = metrics.horizontalAdvance(obj->ObjDescr) + 70;
            // A description 100 pixels wide needs 170 here and is set to 180.
            if (need < 200) need = 180;
        } else
            need = metrics.horizontalAdvance(obj->ObjDescr) + 20;
        widest = std::max(widest, need);
        ++count;
    }
    const AutoArrangement a = ArrangeAutoColumns(width(), widest, count);
    int x = 10, y = 10, inColumn = 0;
    for (auto& obj : objects) {
        if (!obj || obj->ObjKind == u'M') continue;
        // Entry 0 must exist before it is written; entryOf and stateMarkPlace fall back to this
        // same entry in the all-objects view.
        if (obj->Views.empty()) obj->Views.resize(1);
        TObjView& place = obj->Views[0];
        place.Left = x;
        place.Top = y;
        place.Width = a.columnWidth;
        place.Height = 45;
        createViewControls(0, *obj, true);
        ShowObj(*obj);
        // Rows stand 55 pixels apart, at 10, 65, 120. With three rows to a column and a column
        // width of 200, the fourth object starts at x 240, y 10.
        y += 45 + 10;
        if (++inColumn >= a.rowsPerColumn) {
            inColumn = 0;
            x += a.columnWidth + 30;
            y = 10;
        }
    }
}

void TLumaraShowF::removeViewControls() {
    // The QPointer is null when the control is already gone, and deleting null does nothing.
    for (auto& [pos, control] : controls_)
        delete control.data();
    controls_.clear();
    canvas_->update();
}

// Removing comes first, or the new controls would stand on top of the old ones. The columns are
// computed anew from the present window width, so this adapts them after a resize.
void TLumaraShowF::refreshView() {
    if (!autoView_) return;
    removeViewControls();
    arrangeAutoView();
    fitCanvas();
}

// Starts from the viewport's size and grows from there, so the canvas is never smaller than what
// is seen. A control at left 500 with width 100 has its right edge at 599 and asks for 609.
void TLumaraShowF::fitCanvas() {
    int w = scrollBox_->viewport()->width(), h = scrollBox_->viewport()->height();
    if (hgBitMapExist_) {
        w = std::max(w, background_.width());
        h = std::max(h, background_.height());
    }
    for (const auto& [pos, control] : controls_)
        if (control) {
            w = std::max(w, control->geometry().right() + 10);
            h = std::max(h, control->geometry().bottom() + 10);
        }
    if (showGrid_) {
        w = std::max(w, showGrid_->geometry().right() + 10);
        h = std::max(h, showGrid_->geometry().bottom() + 10);
    }
    canvas_->resize(w, h);
}

// The marks are painted over the picture but under the controls, which are child widgets; that is
// why drawStates draws outside the control's edges.
void TLumaraShowF::paintCanvas(QPainter& painter) {
    if (hgBitMapExist_) painter.drawImage(0, 0, background_);
    for (const auto& obj : *context_.objects)
        if (obj && obj->DevState != 0) drawStates(painter, *obj);
}

std::optional<QRect> TLumaraShowF::stateMarkPlace(const TPSObj& obj) const {
    int entry = FindObjView(obj);
    if (autoView_) entry = 0;
    else if (entry < 1) return std::nullopt;
    if (entry >= static_cast<int>(obj.Views.size())) return std::nullopt;
    const QChar letter = obj.Views[static_cast<std::size_t>(entry)].ActVisuType;
    if (!QStringLiteral("IGPRDQ").contains(letter)) return std::nullopt;
    QWidget* c = control(obj.ObjIdx);
    if (!c) return std::nullopt;
    const TObjView& place = obj.Views[static_cast<std::size_t>(entry)];
    if (place.Left < 2) return std::nullopt;
    // The position comes from the stored place but the size from the live control, whose size may
    // differ from the stored one.
    return QRect(place.Left, place.Top, c->width(), c->height());
}

void TLumaraShowF::drawStates(QPainter& painter, const TPSObj& obj) {
    const std::optional<QRect> at = stateMarkPlace(obj);
    if (!at) return;
    const int left = at->left(), top = at->top(), w = at->width(), h = at->height();
    painter.setPen(QPen(Qt::black, 1));
    // The frame takes precedence: a DevState of 3 has bit 2 set and gets the dotted frame alone, a
    // DevState of 1 gets the small box.
    if (obj.DevState & 2) {
        painter.setPen(QPen(Qt::red, 1, Qt::DotLine));
        painter.setBrush(Qt::white);
        painter.drawRect(left - 1, top - 1, w + 3, h + 3);
        return;
    }
    painter.setBrush(Qt::white);
    painter.drawRect(left - 7, top, 6, 8);
    painter.setBrush(StoredColorToQColor(stored::clBlue));
    painter.drawRect(left - 7, top + 8, 6, 4);
}

void TLumaraShowF::showStateMark(const TPSObj& obj) {
    // either mark drawStates draws: the frame around the control, the box left of it
    if (const std::optional<QRect> at = stateMarkPlace(obj))
        canvas_->update(at->adjusted(-8, -2, 4, std::max(0, 14 - at->height()) + 4));
    if (!showGrid_ || !obj.IsInList || !listInfoView_) return;
    const auto& rows = listInfoView_->ObjectList;
    // The loop stays within both the list and the grid's rows and does not stop at a match, as an
    // object may stand in several rows.
    for (std::size_t r = 0; r < rows.size() && static_cast<int>(r) < showGrid_->rowCount(); ++r)
        if (rows[r].ObjIdx == obj.ObjIdxMain)
            if (QTableWidgetItem* name = showGrid_->item(static_cast<int>(r), 0))
                showGrid_->viewport()->update(showGrid_->visualItemRect(name));
}

void TLumaraShowF::SetFullMode(bool full) {
    WinFullMode = full;
    SetFullMode();
}

void TLumaraShowF::SetFullMode() {
    const TConfig* c = context_.config;
    if (WinFullMode) {
        // The geometry has to be saved before the window is changed; the way back restores it from
        // here.
        mrkWin_ = geometry();
        const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry()
                                                           : QRect(0, 0, 1280, 1024);
        setWindowFlag(Qt::FramelessWindowHint, true);
        setGeometry(screen);
        // Changing a window flag hides the window in Qt, so it must be shown again, here and on
        // the way back.
        show();
        // Override cursors form a stack. cursorHidden_ pairs one set with one restore, so repeated
        // calls do not leave a blank cursor behind.
        if (c && c->FullScreenNoCursor && !cursorHidden_) {
            QApplication::setOverrideCursor(Qt::BlankCursor);
            cursorHidden_ = true;
        }
        return;
    }
    // No geometry was saved, so the window was never in full screen and stays as it is, for
    // instance on Escape in an ordinary window.
    if (mrkWin_.width() <= 0 || mrkWin_.height() <= 0) return;
    setWindowFlag(Qt::FramelessWindowHint, false);
    setGeometry(mrkWin_);
    show();
    if (cursorHidden_) {
        QApplication::restoreOverrideCursor();
        cursorHidden_ = false;
    }
}

void TLumaraShowF::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        WinFullMode = false;
        SetFullMode();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TLumaraShowF::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry()
                                                       : QRect(0, 0, 1280, 1024);
    if (width() > screen.width()) resize(screen.width() - 20, height());
    if (height() > screen.height()) resize(width(), screen.height() - 50);
    if (context_.config && context_.config->ViewOnTop) setWindowFlag(Qt::WindowStaysOnTopHint, true);
    fitCanvas();
}

void TLumaraShowF::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitCanvas();
}

void TLumaraShowF::closeEvent(QCloseEvent* event) {
    // The index lets the main window tell the live views which one closed; the window object
    // itself lives on.
    emit closed(actViewIdx_);
    event->accept();
}

int TLumaraShowF::FindObjView(const TPSObj& obj) const {
    for (std::size_t i = 0; i < obj.Views.size(); ++i)
        if (obj.Views[i].Name == ActViewName) return static_cast<int>(i);
    return -1;
}

// Falls back to the first form when the object has no place here or its form name is unknown; -1
// means it has no forms at all.
int TLumaraShowF::FindVisuForm(const TPSObj& obj) const {
    const int entry = FindObjView(obj);
    if (entry >= 0) {
        const QString& name = obj.Views[static_cast<std::size_t>(entry)].VisuName;
        for (std::size_t i = 0; i < obj.VisuForm.size(); ++i)
            if (obj.VisuForm[i].VisuName == name) return static_cast<int>(i);
    }
    return obj.VisuForm.empty() ? -1 : 0;
}

// The pointer leads into the object's own VisuForm vector and is valid until that vector changes.
const TVisuForm* TLumaraShowF::layoutOf(const TPSObj& obj) const {
    const int i = FindVisuForm(obj);
    return i >= 0 ? &obj.VisuForm[static_cast<std::size_t>(i)] : nullptr;
}

// In the all-objects view a missing name match becomes entry 0, yet an object with empty Views
// still gives -1.
int TLumaraShowF::entryOf(const TPSObj& obj) const {
    int entry = FindObjView(obj);
    if (autoView_ && entry < 1) entry = 0;
    if (entry >= static_cast<int>(obj.Views.size())) return -1;
    return entry;
}

QWidget* TLumaraShowF::control(int objListPos) const {
    const auto it = controls_.find(objListPos);
    return it == controls_.end() ? nullptr : it->second.data();
}

TPSObj* TLumaraShowF::objectAt(int objListPos) const {
    if (objListPos < 0 || objListPos >= static_cast<int>(context_.objects->size())) return nullptr;
    return (*context_.objects)[static_cast<std::size_t>(objListPos)].get();
}

bool TLumaraShowF::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    const QVariant at = widget->property("objListPos");
    if (!at.isValid()) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            showObjectMenu(at.toInt(), mouse->globalPosition().toPoint());
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A click counts at the release and inside the widget, so dragging off the control before
        // letting go cancels it.
        if (mouse->button() == Qt::LeftButton && widget->property("clickable").toBool() &&
            widget->rect().contains(mouse->position().toPoint())) {
            controlClicked(at.toInt(), widget);
            return true;
        }
    }
    return false;
}

void TLumaraShowF::showObjectMenu(int objListPos, const QPoint& globalPos) {
    // Cleared before the checks, so a refused menu leaves no earlier object's position behind.
    objPopUpMn_->setProperty("Tag", -1);
    if (!context_.objects || objListPos < 0 || objListPos >= static_cast<int>(context_.objects->size())) return;
    const TPSObj& obj = *(*context_.objects)[static_cast<std::size_t>(objListPos)];
    // The control's kind must offer the menu (ControlKindFacts) and the object keep a time table.
    if (const int entry = entryOf(obj); entry >= 0) {
        const ControlKindFacts* kind =
            ControlKindFactsOf(obj.Views[static_cast<std::size_t>(entry)].ActVisuType);
        // A kind without facts does not block the menu; TimeTableMenuOffered then decides.
        if (kind && !kind->timeTableMenu) return;
    }
    if (!TimeTableMenuOffered(obj)) return;
    objPopUpMn_->setProperty("Tag", objListPos);
    objPopUpMn_->popup(globalPos);
}

} // namespace lumara
