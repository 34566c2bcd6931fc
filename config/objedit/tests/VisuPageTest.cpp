// The visualisation page on its own: representations, placements in views,
// state pictures, the frame dialog and the representation chooser.
#include "config/objedit/tests/ObjEditTestSupport.h"
#include "config/objedit/VisuPage.h"

#include "config/model/NewObject.h"
#include "config/model/TypeTables.h"
#include "testsupport/config/QueuedPrompts.h"
#include "config/viewedit/FrameDefaultsDialog.h"
#include "config/viewedit/GetBitmapF.h"
#include "testsupport/windows/GetBitmapFTestAccess.h"
#include "controls/ImageWidget.h"
#include "testsupport/qt/ScriptedDialogs.h"
#include "testsupport/qt/WindowChild.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QSpinBox>
#include <QAbstractButton>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// Exercises TVisuPage on its own, with a lamp object and the views Wohnen and Keller. The page
// edits two lists of the object: VisuForm holds the representations, Plan the placements in views,
// and a placement points to its representation by VisuName. Adding, connecting and removing show
// in the object at once, while output kind, colours, range and state pictures are checked after
// apply(). The picture and colour services take their answers from queues in the fixture, so a
// test fills them before it clicks.
class VisuPage : public ::testing::Test {
protected:
    VisuPage() {
        PrepareTypedModel(m, prompts);
        for (const char* name : {"Wohnen", "Keller"}) {
            auto* v = new TViewInfo;
            v->Name = QString::fromUtf8(name);
            m.ViewList.add(v->Name, v);
        }
        lamp = CreateNewObject(m, PlanNewObject(u"Lampe"_s, u"Licht"_s), u"Lampe im Wohnzimmer"_s);
        pictures.clear();
        // An empty queue returns false and leaves the argument untouched, so a test that queues
        // nothing gets no picture.
        SetVisuPageServices({[this](QString& name) {
                                 if (pictures.isEmpty()) return false;
                                 name = pictures.takeFirst();
                                 return true;
                             },
                             [this](TColor& colour) {
                                 if (colours.isEmpty()) return false;
                                 colour = colours.takeFirst();
                                 return true;
                             },
                             {}});
    }
    ~VisuPage() override {
        // The installed services capture this fixture, so they are replaced before its queues are
        // destroyed.
        SetVisuPageServices({});
        m.setPrompts(nullptr);
    }
    void addView(TVisuPage& page, const QString& view) {
        child<QAbstractButton>(page, "AddViewBt")->click();
        // isVisibleTo is used because several tests add views while the page itself is still
        // hidden.
        ASSERT_TRUE(page.viewChooserPanel()->isVisibleTo(&page));
        // The view must be in the chooser's list, since the first match is taken without a check.
        page.viewChooser()->setCurrentItem(page.viewChooser()->findItems(view, Qt::MatchExactly).first());
        child<QAbstractButton>(page, "SelectViewBt")->click();
    }
    QueuedPrompts prompts;
    ProjectModel m;
    PPSObj lamp;
    QStringList pictures;
    QList<TColor> colours;
};

TEST_F(VisuPage, APlacedObjectWithoutRepresentationGetsStandard) {
    lamp->VisuForm.clear();
    // The placement names no representation and the object has none, so load() has to create
    // "Standard" and select it.
    lamp->Plan.push_back({u"Wohnen"_s, QString(), 5, 5, 80, 40});
    TVisuPage page(m, lamp);
    page.load();
    ASSERT_EQ(lamp->VisuForm.size(), 1u);
    EXPECT_EQ(lamp->VisuForm[0].VisuName, u"Standard"_s);
    EXPECT_EQ(page.displayList()->currentRow(), 0);
    EXPECT_EQ(page.viewList()->item(0)->text(), u"Wohnen"_s);
}

