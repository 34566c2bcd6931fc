// A new user's road through the view editor: open a view, drop two objects from
// the picker, move one with the mouse, align both, resize one, close, save, and
// reopen the saved project to the same picture.
#include "ViewFixture.h"

#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectFileWriter.h"
#include "config/viewedit/ResizeFrame.h"
#include "config/viewedit/SelectObjF.h"
#include "config/viewedit/ViewCanvas.h"

#include <QDropEvent>
#include <QFile>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

namespace quintor {

namespace {

// The placement rows of an object in the saved text.
QStringList PlanRows(const QString& text, const QString& objName) {
    QStringList rows;
    const QStringList lines = text.split(u'\n');
    bool inObject = false, inPlan = false;
    for (const QString& l : lines) {
        // An @Object line also ends the placement section, so rows of the wanted object cannot run
        // on into the next one.
        if (l.startsWith(u"@Object")) {
            inObject = l == u"@Object="_s + objName;
            inPlan = false;
            continue;
        }
        // Any other line starting with @ closes the section, and @Plan opens it again only inside
        // the wanted object.
        if (l.startsWith(u'@')) {
            inPlan = inObject && l == u"@Plan";
            continue;
        }
        // Rows are kept whole and in file order, an empty line included, so the callers compare
        // the exact saved text.
        if (inPlan) rows << l;
    }
    return rows;
}

// The helper returns void because the ASSERT macros leave the function with a bare return. A
// failed ASSERT ends only this helper, and the test that called it goes on.
void DropFromPicker(TLayoutF& ed, const QString& name, QPoint at) {
    QListWidget* list = ed.picker()->list();
    const auto items = list->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << name.toStdString();
    // The model hands over ownership of the data. The drop event below keeps just a pointer to it,
    // so the data is declared first and outlives the event.
    std::unique_ptr<QMimeData> data(list->model()->mimeData({list->indexFromItem(items.first())}));
    ASSERT_TRUE(data);
    ASSERT_TRUE(data->hasFormat(QString::fromLatin1(kPickerMimeType))) << data->formats().join(u',').toStdString();
    // The position is in canvas coordinates. The event goes through a QObject pointer because
    // event() is public there but protected in QWidget; being virtual, it still reaches the
    // canvas's own handling.
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // Delivered as the drag manager delivers it to the widget under the pointer.
    static_cast<QObject*>(ed.canvas())->event(&drop);
    // A drop event starts out ignored, so this holds only if the canvas took the drop.
    EXPECT_TRUE(drop.isAccepted());
}

} // namespace

TEST(ViewEditorScenario, DropMoveAlignResizeSaveAndReopenToTheSamePicture) {
    ViewFixture f;
    f.object(u"Lampe"_s, u'U', u"Haus"_s, QRect(20, 20, 120, 60));
    f.object(u"Temperatur"_s, u'N', u"Haus"_s, QRect(200, 20, 150, 50));
    // These four objects have no placement. The picker is expected to offer Hinweis and Klingel,
    // leaving out the 'M' object and the one marked as not used.
    f.object(u"Hinweis"_s, u'S');
    f.object(u"Klingel"_s, u'B');
    f.object(u"Nachtlauf"_s, u'M');
    f.object(u"Alt"_s, u'U')->Used = false;
    // The free spots clicked later, (600, 400) and (40, 420), lie within this size.
    f.m.EinstData.VisuScreenX = 640;
    f.m.EinstData.VisuScreenY = 480;

    // Declared outside the block because the picture is compared after the first editor is gone.
    QImage before;
    {
        TLayoutF ed(f.m, f.s);
        ed.Init(u"Haus"_s, 0);
        ed.show();
        EXPECT_EQ(ed.windowTitle(), u"Ansicht bearbeiten : Haus"_s);
        ASSERT_EQ(ed.viewObjects().size(), 2u);

        ed.showPicker();
        QStringList entries;
        for (int i = 0; i < ed.picker()->list()->count(); ++i) entries << ed.picker()->list()->item(i)->text();
        EXPECT_EQ(entries, (QStringList{u"Hinweis"_s, u"Klingel"_s}));
        grabImage(*ed.picker()).save(ShotPath(u"picker.png"_s));

        // First object dragged onto the view, the second by "Übertragen".
        DropFromPicker(ed, u"Hinweis"_s, QPoint(60, 200));
        // The drop leaves no entry selected, so the button stays disabled until the click below
        // selects one.
        EXPECT_FALSE(ed.picker()->selectButton()->isEnabled());
        QListWidget* list = ed.picker()->list();
        // visualItemRect() gives viewport coordinates, so the click must go to the viewport and
        // not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        EXPECT_TRUE(ed.picker()->selectButton()->isEnabled());
        EXPECT_EQ(ed.picker()->list()->currentItem()->text(), u"Klingel"_s);
        QTest::mouseClick(ed.picker()->selectButton(), Qt::LeftButton);
        EXPECT_EQ(ed.picker()->list()->count(), 0);
        TPSObj* hinweis = f.byName(u"Hinweis"_s);
        TPSObj* klingel = f.byName(u"Klingel"_s);
        QWidget* text = ed.controlOf(*hinweis);
        QWidget* button = ed.controlOf(*klingel);
        ASSERT_TRUE(text && button);
        EXPECT_EQ(text->pos(), QPoint(60, 200));
        // "Übertragen" puts it where it covers no other object of the view.
        for (QWidget* other : {text, ed.controlOf(*f.byName(u"Lampe"_s)), ed.controlOf(*f.byName(u"Temperatur"_s))})
            EXPECT_FALSE(button->geometry().intersects(other->geometry())) << other->objectName().toStdString();
        const QPoint transferred = button->pos();
        // The transfer writes the place into the project at once; the editor need not be closed
        // first.
        EXPECT_EQ(klingel->Plan.back().Left, transferred.x());
        EXPECT_EQ(klingel->Plan.back().Top, transferred.y());
        EXPECT_EQ(hinweis->VisuForm.at(0).VisuType, QChar(u'P'));
        EXPECT_EQ(klingel->VisuForm.at(0).VisuType, QChar(u'B'));

        // Move the button with the mouse (no grid): it follows the pointer.
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
        ASSERT_TRUE(ed.frame());
        // Positions are relative to the button. From (10, 10) to (310, 110) the pointer travels
        // (300, 100); the button has then moved along, so the release is at (10, 10) again.
        QTest::mouseMove(button, QPoint(10 + 300, 10 + 100));
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(button->pos(), transferred + QPoint(300, 100));

        // Mark both with Shift and align their left edges at x = 40.
        QTest::mouseClick(ed.canvas(), Qt::LeftButton, {}, QPoint(600, 400)); // drops the frame
        EXPECT_FALSE(ed.frame());
        QTest::mouseClick(text, Qt::LeftButton, Qt::ShiftModifier, QPoint(3, 3));
        QTest::mouseClick(button, Qt::LeftButton, Qt::ShiftModifier, QPoint(3, 3));
        EXPECT_TRUE(hinweis->Selected && klingel->Selected);
        // The alignment is armed first and takes its edge from the x of the next canvas click. The
        // tops stay as they are, as the saved rows show further down.
        ed.armAlignVertical();
        QTest::mouseClick(ed.canvas(), Qt::LeftButton, {}, QPoint(40, 420));
        EXPECT_EQ(text->x(), 40);
        EXPECT_EQ(button->x(), 40);
        // Ends the armed alignment and clears both marks, so the resize starts with nothing
        // marked.
        ed.CancelAction();
        EXPECT_FALSE(hinweis->Selected || klingel->Selected);

        // Resize the text frame by its bottom-right handle.
        const QSize oldSize = text->size();
        QTest::mousePress(text, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseRelease(text, Qt::LeftButton, {}, QPoint(4, 4));
        ASSERT_TRUE(ed.frame());
        QWidget* handle = ed.frame()->handle(3);
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 2));
        // The pointer travels 42 by 22 pixels, but the expected growth is 40 by 20: two pixels in
        // each direction do not count.
        QTest::mouseMove(handle, QPoint(2 + 42, 2 + 22));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_EQ(text->size(), oldSize + QSize(40, 20));
        // Takes the frame away before the picture is grabbed; the reopened editor shows none, and
        // its handles would make the two pictures differ.
        QTest::mouseClick(ed.canvas(), Qt::LeftButton, {}, QPoint(600, 400));

        before = grabImage(*ed.canvas());
        before.save(ShotPath(u"editor.png"_s));
        grabImage(ed).save(ShotPath(u"editor-window.png"_s));
        ed.close();
        // Closing the editor has stored the geometry of the controls. The object belongs to the
        // fixture's project, so the pointer stays good after the window closes.
        EXPECT_EQ(hinweis->Plan.at(0).Left, 40);
        EXPECT_EQ(hinweis->Plan.at(0).Width, oldSize.width() + 40);
    }

