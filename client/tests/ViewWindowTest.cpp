// The view window offscreen on a model read from object definitions: the list
// grid's texts, the all-objects arrangement, the menus, Escape, the wheel, state
// pictures and the inputs a layout forbids.

#include "client/LumaraShowF.h"
#include "client/ViewHooks.h"
#include "client/model/ObjectDefinitions.h"
#include "client/tests/e2e/ClientE2eFixture.h"
#include "controls/DimmerPanel.h"
#include "controls/ImageWidget.h"

#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

namespace lumara {

namespace {

using ClientE2e::Shoot;

// Opens view windows on models read from reply texts and checks them from outside, through their
// widgets, menus and the values they write back into the objects. A test fills the views, calls
// read, then window, and afterwards clicks, sends events or calls ShowObj. The order is fixed
// because read stores a list layout into an existing view and window reads that view. Windows
// point at the model's objects and config, so the model has to live longer than they do.
struct WindowModel {
    PSObjList objects;
    TConfig config;
    std::vector<TViewInfo> views;

    void read(const QString& reply, const QString& view, int index) {
        const ObjectDefinitionsResult r = ReadObjectDefinitions(objects, reply, view, index < 0 ? 2 : 1, index);
        // A failed ASSERT leaves just this function; the calling test goes on with whatever the
        // model holds.
        ASSERT_TRUE(r.ok);
        // A negative index stands for the all-objects reply, which has no entry in views to
        // receive a list layout.
        if (r.list.used && index >= 0) views[static_cast<std::size_t>(index)].ListInfoView = r.list.list;
    }
    std::unique_ptr<TLumaraShowF> window(int index, bool inputOK = true) {
        ViewContext context;
        context.objects = &objects;
        context.config = &config;
        auto w = std::make_unique<TLumaraShowF>(context);
        const TViewInfo& v = views[static_cast<std::size_t>(index)];
        // Mode 8 marks the all-objects view here: it changes the second argument and the title,
        // while other views are titled with their own name.
        w->InitView(index, v.Mode == 8 ? 1 : 0, v, v.Mode == 8 ? QStringLiteral("Alle Objekte") : v.Name, inputOK);
        w->show();
        return w;
    }
};

TViewInfo View(const QString& name, int mode = 0) {
    TViewInfo v;
    v.Name = name;
    v.Mode = static_cast<std::uint8_t>(mode);
    v.Left = 10;
    v.Top = 10;
    v.Width = 400;
    v.Height = 300;
    return v;
}

TEST(TLumaraShowF, ListGridShowsRoomControllerTextsAndStates) {
    WindowModel m;
    m.views = {View(QStringLiteral("Liste"))};
    // Character 7 closes each column entry inside the list layout's row groups. It is joined in
    // separately because it cannot be typed visibly into the text.
    const QString bell = QString(QChar(7));
    m.read(QStringLiteral("Liste=[1&Regler&Raum&N&1&0&10011&0&1&0;0&4&5.5%40%21.0%1%0&DS=2]"
                          "[2&Lampe&Lampe&S&0&0&0&0&1&0;0&2&0&TI=[L;1Z:aus;2Z:an;]]"
                          "[LI=[0&0;0;300;3;0;18;8;0;0;16777215;Arial;120&120;90;90&Name;Wert;Ist&3"
                          "&(1;2;0=4") + bell + QStringLiteral("2=4") + bell +
               QStringLiteral(")&(2;1;0=2[L;1Z:aus;2Z:an;]") + bell + QStringLiteral(")&(77;1;0=3") + bell +
               QStringLiteral(")]]]"),
           QStringLiteral("Liste"), 0);
    auto w = m.window(0);
    QTableWidget* grid = w->grid();
    ASSERT_NE(grid, nullptr);
    // Three row groups give three rows, although the third names object 77, which the reply does
    // not define; that row stays and has an empty text.
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(0, 0)->text(), u"Raum");
    // The reply's 21.0 comes out with a decimal comma and one digit after it.
    EXPECT_EQ(grid->item(0, 2)->text(), u"21,0");
    EXPECT_EQ(grid->item(1, 1)->text(), u"aus");
    EXPECT_EQ(grid->item(2, 0)->text(), QString()); // an object the client does not know
    TPSObj& regler = *m.objects[0];
    struct Case {
        double value;
        const char* text;
    } cases[] = {{5.5, "Off"}, {30.5, "On"}, {30, "30,0"}};
    // 5.5 and 30.5 are shown as words, while 30 is still shown as a number. The value is written
    // straight into the model, so ShowObj is what brings it to the grid.
    for (const Case& c : cases) {
        regler.ValDataList[0].Value.asDouble = c.value;
        w->ShowObj(regler);
        EXPECT_EQ(grid->item(0, 1)->text(), QString::fromLatin1(c.text)) << c.value;
    }
    // a two-state object toggles on every click, without a dialog
    TPSObj& lampe = *m.objects[1];
    // The rectangle is in the coordinates of the grid's viewport, so the clicks have to go to the
    // viewport and not to the grid itself.
    const QRect cell = grid->visualItemRect(grid->item(1, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // The click takes the value from 0 to 1 and marks the object as having a new value; the second
    // click takes it back to 0.
    EXPECT_EQ(lampe.ValDataList[0].Value.asInt, 1);
    EXPECT_TRUE(lampe.NewValue);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(lampe.ValDataList[0].Value.asInt, 0);
    EXPECT_TRUE(Shoot(*w, QStringLiteral("lumara-view-listgrid")));
}

TEST(TLumaraShowF, AllObjectsAreArrangedInColumnsOfTheWindowsWidth) {
    WindowModel m;
    // The window takes its width from here and not from the 400 that View sets.
    m.config.AutoWidth = 700;
    m.config.AutoHeight = 500;
    m.views = {View(QStringLiteral("*ALL1"), 8)};
    QString reply = QStringLiteral("ALL=");
    // Ten numbers get controls and the macro added after them gets none, so the arrangement below
    // counts ten places.
    for (int i = 0; i < 10; ++i)
        reply += QStringLiteral("[%1&O%1&Objekt %1&N&0&0&0&0&1&0;0&3&%1]").arg(i);
    reply += QStringLiteral("[10&Makro& &M&0&0&0&0&1&0;0&3&0]]");
    m.read(reply, QStringLiteral("ALL"), -1);
    auto w = m.window(0);
    EXPECT_TRUE(w->isAutoView());
    EXPECT_EQ(w->width(), 700);
    EXPECT_EQ(w->control(10), nullptr); // no control for a macro
    // widest need 110: columns of 140, 700 div 170 = 4 columns of 3 rows
    ASSERT_NE(w->control(3), nullptr);
    // Places are filled downwards first. With a height of 45 and a gap of 10 the third control
    // sits at 10 + 2 * 55 = 120, and the fourth opens the second column at 10 + 170 = 180.
    EXPECT_EQ(w->control(0)->geometry(), QRect(10, 10, 140, 45));
    EXPECT_EQ(w->control(3)->geometry().topLeft(), QPoint(180, 10));
    EXPECT_EQ(w->control(2)->geometry().topLeft(), QPoint(10, 120));
    const QStringList items = [&] {
        QStringList t;
        for (QAction* a : w->popupMenu()->actions())
            t << a->text();
        return t;
    }();
    EXPECT_TRUE(items.contains(QStringLiteral("&Neu anordnen")));
    // Arranging again with unchanged objects must give the same places; positions that built on
    // the previous ones would drift.
    w->refreshView();
    EXPECT_EQ(w->control(3)->geometry().topLeft(), QPoint(180, 10));
    EXPECT_TRUE(Shoot(*w, QStringLiteral("lumara-view-allobjects")));
}

TEST(TLumaraShowF, AnOrdinaryViewsMenuEscapeAndWheel) {
    WindowModel m;
    m.views = {View(QStringLiteral("A"))};
    QString reply = QStringLiteral("A=");
    // The controls stand 200 apart, the last from 1020 to 1060, far below a window 300 high, so
    // the view has something to scroll.
    for (int i = 0; i < 6; ++i)
        reply += QStringLiteral("[%1&O%1&Zahl %1&N&0&0&0&0&1&0;0&3&%1&PL=[A;X;20;%2;100;40]&VI=[X;G;0]]")
                     .arg(i)
                     .arg(20 + i * 200);
    reply += u']';
    m.read(reply, QStringLiteral("A"), 0);
    auto w = m.window(0);
    for (QAction* a : w->popupMenu()->actions())
        EXPECT_NE(a->text(), QStringLiteral("&Neu anordnen"));
    const QRect before = w->geometry();
    QTest::keyClick(w.get(), Qt::Key_Escape); // never full screen: nothing changes
    EXPECT_EQ(w->geometry(), before);
    QScrollBar* bar = w->scrollBox()->verticalScrollBar();
    // With more than 50 of range, the 25 expected after the wheel step cannot be the bar's end
    // stop.
    ASSERT_GT(bar->maximum(), 50);
    // An angle of -120 is one notch towards the user. sendEvent delivers it before returning, so
    // the bar can be read straight away.
    QWheelEvent down(QPointF(50, 50), w->scrollBox()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w->scrollBox()->viewport(), &down);
    EXPECT_EQ(bar->value(), 25);
}

TEST(TLumaraShowF, LayoutsWithoutInputAndStatePictures) {
    WindowModel m;
    QTemporaryDir pictures;
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(Qt::green);
    // The file name differs in case from the lampe_an.png in the layout below, and the layout adds
    // a folder that does not exist here, so the picture appears only if both are dealt with.
    ASSERT_TRUE(red.save(pictures.path() + QStringLiteral("/Lampe_An.png")));
    m.config.DirBMP = pictures.path();
    m.views = {View(QStringLiteral("A"))};
    // The 1 closing the dimmer's VI part forbids its input; the colour light test has 0 in that
    // place and its dimmer takes a click.
    m.read(QStringLiteral("A=[0&Dim&Dimmer&N&0&0&1250&0&1&0;0&3&1%50&PL=[A;D;10;10;150;50]&VI=[D;D;1]]"
                          "[1&Lampe&Lampe&U&0&0&0&0&1&0;0&2&1&TI=[1Z:aus;2Z:an]&PL=[A;B;10;80;40;40]"
                          "&VI=[B;I;0;UF=3;SI=1B:Paus.png~2B:PC:\\bilder\\lampe_an.png]]]"),
           QStringLiteral("A"), 0);
    auto w = m.window(0);
    auto* dimmer = dynamic_cast<DimmerPanel*>(w->control(0));
    ASSERT_NE(dimmer, nullptr);
    EXPECT_FALSE(dimmer->isEnabled());
    auto* image = dynamic_cast<ImageWidget*>(w->control(1));
    ASSERT_NE(image, nullptr);
    // state 1: key 2B:, the type letter dropped, the path cut, the name found without regard to case
    EXPECT_EQ(image->picture().pixelColor(4, 4), QColor(Qt::green));
    EXPECT_TRUE(Shoot(*w, QStringLiteral("lumara-view-inputs")));
    // a window without input rights disables the dimmer as well
    m.objects[0]->VisuForm[0].NoInput = false;
    // The layout's own ban was lifted on the line before, so the disabled dimmer here comes from
    // the window's missing input right alone.
    auto readOnly = m.window(0, false);
    EXPECT_FALSE(dynamic_cast<DimmerPanel*>(readOnly->control(0))->isEnabled());
}

TEST(TLumaraShowF, AColourTemperatureDimmerOpensTheColourLightWindow) {
    WindowModel m;
    m.views = {View(QStringLiteral("A"))};
    m.read(QStringLiteral("A=[0&Dim&Dimmer&N&0&0&1260&0&1&0;0&3&1%50%3000&PL=[A;D;10;10;150;50]&VI=[D;D;0]]]"),
           QStringLiteral("A"), 0);
    int opened = 0;
    // The hook stands in for the dialog. It returns a function that edits the object, and the
    // window has to apply it: the 70 reaches the model just through that call.
    ViewHooks().colorLightWindow = [&](QWidget*, const TPSObj&) -> ClientViewHooks::ObjectEdit {
        ++opened;
        return [](TPSObj& obj) { obj.ValDataList[1].Value.asInt = 70; };
    };
    auto w = m.window(0);
    QTest::mouseClick(w->control(0), Qt::LeftButton, {}, QPoint(3, 3));
    // The hook is shared by the whole program and refers to a local counter, so it is removed
    // before the test ends.
    ViewHooks().colorLightWindow = nullptr;
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(m.objects[0]->NewValue);
    EXPECT_EQ(m.objects[0]->ValDataList[1].Value.asInt, 70);
    // The edit touched the second value; the third must keep the 3000 it was read with.
    EXPECT_EQ(m.objects[0]->ValDataList[2].Value.asInt, 3000);
}

TEST(FindPictureFile, CutsFoldersAndIgnoresCase) {
    QTemporaryDir dir;
    QFile f(dir.path() + QStringLiteral("/Haus.JPG"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The result carries the spelling found on disk, Haus.JPG, and not the one asked for. The file
    // is empty, since just its name matters.
    EXPECT_EQ(FindPictureFile(dir.path(), QStringLiteral("C:\\Bilder\\haus.jpg")), f.fileName());
    EXPECT_EQ(FindPictureFile(dir.path(), QStringLiteral("/etc/../haus.jpg")), f.fileName());
    // Two dots alone must not yield the parent folder; the result is empty, as for a name that is
    // not found.
    EXPECT_EQ(FindPictureFile(dir.path(), QStringLiteral("..")), QString());
    EXPECT_EQ(FindPictureFile(dir.path(), QStringLiteral("fehlt.png")), QString());
}

} // namespace

} // namespace lumara