TEST_F(VisuPage, TwoViewsWithTwoRepresentations) {
    lamp->VisuForm.clear();
    lamp->Plan.clear();
    TVisuPage page(m, lamp);
    page.resize(640, 520);
    page.load();
    addView(page, u"Wohnen"_s);
    ASSERT_EQ(lamp->VisuForm.size(), 1u);
    ASSERT_EQ(lamp->Plan.size(), 1u);
    const TPlan first = lamp->Plan[0];
    EXPECT_EQ(first.VisuName, u"Standard"_s);
    EXPECT_EQ(first.Left, 5);
    EXPECT_EQ(first.Top, 5);
    // A kind may have no default entry; the size is then not compared.
    const ElementKindDefault* d = m.ElementKindDefaults.of(lamp->VisuForm[0].VisuType);
    if (d) {
        EXPECT_EQ(first.Width, d->Width);
        EXPECT_EQ(first.Height, d->Height);
    }
    prompts.inputs.push_back(u"Gross"_s);
    // The new representation becomes the current row, which is why Keller is placed with "Gross"
    // next.
    child<QAbstractButton>(page, "NewVisuBT")->click();
    EXPECT_EQ(page.displayList()->count(), 2);
    EXPECT_EQ(page.displayList()->currentRow(), 1);
    addView(page, u"Keller"_s);
    ASSERT_EQ(lamp->Plan.size(), 2u);
    EXPECT_EQ(lamp->Plan[1].VisuName, u"Gross"_s);
    // The expected height is computed from the page's own font, so it follows the fonts of the
    // machine.
    const QFontMetrics fm(page.font());
    EXPECT_EQ(lamp->Plan[1].Height, 3 * fm.height()); // sized by the description's text
    // Adding a view twice adds no second placement.
    addView(page, u"Keller"_s);
    EXPECT_EQ(lamp->Plan.size(), 2u);
    // Connecting: the first view gets "Gross" too, then back.
    page.viewList()->setCurrentRow(0);
    // Connecting writes the name of the current representation into the selected view's placement.
    // "Gross" is still current here, so Wohnen changes from Standard to Gross.
    child<QAbstractButton>(page, "ConnectViewBt")->click();
    EXPECT_EQ(lamp->Plan[0].VisuName, u"Gross"_s);
    EXPECT_EQ(prompts.messages.last(), u"Gross-><-Wohnen"_s);
    page.displayList()->setCurrentRow(0);
    child<QAbstractButton>(page, "ConnectViewBt")->click();
    EXPECT_EQ(lamp->Plan[0].VisuName, u"Standard"_s);
    page.show();
    picture(page, u"visualisation-page"_s);
    // Removing the second placement.
    page.viewList()->setCurrentRow(1);
    // Row 1 is Keller, so Wohnen's placement is the one left.
    child<QAbstractButton>(page, "RemoveViewBt")->click();
    EXPECT_EQ(lamp->Plan.size(), 1u);
}

TEST_F(VisuPage, WithoutViewsOrSelectionsTheUserIsTold) {
    // Emptied before the page is built. The three clicks then give three messages in click order,
    // compared as one whole list.
    m.ViewList.clear();
    TVisuPage page(m, lamp);
    page.load();
    child<QAbstractButton>(page, "AddViewBt")->click();
    child<QAbstractButton>(page, "RemoveViewBt")->click();
    child<QAbstractButton>(page, "ConnectViewBt")->click();
    EXPECT_EQ(prompts.messages, (QStringList{u"Keine Ansichten vorhanden - erstellen Sie zuerst Ansichten"_s,
                                             u"Kein Eintrag ausgewählt"_s,
                                             u"Darstellungsform und Ansicht müssen zur Zuordnung ausgewählt sein"_s}));
}