    const QString file = f.tmp.filePath(u"Haus.SPG"_s);
    ASSERT_TRUE(SaveProjectFile(f.m, f.s, file, SaveMode::Direct));
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString text = QString::fromStdString(Descrambled(in.readAll()));
    const TPSObj* hinweis = f.byName(u"Hinweis"_s);
    // A row reads view, representation, left, top, width, height. Hinweis has an empty
    // representation name, while Lampe below has "Standard".
    EXPECT_EQ(PlanRows(text, u"Hinweis"_s),
              QStringList{u"Haus;;40;200;%1;%2"_s.arg(hinweis->Plan[0].Width).arg(hinweis->Plan[0].Height)});
    // The top of 105 is the 5 given by the transfer plus the 100 moved with the mouse.
    const TPSObj* klingel = f.byName(u"Klingel"_s);
    EXPECT_EQ(PlanRows(text, u"Klingel"_s),
              QStringList{u"Haus;;40;105;%1;%2"_s.arg(klingel->Plan[0].Width).arg(klingel->Plan[0].Height)});
    EXPECT_EQ(PlanRows(text, u"Lampe"_s), QStringList{u"Haus;Standard;20;20;120;60"_s});

    // The saved project opens to the same picture.
    ProjectModel again;
    // The second project gets its global definitions before loading, and it shares no objects with
    // the first, so the picture can come only from the file and the copied settings.
    again.InitGlobalDefs();
    again.EinstData = f.m.EinstData; // the program's settings (screen size) stay
    ProgramSettings s2 = f.s;
    ASSERT_EQ(LoadProjectFile(again, s2, file), LoadResult::Loaded);
    TLayoutF ed(again, s2);
    ed.Init(u"Haus"_s, again.ViewList.indexOf(u"Haus"_s));
    ed.show();
    EXPECT_EQ(ed.viewObjects().size(), 4u);
    const QImage after = grabImage(*ed.canvas());
    after.save(ShotPath(u"editor-reopened.png"_s));
    // Checked first so that a different canvas size is reported as such; the comparison below then
    // speaks for the pixels alone.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(after == before);
}

} // namespace quintor
