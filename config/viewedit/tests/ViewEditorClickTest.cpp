// Presses, drags, releases, right presses and double clicks on every kind of
// display control of the view editor, on its frame and on each of its inner
// widgets (state pictures and fields, sliders, buttons, colour shapes), and on
// every control of the example home.
#include "ViewFixture.h"

#include "config/model/ProjectFileReader.h"
#include "config/viewedit/ResizeFrame.h"
#include "config/viewedit/ViewCanvas.h"

#include <QMenu>
#include <QTest>

namespace quintor {

namespace {

struct KindCase {
    char letter;
    const char* what;
    std::function<void(TPSObj&)> setup;
};

// Representations "Standard" as the fixture makes them, changed per kind.
std::vector<KindCase> KindCases() {
    return {
        {'P', "text frame", [](TPSObj&) {}},
        {'Q', "state panel with a coloured field", [](TPSObj& o) { o.ObjArt = u'U'; }},
        {'Q', "state panel with a state picture",
         [](TPSObj& o) {
             o.ObjArt = u'U';
             o.TypInfoB = u"Licht;1B:Paus.png;2B:Pan.png"_s;
             o.VisuForm[0].OutForm = 2;
         }},
        {'C', "colour lamp",
         [](TPSObj& o) {
             o.ObjArt = u'U';
             o.DevCode = 1400;
             o.VisuForm[0].OutForm = 2;
         }},
        {'G', "gauge",
         [](TPSObj& o) {
             o.ObjArt = u'N';
             o.VisuForm[0].OutKindNumIdx = 1;
         }},
        {'R', "slider",
         [](TPSObj& o) {
             o.ObjArt = u'N';
             o.VisuForm[0].OutKindNumIdx = 2;
         }},
        {'D', "dimmer",
         [](TPSObj& o) {
             o.ObjArt = u'N';
             o.ObjTyp = u"Dimmer"_s;
             o.DevCode = 1200;
             o.VisuForm[0].OutKindNumIdx = 3;
         }},
        {'D', "on/off dimmer device",
         [](TPSObj& o) {
             o.ObjArt = u'U';
             o.DevCode = 1250;
         }},
        {'X', "room thermostat",
         [](TPSObj& o) {
             o.ObjArt = u'N';
             o.DevCode = 10019;
             o.VisuForm[0].OutKindNumIdx = 3;
         }},
        {'Y', "radiator thermostat",
         [](TPSObj& o) {
             o.ObjArt = u'N';
             o.DevCode = 10020;
             o.VisuForm[0].OutKindNumIdx = 3;
         }},
        {'J', "shutter",
         [](TPSObj& o) {
             o.ObjArt = u'N';
             o.ObjTyp = u"Jalousie"_s;
             o.DevCode = 1302;
         }},
        {'B', "button", [](TPSObj& o) { o.ObjArt = u'B'; }},
        {'I', "picture",
         [](TPSObj& o) {
             o.ObjArt = u'U';
             o.TypInfoB = u"Tor;1B:Pzu.png;2B:Pauf.png"_s;
             o.VisuForm[0].OutForm = 3;
         }},
    };
}

// A point of target (in its own coordinates) where the pointer meets target itself
// and no widget inside it; false when every such point is covered.
bool OwnPoint(QWidget* control, QWidget* target, QPoint& at) {
    const QRect r = target->rect();
    const QPoint candidates[] = {r.center(),
                                 {r.width() / 4, r.height() / 4},
                                 {3 * r.width() / 4, 3 * r.height() / 4},
                                 {r.width() / 4, 3 * r.height() / 4},
                                 {3 * r.width() / 4, r.height() / 4},
                                 {2, 2}};
    const QRegion shown = target->visibleRegion(); // not scrolled out of the window
    for (const QPoint& p : candidates) {
        if (!shown.contains(p)) continue;
        const QPoint inControl = target->mapTo(control, p);
        QWidget* hit = control->childAt(inControl);
        if ((target == control && !hit) || hit == target) {
            at = p;
            return true;
        }
    }
    return false;
}

// A visible point of the canvas that no control covers.
QPoint EmptyPoint(TLayoutF& ed) {
    QWidget* canvas = ed.canvas();
    for (int y = 5; y < 600; y += 15)
        for (int x = 5; x < 800; x += 15)
            if (!canvas->childAt(QPoint(x, y)) && !canvas->visibleRegion().intersected(QRect(x, y, 1, 1)).isEmpty())
                return {x, y};
    return {0, 0};
}

// The control and its inner widgets that a pointer can reach.
std::vector<QWidget*> Targets(QWidget* control) {
    std::vector<QWidget*> out{control};
    for (QWidget* w : control->findChildren<QWidget*>())
        if (w->isVisibleTo(control) && w->width() > 2 && w->height() > 2) out.push_back(w);
    return out;
}

// Press, drag by (20, 10), release, right press, and double click on every reachable
// part of the object's control; the control moves with the pointer each time.
// Counts the inner widgets pressed in inner.
void ClickEverywhere(TLayoutF& ed, TPSObj& obj, int& edits, int& inner, const std::string& what) {
    // The double click builds the control anew: its parts are looked up again each round.
    const size_t count = Targets(ed.controlOf(obj)).size();
    for (size_t i = 0; i < count; ++i) {
        QWidget* control = ed.controlOf(obj);
        if (!control) {
            ADD_FAILURE() << what << ": the control went away";
            return;
        }
        const auto targets = Targets(control);
        if (i >= targets.size()) break;
        QWidget* target = targets[i];
        QPoint at;
        if (!OwnPoint(control, target, at)) continue;
        const std::string where = what + " / " + target->metaObject()->className();
        if (target != control) ++inner;
        const QPoint start = control->pos();
        QTest::mousePress(target, Qt::LeftButton, {}, at);
        ASSERT_TRUE(ed.frame()) << where;
        EXPECT_EQ(ed.frame()->control(), control) << where;
        EXPECT_TRUE(obj.Selected) << where;
        QTest::mouseMove(target, at + QPoint(20, 10));
        QTest::mouseRelease(target, Qt::LeftButton, {}, at);
        EXPECT_EQ(control->pos(), start + QPoint(20, 10)) << where;
        EXPECT_FALSE(ed.frame()->dragging()) << where;

        // A second press on the framed control goes to the frame and drags again.
        QTest::mousePress(target, Qt::LeftButton, {}, at);
        QTest::mouseMove(target, at + QPoint(-20, -10));
        QTest::mouseRelease(target, Qt::LeftButton, {}, at);
        EXPECT_EQ(control->pos(), start) << where;

        // Right press: through the frame, then on the unframed control.
        for (int round = 0; round < 2; ++round) {
            QTest::mousePress(target, Qt::RightButton, {}, at);
            EXPECT_EQ(ed.curPopUpObj(), &obj) << where << " round " << round;
            EXPECT_TRUE(ed.objectMenu()->isVisible()) << where << " round " << round;
            ed.objectMenu()->hide();
            QTest::mouseRelease(target, Qt::RightButton, {}, at);
            EXPECT_FALSE(ed.frame()) << where;
        }

        // Double click opens the object editor (not on buttons); the control is built
        // anew afterwards, so it is the last thing done on this target.
        const int before = edits;
        QTest::mouseDClick(target, Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        EXPECT_EQ(edits, before + (obj.VisuForm[0].VisuType == u'B' ? 0 : 1)) << where;
        QTest::mouseClick(ed.canvas(), Qt::LeftButton, {}, EmptyPoint(ed)); // drops any frame
    }
}

} // namespace

TEST(ViewEditorClicks, EveryControlKindOnItsFrameAndItsInnerWidgets) {
    for (const KindCase& c : KindCases()) {
        ViewFixture f;
        TPSObj* obj = f.object(u"Obj"_s, u'S', u"Haus"_s, QRect(60, 60, 160, 120));
        c.setup(*obj);
        int edits = 0;
        LayoutHooks hooks;
        hooks.editObject = [&edits](TPSObj&, int, int, int, int, int) { ++edits; };
        TLayoutF ed(f.m, f.s, nullptr, hooks);
        ed.resize(900, 700);
        ed.Init(u"Haus"_s, 0);
        ed.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ed));
        QWidget* control = ed.controlOf(*obj);
        ASSERT_NE(control, nullptr) << c.what;
        ASSERT_EQ(obj->VisuForm[0].VisuType, QChar::fromLatin1(c.letter)) << c.what;
        grabImage(*control).save(ShotPath(u"click-%1-%2.png"_s.arg(QChar::fromLatin1(c.letter)).arg(int(Targets(control).size()))));
        int inner = 0;
        ClickEverywhere(ed, *obj, edits, inner, c.what);
        if (QByteArray("QCRD").contains(c.letter)) {
            EXPECT_GT(inner, 0) << c.what << ": no inner widget was pressed";
        }
        ed.close();
    }
}