TEST_F(VisuPage, TextFrameOffersAThirdInputMode) {
    TVisuPage page(m, lamp);
    page.load();
    addView(page, u"Wohnen"_s);
    page.show();
    // The button ids stand for letters: 0 is I, 1 is P and 2 is Q. The page's letter changes with
    // the click; the last one clicked, Q, is what apply() stores.
    page.outputForm()->button(1)->click();
    EXPECT_EQ(page.CurrentVisuType(), u'P');
    page.outputForm()->button(0)->click();
    EXPECT_EQ(page.CurrentVisuType(), u'I');
    page.outputForm()->button(2)->click();
    EXPECT_EQ(page.CurrentVisuType(), u'Q');
    page.apply();
    EXPECT_EQ(lamp->VisuForm[0].VisuType, u'Q');
}

TEST_F(VisuPage, StatePicturesGoBeforeTheStateKindEntry) {
    // Entries are numbered from 1 while list rows count from 0, so a picture for row 1 becomes 2B,
    // placed between 1B and OZ. Deleting the picture of row 0 takes the 1B entry out and leaves 2B
    // with its number, without renumbering.
    lamp->TypInfoB = u"Licht;1B:RUP_BulbSa;OZ:1"_s;
    TVisuPage page(m, lamp);
    page.load();
    page.statesList()->setCurrentRow(1);
    pictures = {u"RUP_BulbLe"_s};
    child<QAbstractButton>(page, "ZustBitBtn")->click();
    EXPECT_EQ(page.aktTypInfoB(), u"Licht;1B:RUP_BulbSa;2B:RUP_BulbLe;OZ:1"_s);
    EXPECT_FALSE(page.statePicture()->picture().isNull());
    page.statesList()->setCurrentRow(0);
    child<QAbstractButton>(page, "BitMapDelBtn")->click();
    page.apply();
    EXPECT_EQ(lamp->TypInfoB, u"Licht;2B:RUP_BulbLe;OZ:1"_s);
}

TEST_F(VisuPage, APictureSetOfAnotherTypeChangesTheObjectsType) {
    TVisuPage page(m, lamp);
    page.load();
    bool told = false;
    // Connected before the button is clicked, since the signal comes while that click is being
    // handled.
    QObject::connect(&page, &TVisuPage::objectTypeChanged, [&] { told = true; });
    ScriptedDialogs dialogs;
    dialogs.expect([](QDialog& d) {
        auto& chooser = dynamic_cast<TGetBitmapF&>(d);
        EXPECT_EQ(chooser.windowTitle(), u"Objektdarstellung für Lampe auswählen"_s);
        // A failed ASSERT in here leaves the handler only, not the test.
        ASSERT_TRUE(GetBitmapFTestAccess(chooser).selectEntry(u"Markise"_s));
        child<QAbstractButton>(chooser, "OKBtn")->click();
    });
    child<QAbstractButton>(page, "GetSymBtn")->click();
    EXPECT_TRUE(told);
    // Choosing a picture set of another type replaces the type, its state texts and its pictures
    // together, without apply(). The state list follows and now shows the three states of Markise.
    EXPECT_EQ(lamp->ObjTyp, u"Markise"_s);
    EXPECT_EQ(lamp->TypInfoB, u"Markise;1B:RUP_Marq_1;2B:RUP_Marq_2;3B:RUP_Marq_3;OZ:20"_s);
    EXPECT_TRUE(lamp->TypInfo.startsWith(u"Markise;1Z:oben"_s));
    EXPECT_EQ(page.statesList()->count(), 3);
}

TEST_F(VisuPage, SliderWithButtonsIsAThermostatOrADimmerByDeviceCode) {
    const PPSObj number = CreateNewObject(m, PlanNewObject(u"Wert"_s, u"Zahl"_s), u"Wert"_s);
    TVisuPage page(m, number);
    page.load();
    addView(page, u"Wohnen"_s);
    page.show();
    ASSERT_TRUE(page.numberPanel()->isVisibleTo(&page));
    struct Row {
        int devCode;
        QChar letter;
    } rows[] = {{10010, u'X'}, {1, u'D'}};
    for (const Row& r : rows) {
        // The device code changes after the page was loaded, so the page must read it at the
        // click. In the second round button 3 is already down, and clicking it again still has to
        // turn X into D.
        number->DevCode = r.devCode;
        page.numberOutput()->button(3)->click();
        EXPECT_EQ(page.CurrentVisuType(), r.letter) << r.devCode;
        page.apply();
        EXPECT_EQ(number->VisuForm[0].VisuType, r.letter) << r.devCode;
        // The stored button index is 3 in both rounds; the letter alone tells the two kinds apart.
        EXPECT_EQ(number->VisuForm[0].OutKindNumIdx, 3);
    }
}

