/*
 * Drives the view editor, its object picker, the screen size dialog and the picture shape with
 * direct calls and simulated mouse and key events. An editor test fills a ViewFixture project with
 * objects, opens a TLayoutF on it, acts, and reads the outcome from the controls on the canvas,
 * from the project's objects, or from both. The two sides meet in Plan, which holds an object's
 * place in each view, and in Selected, its mark. Dialogs are replaced by LayoutHooks callbacks
 * that fill in an answer and return true, and prompts are caught by QueuedPrompts. Objects that
 * should be on the view at the start must be added before Init() opens it.
 */
#include "ViewFixture.h"

#include "config/viewedit/ObjPositionF.h"
#include "config/viewedit/ResizeFrame.h"
#include "config/viewedit/ScreenSizeF.h"
#include "config/viewedit/SelectObjF.h"
#include "config/viewedit/ViewCanvas.h"
#include "controls/ObjectStatePanel.h"
#include "controls/PictureShape.h"
#include "controls/TextFrame.h"
#include "testsupport/qt/WindowChild.h"
#include "testsupport/config/QueuedPrompts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

namespace quintor {

namespace {

// Opens a shown editor on the fixture's project. It keeps a reference to the fixture and works on
// its model, so the fixture must be declared first and outlive it.
struct Editor {
    ViewFixture& f;
    TLayoutF ed;
    explicit Editor(ViewFixture& fx, LayoutHooks hooks = {}, const QString& view = u"Haus"_s)
        : f(fx), ed(fx.m, fx.s, nullptr, std::move(hooks)) {
        ed.Init(view, fx.m.ViewList.indexOf(view));
        ed.show();
    }
    // The name must belong to an object of the project, since the result of byName() is
    // dereferenced unchecked. The result is null when that object is not on the open view.
    QWidget* control(const QString& name) { return ed.controlOf(*f.byName(name)); }
};

} // namespace

TEST(ViewEditor, ControlsByKindAndAGaugeRangeMended) {
    ViewFixture f;
    TPSObj* gauge = f.object(u"Temp"_s, u'N', u"Haus"_s, QRect(10, 10, 100, 40));
    // A minimum of 10 above a maximum of 5 is no usable range. Opening the view keeps the minimum
    // and sets the maximum to 10 + 1 = 11.
    gauge->minVal = 10;
    gauge->maxVal = 5;
    f.object(u"Licht"_s, u'U', u"Haus"_s, QRect(10, 60, 100, 60));
    // Same kind and rectangle as Licht but on another view, so the view name alone decides that it
    // gets no control here.
    f.object(u"Anderswo"_s, u'U', u"Garten"_s, QRect(10, 60, 100, 60));
    // A placement naming no representation uses representation 0.
    f.byName(u"Licht"_s)->Plan[0].VisuName = u"Gibt es nicht"_s;
    Editor e(f);
    EXPECT_EQ(e.ed.viewObjects().size(), 2u);
    EXPECT_EQ(gauge->maxVal, 11);
    EXPECT_EQ(gauge->VisuForm[0].VisuType, QChar(u'G'));
    ASSERT_NE(dynamic_cast<ObjectStatePanel*>(e.control(u"Licht"_s)), nullptr);
    EXPECT_EQ(e.control(u"Licht"_s)->geometry(), QRect(10, 60, 100, 60));
    // An object of another view yields null, not a hidden control.
    EXPECT_EQ(e.ed.controlOf(*f.byName(u"Anderswo"_s)), nullptr);
}

TEST(ViewEditor, MissingPictureShowsTheMessageAndARedBoxAndTheViewStillOpens) {
    ViewFixture f;
    TPSObj* pic = f.object(u"Tor"_s, u'U', u"Haus"_s, QRect(30, 30, 40, 30));
    pic->TypInfoB = u"Tor;1B:Pzu.png;2B:P/nirgends/offen.png"_s;
    pic->VisuForm[0].OutForm = 3;
    f.object(u"Licht"_s, u'U', u"Haus"_s, QRect(100, 30, 100, 60));
    TLayoutF ed(f.m, f.s);
    // The message comes while Init() opens the view, so the spy must be attached before it. The
    // Editor helper calls Init() in its constructor and would be too early.
    QSignalSpy messages(&ed, &TLayoutF::programMessage);
    ed.Init(u"Haus"_s, 0);
    ed.show();
    ASSERT_EQ(messages.size(), 1);
    // The message gives the bare file name, without the folder that stands in the object's text.
    EXPECT_EQ(messages[0][0].toString(), u"Datei offen.png nicht gefunden"_s);
    auto* control = dynamic_cast<ViewPicture*>(ed.controlOf(*pic));
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->missing());
    const QImage shot = grabImage(*control);
    EXPECT_EQ(pixel(shot, shot.width() / 2, shot.height() / 2), QColor(Qt::red));
    // One picture that cannot be found does not stop the opening: the object after it still gets
    // its control.
    EXPECT_NE(ed.controlOf(*f.byName(u"Licht"_s)), nullptr);
    EXPECT_EQ(ed.viewObjects().size(), 2u);
}

