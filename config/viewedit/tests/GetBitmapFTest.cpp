// The representation chooser: its entries, copying a built-in set into a user
// representation, changing one picture, deleting, and what OK hands back.
#include "config/viewedit/GetBitmapF.h"
#include "testsupport/windows/GetBitmapFTestAccess.h"

#include "config/model/TypeTables.h"
#include "testsupport/config/QueuedPrompts.h"
#include "config/viewedit/tests/ViewFixture.h"
#include "controls/ImageWidget.h"
#include "testsupport/qt/ReturnTarget.h"
#include "testsupport/qt/WindowChild.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QPushButton>

namespace quintor {

namespace {

// Answers are queued ahead: each picture the chooser asks for takes the next name from pictures,
// and an empty list answers false, as a cancelled chooser does. The fixture has to be declared
// before the dialog in each test, because the hook from chooser() keeps a pointer to it.
struct ChooserFixture : ViewFixture {
    QueuedPrompts prompts;
    QStringList pictures;
    ChooserFixture() {
        m.setPrompts(&prompts);
        LoadStateInfoList(m);
        LoadTypStrRec(m);
        RebuildTypList(m);
    }
    // prompts belongs to this struct and is destroyed before the base with the model, so the model
    // has to let go of it first.
    ~ChooserFixture() { m.setPrompts(nullptr); }
    PictureHook chooser() {
        return [this](QString& name) {
            if (pictures.isEmpty()) return false;
            name = pictures.takeFirst();
            return true;
        };
    }
};

TEST(GetBitmapF, ListsTheCurrentRepresentationAndTheBuiltInSets) {
    ChooserFixture fx;
    TGetBitmapF f(fx.m, fx.chooser(), fx.s.BitmapDir);
    GetBitmapFTestAccess ui(f);
    // The second field is the name: "O;Lampe;Licht;..." appears in the list as "Aktuell: Lampe".
    f.setAktTypInfoB(u"O;Lampe;Licht;1B:RUP_BulbSa;2B:RUP_BulbSe;OZ:1"_s);
    f.SetType(10000, 0);
    EXPECT_EQ(ui.TypPictLB->item(0)->text(), u"Aktuell: Lampe"_s);
    ASSERT_TRUE(ui.selectEntry(u"Lampe klein"_s));
    // Built-in sets carry S as their first field, user representations U. OK hands the text back
    // without that field, so "S;Lampe klein;Licht;..." becomes "Lampe klein;Licht;..." at the end
    // of this test.
    EXPECT_EQ(ui.entryText(ui.TypPictLB->currentRow()), u"S;Lampe klein;Licht;1B:RUP_BulbSa;2B:RUP_BulbSe;OZ:1"_s);
    EXPECT_EQ(ui.ZustLB->count(), 2);
    EXPECT_TRUE(ui.NewTypViewBtn->isEnabled());
    EXPECT_FALSE(ui.Image->picture().isNull());
    f.show();
    grabImage(f).save(ShotPath(u"representation-chooser.png"_s));
    // Deleting a built-in set is refused: the button waits for an own set, and
    // enabled anyway it still refuses.
    EXPECT_FALSE(ui.DelTypViewBtn->isEnabled());
    // click() does nothing on a disabled button, so it is enabled by force to reach the refusal
    // behind it.
    ui.DelTypViewBtn->setEnabled(true);
    ui.DelTypViewBtn->click();
    // value(0) gives an empty string if no message came, so the check fails instead of reading
    // past the end.
    EXPECT_EQ(fx.prompts.messages.value(0),
              u"Standard-Definitionen können nicht gelöscht werden, nur selbst erstellte Einträge können gelöscht "
              u"werden"_s);
    child<QAbstractButton>(f, "OKBtn")->click();
    EXPECT_EQ(f.aktTypInfoB(), u"Lampe klein;Licht;1B:RUP_BulbSa;2B:RUP_BulbSe;OZ:1"_s);
}

TEST(GetBitmapF, WithoutRepresentationThereIsNoCurrentEntryAndOkWithoutSelectionGivesNothing) {
    ChooserFixture fx;
    TGetBitmapF f(fx.m, fx.chooser(), fx.s.BitmapDir);
    GetBitmapFTestAccess ui(f);
    f.SetType(10000, 0);
    EXPECT_TRUE(ui.TypPictLB->findItems(u"Aktuell"_s, Qt::MatchStartsWith).isEmpty());
    // Clears any row the dialog selected by itself, so OK really runs without a selection.
    ui.TypPictLB->setCurrentRow(-1);
    child<QAbstractButton>(f, "OKBtn")->click();
    EXPECT_TRUE(f.aktTypInfoB().isEmpty());
}

// The first row is only shown chosen when there is no current representation: OK
// then chooses nothing; a row picked is handed back.
TEST(GetBitmapF, OkOnTheRowOnlyShownChosenChoosesNothing) {
    ChooserFixture fx;
    TGetBitmapF f(fx.m, fx.chooser(), fx.s.BitmapDir);
    GetBitmapFTestAccess ui(f);
    f.SetType(10000, 0);
    f.show();
    // Row 0 is current here, so the empty result below cannot come from a missing selection.
    ASSERT_EQ(ui.TypPictLB->currentRow(), 0);
    child<QAbstractButton>(f, "OKBtn")->click();
    EXPECT_TRUE(f.aktTypInfoB().isEmpty()) << f.aktTypInfoB().toStdString();
    // The same dialog is used again without a new SetType: the empty result of the first round
    // must not stick.
    f.show();
    ASSERT_TRUE(ui.selectEntry(u"Markise"_s));
    child<QAbstractButton>(f, "OKBtn")->click();
    EXPECT_TRUE(f.aktTypInfoB().startsWith(u"Markise;"_s)) << f.aktTypInfoB().toStdString();
}

// Return is OK wherever the focus is: "Bild ändern" after a click, the list, never
// another button.
TEST(GetBitmapF, ReturnIsOkWhereverTheFocusIs) {
    ChooserFixture fx;
    fx.pictures = {u"RUP_BulbSe"_s};
    TGetBitmapF f(fx.m, fx.chooser(), fx.s.BitmapDir);
    GetBitmapFTestAccess ui(f);
    f.SetType(10000, 0);
    f.show();
    ASSERT_TRUE(ui.selectEntry(u"Markise"_s));
    auto* change = child<QPushButton>(f, "ChgBMP");
    change->setFocus();
    change->click();
    // In a QDialog, a focused auto-default push button takes over Return, which is why the button
    // just clicked is tried as well as the list.
    for (QWidget* focus : {static_cast<QWidget*>(change), static_cast<QWidget*>(ui.TypPictLB)}) {
        focus->setFocus();
        QPushButton* target = ReturnTarget(f);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->objectName(), u"OKBtn"_s);
    }
}

TEST(GetBitmapF, ACopiedSetIsAUserRepresentationThatCanBeChangedAndDeleted) {
    ChooserFixture fx;
    TGetBitmapF f(fx.m, fx.chooser(), fx.s.BitmapDir);
    GetBitmapFTestAccess ui(f);
    fx.m.UsrBMPList.add(u"Meine"_s, new TStrObj(u"U1;Meine;Licht;1B:RA;2B:RB"_s, 0));
    f.SetType(10000, 0);
    ASSERT_TRUE(ui.selectEntry(u"Markise"_s));
    // Both names are used up by one click: "Meine" brings the message and the question again,
    // "Terrasse" is accepted.
    fx.prompts.inputs = {u"Meine"_s, u"Terrasse"_s}; // the first name is taken
    child<QAbstractButton>(f, "NewTypViewBtn")->click();
    EXPECT_EQ(fx.prompts.messages, QStringList{u"Dieser Eintrag existiert schon"_s});
    const TStrObj* copy = fx.m.UsrBMPList.find(u"Terrasse"_s);
    ASSERT_NE(copy, nullptr);
    // section(';', 1) cuts off the first field, of which only the letter U is checked below. The
    // new name replaces that of the set, while the type Markise and the pictures are carried over.
    EXPECT_EQ(copy->s.section(u';', 1), u"Terrasse;Markise;1B:RUP_Marq_1;2B:RUP_Marq_2;3B:RUP_Marq_3;OZ:20"_s);
    EXPECT_TRUE(copy->s.startsWith(u'U'));
    EXPECT_EQ(ui.TypPictLB->currentItem()->text(), u"Terrasse"_s);
    EXPECT_TRUE(ui.DelTypViewBtn->isEnabled());
    // One picture of the user representation changed.
    ui.ZustLB->setCurrentRow(1);
    // Row 1 is the second state, so the new name goes into the 2B field and 1B and 3B stay.
    fx.pictures = {u"Pmarkise-halb.png"_s};
    child<QAbstractButton>(f, "ChgBMP")->click();
    // copy still points at the stored entry: the change is made in that object, not by putting a
    // new one in its place. After the deletion below, copy must not be read any more, so the test
    // looks up the name instead.
    EXPECT_EQ(copy->s.section(u';', 1),
              u"Terrasse;Markise;1B:RUP_Marq_1;2B:Pmarkise-halb.png;3B:RUP_Marq_3;OZ:20"_s);
    child<QAbstractButton>(f, "DelTypViewBtn")->click();
    EXPECT_FALSE(fx.m.UsrBMPList.contains(u"Terrasse"_s));
    EXPECT_TRUE(ui.TypPictLB->findItems(u"Terrasse"_s, Qt::MatchExactly).isEmpty());
}

} // namespace

} // namespace quintor