TEST_F(VisuPage, TheFrameDialogSizesThePlacementOfTheSelectedView) {
    TVisuPage page(m, lamp);
    page.load();
    addView(page, u"Wohnen"_s);
    page.viewList()->setCurrentRow(0);
    ScriptedDialogs dialogs;
    // Queued before the click on VisuDefBt, which opens the dialog.
    dialogs.expect([](QDialog& d) {
        auto& frame = dynamic_cast<FrameDefaultsDialog&>(d);
        EXPECT_EQ(frame.dialogMode(), 2);
        EXPECT_TRUE(frame.widthEdit()->isEnabled());
        frame.widthEdit()->setValue(180);
        frame.heightEdit()->setValue(90);
        frame.borderBox()->setChecked(true);
        picture(frame, u"frame-of-one-representation"_s);
        frame.pressOk();
    });
    child<QAbstractButton>(page, "VisuDefBt")->click();
    // The size goes to the placement of the selected view and the border to the representation,
    // both without apply().
    EXPECT_EQ(lamp->Plan[0].Width, 180);
    EXPECT_EQ(lamp->Plan[0].Height, 90);
    EXPECT_TRUE(lamp->VisuForm[0].Panel.Border);
    // Without a representation the user is told.
    lamp->VisuForm.clear();
    page.displayList()->clear();
    child<QAbstractButton>(page, "VisuDefBt")->click();
    EXPECT_EQ(prompts.messages.last(), u"Keine Visualsierungsdarstellung ausgewählt"_s);
}

TEST_F(VisuPage, TheOutputOfANumberShowsItsRangeAndBarColours) {
    const PPSObj number = CreateNewObject(m, PlanNewObject(u"Fuellstand"_s, u"Zahl"_s), u"Füllstand"_s);
    TVisuPage page(m, number);
    page.resize(640, 520);
    page.load();
    addView(page, u"Wohnen"_s);
    page.show();
    struct Row {
        int output;
        bool upper, lower, bar;
    } rows[] = {{0, false, false, false}, {2, true, false, false}, {3, true, false, false}, {1, true, true, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.output);
        page.numberOutput()->button(r.output)->click();
        // isVisible needs the page to be on screen, hence the show() before the loop.
        EXPECT_EQ(page.maxValEdit()->isVisible(), r.upper);
        EXPECT_EQ(page.minValEdit()->isVisible(), r.lower);
        EXPECT_EQ(page.barColorLowPanel()->isVisible(), r.bar);
        EXPECT_EQ(page.barColorHighPanel()->isVisible(), r.bar);
    }
    // Each panel opens the colour dialog with its colour and takes the one chosen.
    colours = {0x0000FF, 0x00FF00};
    QTest::mouseClick(page.barColorLowPanel(), Qt::LeftButton);
    QTest::mouseClick(page.barColorHighPanel(), Qt::LeftButton);
    EXPECT_EQ(page.barColorLow(), 0x0000FF);
    EXPECT_EQ(page.barColorHigh(), 0x00FF00);
    EXPECT_EQ(page.barColorLowPanel()->palette().color(QPalette::Button), QColor(255, 0, 0));
    picture(page, u"visualisation-page-bar"_s);
    page.apply();
    EXPECT_EQ(number->VisuForm[0].BarColor, 0x0000FF);
    EXPECT_EQ(number->VisuForm[0].BarColorHigh, 0x00FF00);
    // A second representation shows its own colours; the first keeps its own.
    prompts.inputs.push_back(u"Zweite"_s);
    child<QAbstractButton>(page, "NewVisuBT")->click();
    page.numberOutput()->button(1)->click();
    EXPECT_EQ(page.barColorLow(), number->VisuForm[1].BarColor);
    // Going back to the first row must bring back its own two colours, not those of the second
    // representation.
    page.displayList()->setCurrentRow(0);
    EXPECT_EQ(page.barColorLow(), 0x0000FF);
    EXPECT_EQ(page.barColorHigh(), 0x00FF00);
}