TEST(ViewEditor, InvisibleToggleKeepsArrangingDoneSinceTheLastSave) {
    ViewFixture f;
    // The widths are 50, 70 and 90 and the tops 10, 70 and 130, so the boxes do not overlap and
    // the largest width is 90.
    for (int i = 0; i < 3; ++i) f.object(u"T%1"_s.arg(i), u'S', u"Haus"_s, QRect(10, 10 + 60 * i, 50 + 20 * i, 40));
    TPSObj* hidden = f.object(u"Versteckt"_s, u'S', u"Haus"_s, QRect(300, 10, 50, 40));
    hidden->Unvisible = true;
    Editor e(f);
    // isVisibleTo() asks whether the control itself is hidden inside the canvas, whatever the
    // state of the window. The control exists even while it is hidden.
    EXPECT_FALSE(e.control(u"Versteckt"_s)->isVisibleTo(e.ed.canvas()));
    for (int i = 0; i < 3; ++i) e.ed.MarkObj(*f.byName(u"T%1"_s.arg(i)), true);
    e.ed.sameSize(SizeRule::MaxWidth);
    EXPECT_EQ(e.control(u"T0"_s)->width(), 90);
    // The new widths have not been saved by any command of the test. The toggle has to carry them
    // over to the controls and to Plan, or T0 would fall back to 50.
    e.ed.toggleInvisibleObjects();
    EXPECT_TRUE(f.m.EinstData.ShowUnvisibleObjInLayout);
    EXPECT_TRUE(e.control(u"Versteckt"_s)->isVisibleTo(e.ed.canvas()));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(e.control(u"T%1"_s.arg(i))->width(), 90) << i;
        EXPECT_EQ(f.byName(u"T%1"_s.arg(i))->Plan[0].Width, 90) << i;
    }
}

TEST(ViewEditor, PlaceMessageForNoObjectOfTheProjectIsRefused) {
    ViewFixture f;
    f.object(u"Neu"_s, u'S');
    Editor e(f);
    EXPECT_FALSE(e.ed.placeObject(-1));
    // Valid indexes end at count() - 1, so count() itself is the first one refused at the upper
    // end.
    EXPECT_FALSE(e.ed.placeObject(f.m.ObjList.count()));
    EXPECT_FALSE(e.ed.placeObject(100000));
    EXPECT_TRUE(e.ed.viewObjects().empty());
    EXPECT_TRUE(e.ed.placeObject(f.m.ObjList.indexOf(u"Neu"_s)));
    EXPECT_FALSE(e.ed.placeObject(f.m.ObjList.indexOf(u"Neu"_s))); // already on the view
    EXPECT_EQ(e.ed.viewObjects().size(), 1u);
}

TEST(ViewEditor, FirstPlacementTakesTheKindDefaultsOnlyOnce) {
    ViewFixture f;
    TPSObj* o = f.object(u"Anzeige"_s, u'S');
    o->VisuForm.push_back(TVisuForm{});
    o->VisuForm[0].VisuName = u"Standard"_s;
    // A colour unlike the kind's default, so that it can be seen whether the default was copied
    // over it.
    o->VisuForm[0].Panel.Color = 0x123456;
    f.m.ElementKindDefaults.of(u'P')->Panel.Color = 0x00FF00;
    {
        Editor e(f);
        // The object has no placement yet, so the panel colour of kind 'P' replaces its own:
        // 0x123456 becomes 0x00FF00.
        e.ed.placeObject(o->ObjIdx, QPoint(7, 8));
        EXPECT_EQ(o->VisuForm[0].Panel.Color, 0x00FF00);
        // Caption-derived size, kept because the object had a representation.
        EXPECT_GE(o->Plan[0].Width, 30);
        e.ed.close();
    }
    // Changed after the first placement. If the second placement copied the defaults again, this
    // colour would be lost.
    o->VisuForm[0].Panel.Color = 0x654321;
    Editor g(f, {}, u"Garten"_s);
    g.ed.placeObject(o->ObjIdx);
    EXPECT_EQ(o->VisuForm[0].Panel.Color, 0x654321);
    EXPECT_EQ(o->Plan.size(), 2u);
    // Without a given point the editor picks the spot itself; on the empty view Garten that is 5
    // from the left edge.
    EXPECT_EQ(o->Plan[1].Left, 5);
}