TEST(ViewEditorClicks, EveryControlOfTheExampleHome) {
    ViewFixture f;
    ASSERT_EQ(LoadProjectFile(f.m, f.s, QStringLiteral(HA_SOURCE_DIR "/examples/home/Haus.SPG")), LoadResult::Loaded);
    ASSERT_GT(f.m.ViewList.count(), 0);
    bool sawLicht = false;
    int inner = 0;
    for (int v = 0; v < f.m.ViewList.count(); ++v) {
        int edits = 0;
        LayoutHooks hooks;
        hooks.editObject = [&edits](TPSObj&, int, int, int, int, int) { ++edits; };
        TLayoutF ed(f.m, f.s, nullptr, hooks);
        ed.resize(1200, 900);
        ed.Init(f.m.ViewList.text(v), v);
        ed.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ed));
        grabImage(ed).save(ShotPath(u"click-home-%1.png"_s.arg(v)));
        const std::vector<TPSObj*> objects = ed.viewObjects();
        for (TPSObj* o : objects) {
            if (!ed.controlOf(*o) || !ed.controlOf(*o)->isVisible()) continue;
            sawLicht = sawLicht || o->ObjNam == u"Licht_Wohnzimmer";
            ClickEverywhere(ed, *o, edits, inner, o->ObjNam.toStdString());
        }
        ed.close();
    }
    EXPECT_TRUE(sawLicht);
    EXPECT_GT(inner, 0);
}

} // namespace quintor