TEST_F(VisuPage, TheRangeEditsStayApart) {
    const PPSObj number = CreateNewObject(m, PlanNewObject(u"Wert"_s, u"Zahl"_s), u"Wert"_s);
    number->minVal = 3000; // above the 2001 the upper edit starts with
    number->maxVal = 5000;
    TVisuPage page(m, number);
    page.load();
    addView(page, u"Wohnen"_s);
    // The lower edit is held below the upper one. Filled while the upper edit still stood at 2001,
    // it could not reach 3000, so both values are checked after loading.
    EXPECT_EQ(page.minValEdit()->value(), 3000);
    EXPECT_EQ(page.maxValEdit()->value(), 5000);
    struct Row {
        bool upper;
        int entered, min, max;
    } rows[] = {{true, 2999, 3000, 3001}, {true, 3000, 3000, 3001}, {true, 4000, 3000, 4000},
                {false, 4000, 3999, 4000}, {false, 4500, 3999, 4000}, {false, 10, 10, 4000}};
    // The rows build on each other. The upper edit stops at lower + 1, so 2999 and 3000 both
    // become 3001 over a lower limit of 3000. After 4000 is accepted, the lower edit stops at
    // upper - 1, so 4000 and 4500 both become 3999. Lowering it to 10 meets no limit.
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.upper << ' ' << r.entered);
        (r.upper ? page.maxValEdit() : page.minValEdit())->setValue(r.entered);
        EXPECT_EQ(page.minValEdit()->value(), r.min);
        EXPECT_EQ(page.maxValEdit()->value(), r.max);
    }
    page.apply();
    EXPECT_EQ(number->minVal, 10);
    EXPECT_EQ(number->maxVal, 4000);
}

TEST_F(VisuPage, TheDeleteKeyRemovesARepresentationOrAPlacement) {
    lamp->VisuForm.clear();
    lamp->Plan.clear();
    TVisuPage page(m, lamp);
    page.load();
    addView(page, u"Wohnen"_s);
    // Wohnen and Keller are both placed before "Gross" exists, so both carry the name Standard.
    addView(page, u"Keller"_s);
    prompts.inputs.push_back(u"Gross"_s);
    child<QAbstractButton>(page, "NewVisuBT")->click();
    page.show();
    ASSERT_EQ(lamp->VisuForm.size(), 2u);
    page.displayList()->setCurrentRow(0);
    QTest::keyClick(page.displayList(), Qt::Key_Delete);
    ASSERT_EQ(lamp->VisuForm.size(), 1u);
    EXPECT_EQ(lamp->VisuForm[0].VisuName, u"Gross"_s);
    EXPECT_EQ(lamp->Plan[0].VisuName, u"Standard"_s); // placements keep the name
    // Row 0 is Wohnen; its placement goes and Keller's stays, in the object and in the list.
    page.viewList()->setCurrentRow(0);
    QTest::keyClick(page.viewList(), Qt::Key_Delete);
    ASSERT_EQ(lamp->Plan.size(), 1u);
    EXPECT_EQ(lamp->Plan[0].Name, u"Keller"_s);
    EXPECT_EQ(page.viewList()->count(), 1);
    // Without a selection the user is told.
    page.viewList()->setCurrentRow(-1);
    QTest::keyClick(page.viewList(), Qt::Key_Delete);
    EXPECT_EQ(prompts.messages.last(), u"Kein Eintrag ausgewählt"_s);
    EXPECT_EQ(lamp->Plan.size(), 1u);
}

} // namespace

} // namespace quintor