// One rule with the model's new representations: a kind whose element kind keeps
// a bar colour copies it at the first placement (the slider too); a text frame has none.
TEST(ViewEditor, FirstPlacementCopiesTheBarColourWhereTheKindKeepsOne) {
    // One row per object. For kind 'N' the outKind value decides which element kind supplies the
    // defaults: 2 leads to 'R' and 1 to 'G'.
    struct Case {
        const char16_t* name;
        QChar art;
        int outKind;
        QChar defaultsKind;
        bool copies;
    };
    const Case cases[] = {
        {u"Regler", u'N', 2, u'R', true},
        {u"Messung", u'N', 1, u'G', true},
        {u"Anzeige", u'S', 1, u'P', false},
    };
    ViewFixture f;
    for (const Case& c : cases) {
        TPSObj* o = f.object(QString::fromUtf16(c.name), c.art);
        o->VisuForm.push_back(TVisuForm{});
        o->VisuForm[0].VisuName = u"Standard"_s;
        o->VisuForm[0].OutKindNumIdx = c.outKind;
        o->VisuForm[0].BarColor = 0x123456;
        // Kind 'P' is given a bar colour here as well. Anzeige keeping its 0x123456 therefore
        // comes from the rule for its kind and not from an empty default.
        f.m.ElementKindDefaults.of(c.defaultsKind)->BarColor = 0x00FF00;
    }
    Editor e(f);
    for (const Case& c : cases) {
        TPSObj* o = f.byName(QString::fromUtf16(c.name));
        e.ed.placeObject(o->ObjIdx, QPoint(7, 8));
        EXPECT_EQ(o->VisuForm[0].BarColor, c.copies ? 0x00FF00 : 0x123456) << o->ObjNam.toStdString();
    }
    e.ed.close();
}

TEST(ViewEditor, GridSizeWarnsForOneAndTheFrameSnaps) {
    ViewFixture f;
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
    f.m.setPrompts(&prompts);
    f.object(u"Box"_s, u'S', u"Haus"_s, QRect(33, 47, 60, 40));
    // The hook captures this by reference, so changing it later changes what the next grid size
    // question returns.
    int answer = 1;
    LayoutHooks hooks;
    hooks.askGridSize = [&](int& v) {
        v = answer;
        return true;
    };
    Editor e(f, hooks);
    e.ed.gridSizeCommand();
    // The answer 1 lies below the minimum, so 2 is stored and the user is told.
    EXPECT_EQ(f.m.EinstData.GridSize, 2);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0], u"Mindestwert wurde unterschritten und automatisch berichtigt"_s);
    answer = 10;
    e.ed.gridSizeCommand();
    EXPECT_EQ(f.m.EinstData.GridSize, 10);
    // The count stays at one because 10 is accepted as it is, without a second message.
    EXPECT_EQ(prompts.messages.size(), 1);

    QWidget* box = e.control(u"Box"_s);
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(e.ed.frame());
    EXPECT_EQ(e.ed.frame()->moveSize(), 10);
    QTest::mouseMove(box, QPoint(25, 20)); // inside the dead zone
    EXPECT_EQ(box->pos(), QPoint(33, 47));
    QTest::mouseMove(box, QPoint(32, 20));
    // The pointer has moved 12 to the right, which gives 33 + 12 = 45, and 45 goes down to the
    // grid line at 40. The top goes from 47 to 40 too, though the pointer did not move vertically.
    EXPECT_EQ(box->pos(), QPoint(40, 40));
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(32, 20));
    // A right press on the frame asks once for the object menu and drags nothing.
    QSignalSpy asks(e.ed.frame(), &ResizeFrame::childCommand);
    QWidget* handle = e.ed.frame()->handle(3);
    QTest::mousePress(handle, Qt::RightButton, {}, QPoint(1, 1));
    QTest::mouseRelease(handle, Qt::RightButton, {}, QPoint(1, 1));
    // Press and release together count as one request, so the menu does not open twice.
    EXPECT_EQ(asks.size(), 1);
    EXPECT_EQ(e.ed.curPopUpObj(), f.byName(u"Box"_s));
    EXPECT_FALSE(e.ed.frame()); // the menu took the frame away
    e.ed.objectMenu()->hide();
}

TEST(ViewEditor, ResizingNeverGoesBelowTenByTen) {
    ViewFixture f;
    f.object(u"Box"_s, u'S', u"Haus"_s, QRect(100, 100, 60, 40));
    Editor e(f);
    QWidget* box = e.control(u"Box"_s);
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(e.ed.frame());
    QWidget* handle = e.ed.frame()->handle(0);
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_TRUE(e.ed.frame()->dragging());
    // Handle 0 is pulled 198 pixels right and down, far more than the 60 by 40 box has to give.
    // The size stops at 10 by 10 instead of turning negative.
    QTest::mouseMove(handle, QPoint(200, 200));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(box->size(), QSize(10, 10));
}

TEST(ViewEditor, AnObjectLeftByTheFrameIsNotMarkedInvisibly) {
    ViewFixture f;
    f.object(u"A"_s, u'S', u"Haus"_s, QRect(50, 50, 60, 40));
    f.object(u"B"_s, u'S', u"Haus"_s, QRect(50, 150, 80, 40));
    Editor e(f);
    // A plain click marks the object and puts the frame on it. The click on B then has to take the
    // mark from A along with the frame.
    QTest::mouseClick(e.control(u"A"_s), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(f.byName(u"A"_s)->Selected);
    QTest::mouseClick(e.control(u"B"_s), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(f.byName(u"A"_s)->Selected);
    // Shows that no mark is left on A: with both marked, B would shrink from 80 to A's width of
    // 60.
    e.ed.sameSize(SizeRule::MinWidth);
    EXPECT_EQ(e.control(u"A"_s)->width(), 60);
    EXPECT_EQ(e.control(u"B"_s)->width(), 80);
}

TEST(ViewEditor, RubberBandMarksOnlyTopLeftCornersInsideDrawnDownwards) {
    ViewFixture f;
    f.object(u"A"_s, u'S', u"Haus"_s, QRect(50, 50, 60, 40));
    f.object(u"B"_s, u'S', u"Haus"_s, QRect(200, 50, 60, 40));
    Editor e(f);
    QTest::mousePress(e.ed.canvas(), Qt::LeftButton, {}, QPoint(300, 300));
    // This rectangle covers both objects completely, yet marks neither because it is drawn
    // upwards.
    QTest::mouseMove(e.ed.canvas(), QPoint(20, 20)); // upwards and leftwards
    QTest::mouseRelease(e.ed.canvas(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(f.byName(u"A"_s)->Selected || f.byName(u"B"_s)->Selected);
    QTest::mouseClick(e.ed.canvas(), Qt::LeftButton, {}, QPoint(400, 400)); // a click: no rectangle left armed
    EXPECT_EQ(e.ed.aktAct(), TLayoutF::Action::None);
    QTest::mousePress(e.ed.canvas(), Qt::LeftButton, {}, QPoint(20, 20));
    // The rectangle from (20, 20) to (150, 150) holds A's corner at (50, 50) but not B's at (200,
    // 50).
    QTest::mouseMove(e.ed.canvas(), QPoint(150, 150));
    QTest::mouseRelease(e.ed.canvas(), Qt::LeftButton, {}, QPoint(150, 150));
    EXPECT_TRUE(f.byName(u"A"_s)->Selected);
    EXPECT_FALSE(f.byName(u"B"_s)->Selected);
    EXPECT_EQ(e.ed.aktAct(), TLayoutF::Action::None);
}

// The object editor, opened from the view editor, takes away the last representation
// of the first object: the commands that save every control's place remove it from
// the view and still save (and use) the places of all the others.
TEST(ViewEditor, AnObjectLosingItsLastRepresentationLeavesTheOthersArranged) {
    enum class Command { Close, MarkingRectangle, InvisibleToggle };
    // Each command gets a fresh project and editor, because the first step takes the
    // representations from A for good.
    for (Command command : {Command::Close, Command::MarkingRectangle, Command::InvisibleToggle}) {
        SCOPED_TRACE(int(command));
        ViewFixture f;
        TPSObj* a = f.object(u"A"_s, u'S', u"Haus"_s, QRect(20, 20, 60, 40));
        TPSObj* b = f.object(u"B"_s, u'S', u"Haus"_s, QRect(20, 100, 60, 40));
        TPSObj* c = f.object(u"C"_s, u'S', u"Haus"_s, QRect(20, 180, 60, 40));
        LayoutHooks hooks;
        // Stands in for the object editor: it empties the object's representations and has no use
        // for the position arguments.
        hooks.editObject = [](TPSObj& o, int, int, int, int, int) { o.VisuForm.clear(); };
        Editor e(f, hooks);
        // Opening the menu sets the object that editObjectCommand() works on; the menu can be
        // hidden before the command runs.
        e.ed.openObjectMenu(*a, QPoint(0, 0));
        e.ed.objectMenu()->hide();
        e.ed.editObjectCommand();
        EXPECT_EQ(e.ed.controlOf(*a), nullptr);
        // Arranged since the last save: both others moved, B also wider.
        e.control(u"B"_s)->setGeometry(300, 300, 90, 40);
        e.control(u"C"_s)->setGeometry(300, 400, 60, 40);
        switch (command) {
        case Command::Close:
            e.ed.close();
            EXPECT_EQ(b->Plan.at(0).Left, 300);
            EXPECT_EQ(b->Plan.at(0).Width, 90);
            EXPECT_EQ(c->Plan.at(0).Top, 400);
            break;
        case Command::MarkingRectangle:
            // The rectangle holds the new corners (300, 300) and (300, 400) but not the old ones
            // at x = 20, so the marks prove that the new places are used.
            QTest::mousePress(e.ed.canvas(), Qt::LeftButton, {}, QPoint(250, 250));
            QTest::mouseMove(e.ed.canvas(), QPoint(500, 500));
            QTest::mouseRelease(e.ed.canvas(), Qt::LeftButton, {}, QPoint(500, 500));
            EXPECT_TRUE(b->Selected);
            EXPECT_TRUE(c->Selected);
            break;
        case Command::InvisibleToggle:
            e.ed.toggleInvisibleObjects();
            EXPECT_EQ(e.control(u"B"_s)->geometry(), QRect(300, 300, 90, 40));
            EXPECT_EQ(e.control(u"C"_s)->geometry(), QRect(300, 400, 60, 40));
            break;
        }
        EXPECT_TRUE(a->Plan.empty());
        // Closing empties the editor's list of objects. After the other two commands B and C
        // remain.
        EXPECT_EQ(e.ed.viewObjects().size(), command == Command::Close ? 0u : 2u);
    }
}

TEST(ViewEditor, EqualSpacingAndMoveOfMarkedObjects) {
    ViewFixture f;
    // The first gap is 10 and the second 91. The span of 101 is odd on purpose of the arithmetic:
    // it does not divide evenly by two.
    const int tops[] = {0, 10, 101};
    for (int i = 0; i < 3; ++i) f.object(u"S%1"_s.arg(i), u'S', u"Haus"_s, QRect(10, tops[i], 50, 20));
    Editor e(f);
    e.ed.MarkObj(*f.byName(u"S0"_s), true);
    e.ed.MarkObj(*f.byName(u"S1"_s), true);
    e.ed.equalSpacing(Axis::Vertical); // two marked: nothing
    EXPECT_EQ(e.control(u"S1"_s)->y(), 10);
    e.ed.MarkObj(*f.byName(u"S2"_s), true);
    e.ed.equalSpacing(Axis::Vertical);
    // In whole numbers 101 / 2 is 50, so the tops become 50 and 100, and even the last object
    // moves up by one pixel.
    EXPECT_EQ(e.control(u"S1"_s)->y(), 50);
    EXPECT_EQ(e.control(u"S2"_s)->y(), 100);
    // Without this, a press on the empty canvas would start a marking rectangle. Armed, the drag
    // by (10, 5) takes S2 from (10, 100) to (20, 105).
    e.ed.armMove();
    QTest::mousePress(e.ed.canvas(), Qt::LeftButton, {}, QPoint(400, 400));
    QTest::mouseMove(e.ed.canvas(), QPoint(410, 405));
    QTest::mouseRelease(e.ed.canvas(), Qt::LeftButton, {}, QPoint(410, 405));
    EXPECT_EQ(e.control(u"S2"_s)->pos(), QPoint(20, 105));
}

TEST(ViewEditor, ObjectMenuStatesPositionAndRemoval) {
    ViewFixture f;
    TPSObj* lamp = f.object(u"Lampe"_s, u'U', u"Haus"_s, QRect(20, 20, 120, 60));
    // A second placement on another view, to show that removal from Haus leaves it alone.
    lamp->Plan.push_back(TPlan{u"Garten"_s, u"Standard"_s, 1, 2, 3, 4});
    TPSObj* text = f.object(u"Text"_s, u'S', u"Haus"_s, QRect(20, 200, 120, 60));
    LayoutHooks hooks;
    // Receives the object's name and its state names, and answers with an index into those states;
    // 0 stands for "aus".
    hooks.chooseState = [](const QString& caption, const QStringList& states, int& chosen) {
        EXPECT_EQ(caption, u"Lampe"_s);
        EXPECT_EQ(states, (QStringList{u"aus"_s, u"an"_s}));
        chosen = 0;
        return true;
    };
    // Runs in place of the modal dialog. Its checks apply to the text object, which is not offered
    // the stretch option, and the values set here are applied because it returns true.
    hooks.runPosition = [](ObjPositionF& dlg) {
        EXPECT_EQ(child<QLabel>(dlg, "objNameLb")->text(), u"Text"_s);
        EXPECT_FALSE(child<QCheckBox>(dlg, "StretchCB")->isVisibleTo(&dlg));
        dlg.show();
        grabImage(dlg).save(ShotPath(u"position.png"_s));
        child<QSpinBox>(dlg, "XPosSE")->setValue(77);
        child<QSpinBox>(dlg, "HeightSE")->setValue(33);
        return true;
    };
    Editor e(f, hooks);
    // The second menu entry is the one for states. It is a single action whose enabled state is
    // set afresh each time the menu opens for an object.
    QAction* states = e.ed.objectMenu()->actions().at(1);
    e.ed.openObjectMenu(*text, QPoint(0, 0));
    EXPECT_FALSE(states->isEnabled());
    e.ed.positionCommand();
    // Only x and height were changed in the dialog; the top of 200 and the width of 120 must come
    // back untouched.
    EXPECT_EQ(e.control(u"Text"_s)->geometry(), QRect(77, 200, 120, 33));
    EXPECT_EQ(text->Plan[0].Left, 77);
    e.ed.objectMenu()->hide();

    e.ed.openObjectMenu(*lamp, QPoint(0, 0));
    EXPECT_TRUE(states->isEnabled());
    e.ed.statesCommand();
    EXPECT_EQ(static_cast<ObjectStatePanel*>(e.control(u"Lampe"_s))->stateIndex(), 0);
    e.ed.removeFromViewCommand();
    e.ed.objectMenu()->hide();
    // Just the placement on the open view goes. The one on Garten and the object's representation
    // stay.
    EXPECT_EQ(lamp->Plan.size(), 1u);
    EXPECT_EQ(lamp->Plan[0].Name, u"Garten"_s);
    EXPECT_EQ(lamp->VisuForm.size(), 1u);
    EXPECT_EQ(e.ed.viewObjects().size(), 1u);
}

TEST(ViewEditor, SwitchingViewsStoresTheWindowPlace) {
    ViewFixture f;
    f.object(u"Oben"_s, u'S', u"Haus"_s, QRect(20, 20, 120, 60));
    f.object(u"Draussen"_s, u'S', u"Garten"_s, QRect(20, 20, 120, 60));
    Editor e(f);
    e.ed.resize(640, 500);
    e.ed.SwitchView(u"Garten"_s);
    EXPECT_EQ(e.ed.viewName(), u"Garten"_s);
    // Entry 0 is Haus, the view being left. Its entry receives the window width before the editor
    // turns to Garten.
    EXPECT_EQ(f.m.ViewList.object(0)->Width, 640);
    ASSERT_EQ(e.ed.viewObjects().size(), 1u);
    EXPECT_EQ(e.ed.viewObjects()[0]->ObjNam, u"Draussen"_s);
    EXPECT_EQ(e.ed.windowTitle(), u"Ansicht bearbeiten : Garten"_s);
}

TEST(ViewEditor, NoViewToOpenGivesTheMessage) {
    // No ViewFixture is used here, and Qt needs a QApplication before the first widget is built.
    QApplication& app = testApp();
    (void)app;
    ProjectModel m;
    m.InitGlobalDefs();
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
    m.setPrompts(&prompts);
    ProgramSettings s;
    TLayoutF ed(m, s);
    // An empty name with index -1, on a project that has no view at all, must end in one message.
    ed.Init(QString(), -1);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0], u"Erstellen Sie zuerst eine Ansicht, drücken Sie dazu den Knopf [ Neu ]"_s);
    EXPECT_FALSE(EditView(m, s, u"Haus"_s));
}

TEST(ObjectPicker, ListsOnlyPlaceableObjectsAndKeepsThePosition) {
    ViewFixture f;
    // This object, the unused one and the 'M' object are the three the picker must leave out.
    f.object(u"Schon"_s, u'S', u"Haus"_s, QRect(0, 0, 50, 20));
    f.object(u"Alt"_s, u'S')->Used = false;
    f.object(u"Makro"_s, u'M');
    // Added out of order, so that finding A in the first row shows the list is sorted.
    for (const char16_t* n : {u"C", u"A", u"B"}) f.object(QString::fromUtf16(n), u'S');
    Editor e(f);
    e.ed.showPicker();
    SelectObjF* p = e.ed.picker();
    ASSERT_EQ(p->list()->count(), 3);
    EXPECT_EQ(p->list()->item(0)->text(), u"A"_s);
    // Row 2 is the last entry. After its transfer nothing follows it, so the selection falls back
    // to the new last row, 1.
    p->list()->setCurrentRow(2);
    p->transfer();
    EXPECT_EQ(p->list()->count(), 2);
    EXPECT_EQ(p->list()->currentRow(), 1); // the last entry
    // With neither a current row nor a selection, transfer() reports this in the status text.
    p->list()->setCurrentRow(-1);
    p->list()->clearSelection();
    p->transfer();
    EXPECT_EQ(p->statusText(), u"Kein Eintrag ausgewählt"_s);
}

// The picker keeps its place after "Übertragen": the rows in sight stay where they
// were and the entry after the transferred one is selected, so the next click or
// "Übertragen" takes the object the user sees there.
TEST(ObjectPicker, KeepsItsPlaceAfterATransfer) {
    ViewFixture f;
    f.m.EinstData.VisuScreenX = 1600;
    f.m.EinstData.VisuScreenY = 1200;
    // The two-digit numbers make the sorted order the same as the numeric one, so row 30 is
    // Objekt30.
    for (int i = 0; i < 60; ++i)
        f.object(u"Objekt%1"_s.arg(i, 2, 10, QChar(u'0')), u'S');
    Editor e(f);
    e.ed.showPicker();
    SelectObjF* p = e.ed.picker();
    QListWidget* list = p->list();
    ASSERT_EQ(list->count(), 60);
    list->scrollToItem(list->item(30), QAbstractItemView::PositionAtTop);
    const int scrolled = list->verticalScrollBar()->value();
    // Guards the test itself: in a list that is not scrolled, an unchanged scroll position would
    // prove nothing.
    ASSERT_GT(scrolled, 0);
    for (int round = 0; round < 3; ++round) {
        // Row 32 lies two below the top row in sight. When its entry goes, the one from row 33
        // moves up into the same place and becomes the current entry.
        list->setCurrentRow(32);
        const QString after = list->item(33)->text();
        const QRect place = list->visualItemRect(list->item(32));
        p->transfer();
        ASSERT_EQ(list->count(), 59 - round);
        ASSERT_NE(list->currentItem(), nullptr);
        EXPECT_EQ(list->currentItem()->text(), after) << round;
        EXPECT_EQ(list->verticalScrollBar()->value(), scrolled) << round;
        EXPECT_EQ(list->visualItemRect(list->currentItem()), place) << round;
    }
}

// "markierte Objekte entfernen" takes the marked objects off the view, and the one
// clicked (in its frame) as well; they return to the picker.
TEST(ObjectPicker, RemovingMarkedObjectsTakesTheClickedOneToo) {
    ViewFixture f;
    f.object(u"Box"_s, u'S', u"Haus"_s, QRect(40, 40, 60, 30));
    f.object(u"Lampe"_s, u'S', u"Haus"_s, QRect(200, 40, 60, 30));
    f.object(u"Tuer"_s, u'S', u"Haus"_s, QRect(40, 200, 60, 30));
    Editor e(f);
    e.ed.showPicker();
    QAction* remove = nullptr;
    // The action is looked up by its menu text, so changing that text, the & included, breaks this
    // lookup.
    for (QAction* a : e.ed.findChildren<QAction*>())
        if (a->text() == u"markierte Objekte &entfernen"_s) remove = a;
    ASSERT_NE(remove, nullptr);
    QTest::mousePress(e.control(u"Box"_s), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseRelease(e.control(u"Box"_s), Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_TRUE(e.ed.frame());
    // Nothing was marked with Shift or markAll(); the clicked object in its frame is removed all
    // the same, and the frame goes with it.
    remove->trigger();
    EXPECT_EQ(e.ed.viewObjects().size(), 2u);
    EXPECT_FALSE(e.ed.frame());
    EXPECT_EQ(e.ed.picker()->list()->count(), 1);
    // The remaining two are removed by their marks this time, which brings the picker from one
    // entry to three.
    e.ed.markAll();
    remove->trigger();
    EXPECT_TRUE(e.ed.viewObjects().empty());
    EXPECT_EQ(e.ed.picker()->list()->count(), 3);
}

// Objects transferred one after the other ("Übertragen") each get a spot of their
// own, none on another or on an object already placed.
TEST(ObjectPicker, TransferredObjectsLieSideBySide) {
    ViewFixture f;
    f.m.EinstData.VisuScreenX = 640;
    f.m.EinstData.VisuScreenY = 480;
    // Occupies the top left corner, where a search for free space could otherwise put the first
    // object.
    f.object(u"Schon"_s, u'S', u"Haus"_s, QRect(0, 0, 200, 60));
    for (const char16_t* n : {u"A", u"B", u"C", u"D", u"E"}) f.object(QString::fromUtf16(n), u'S');
    Editor e(f);
    e.ed.showPicker();
    SelectObjF* p = e.ed.picker();
    // The count is read once at the start because the list shrinks with each transfer; row 0 is
    // then the next object.
    for (int left = p->list()->count(); left > 0; --left) {
        p->list()->setCurrentRow(0);
        p->transfer();
    }
    ASSERT_EQ(e.ed.viewObjects().size(), 6u);
    std::vector<QRect> boxes;
    for (const TPSObj* o : e.ed.viewObjects()) boxes.push_back(e.ed.controlOf(*o)->geometry());
    // Compares each pair once, which makes 15 comparisons for the six boxes.
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(boxes[i].intersects(boxes[j])) << i << " " << j;
    for (const QRect& b : boxes) EXPECT_TRUE(QRect(0, 0, 640, 480).contains(b));
    grabImage(e.ed).save(ShotPath(u"transferred-side-by-side.png"_s));
}

TEST(ScreenSize, SelectsTheEntryOfTheSizeAndSetsTheSettings) {
    ViewFixture f;
    // The size must match exactly: 1280 by 1024 is entry 5, and one pixel more in width selects
    // nothing. Nor does 0 by 0 select an entry.
    const struct {
        int x, y;
        int entry;
    } cases[] = {{1280, 1024, 5}, {1281, 1024, -1}, {0, 0, -1}};
    for (const auto& c : cases) {
        ScreenSizeF dlg;
        dlg.xvalSE()->setValue(c.x);
        dlg.yvalSE()->setValue(c.y);
        dlg.selectCurrentSize();
        EXPECT_EQ(dlg.screenSizeCB()->currentIndex(), c.entry) << c.x;
    }
    LayoutHooks hooks;
    hooks.runScreenSize = [](ScreenSizeF& dlg) {
        dlg.show();
        grabImage(dlg).save(ShotPath(u"screen-size.png"_s));
        // Entry 0 puts 0 into the width field. Entry 2 is chosen afterwards, and its 800 by 600 is
        // what the editor takes over.
        dlg.chooseEntry(0);
        EXPECT_EQ(dlg.xvalSE()->value(), 0);
        dlg.chooseEntry(2);
        return true;
    };
    Editor e(f, hooks);
    e.ed.screenSizeCommand();
    EXPECT_EQ(f.m.EinstData.VisuScreenX, 800);
    EXPECT_EQ(f.m.EinstData.VisuScreenY, 600);
    // The canvas follows the new size at once, without the view being reopened.
    EXPECT_EQ(e.ed.canvas()->screen().width(), 800);
}

TEST(PictureShape, LoadsAndPaintsByItsFlags) {
    testApp();
    PictureShape shape;
    shape.resize(80, 40);
    LoadShapePicture(shape, u"RUP_BulbSe"_s, 0xFF0000, true);
    ASSERT_FALSE(shape.picture().isNull());
    EXPECT_TRUE(shape.pictureSet());
    EXPECT_EQ(shape.size(), shape.picture().size()); // takes the picture's size
    // Loading has just changed the shape to the picture's size, so the 80 by 40 that the
    // rectangles below are based on must be set again.
    shape.resize(80, 40);
    shape.setup({.keepSize = false, .stretch = true});
    // Stretching leaves an eighth free on each side: 80 / 8 = 10 and 40 / 8 = 5, which leaves 60
    // by 30.
    EXPECT_EQ(shape.pictureRect(), QRect(10, 5, 60, 30));
    shape.setup({.keepSize = true, .stretch = false});
    // Here a border of one pixel remains all round, giving 78 by 38.
    EXPECT_EQ(shape.pictureRect(), QRect(1, 1, 78, 38));
    // A name that leads to no picture clears the one loaded before instead of leaving it in place.
    LoadShapePicture(shape, u"Xirgendwas.png"_s, 0xFF0000, true);
    EXPECT_TRUE(shape.picture().isNull());
    EXPECT_EQ(shape.size(), QSize(80, 40)); // keep-size set
}

TEST(ViewEditor, EscapeCancelsTheArmedActionAndTheMarks) {
    ViewFixture f;
    f.object(u"A"_s, u'S', u"Haus"_s, QRect(50, 50, 60, 40));
    Editor e(f);
    e.ed.markAll();
    e.ed.armMove();
    // One key press ends the armed move and clears the marks together.
    QTest::keyClick(&e.ed, Qt::Key_Escape);
    EXPECT_EQ(e.ed.aktAct(), TLayoutF::Action::None);
    EXPECT_FALSE(f.byName(u"A"_s)->Selected);
    EXPECT_TRUE(e.ed.isVisible()); // Escape does not close the editor
}

TEST(ViewEditor, SwitchingWhileMaximisedKeepsTheStoredPlace) {
    ViewFixture f;
    Editor e(f);
    // The window is now larger than its normal place. The switch must note the maximised state
    // without writing this size into the view's entry.
    e.ed.showMaximized();
    e.ed.SwitchView(u"Garten"_s);
    const TViewInfo* haus = f.m.ViewList.object(0);
    // The stored 700 by 560 stay as they were, so the view has a normal size to return to.
    EXPECT_EQ(haus->Width, 700);
    EXPECT_EQ(haus->Height, 560);
    EXPECT_EQ(haus->WindowsState, WindowState::Maximized);
}

} // namespace quintor
