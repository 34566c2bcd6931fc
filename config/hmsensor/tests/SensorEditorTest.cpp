// The key table per module type, the address column, a key's macro, and the
// editor opened on a channel range by a composite editor.

#include "config/hmsensor/HmSensorEditors.h"
#include "config/hmsensor/tests/HmSensorFixture.h"
#include "config/model/ModelTexts.h"
#include "controls/ExtInpEdt.h"
#include "testsupport/qt/WindowChild.h"

#include <QCheckBox>
#include <QLineEdit>

namespace quintor {

namespace {

class SensorEditorTest : public HmSensorFixture {
protected:
    void SetUp() override {
        HmSensorFixture::SetUp();
        model.EinstData.DravxInCent = true; // no BidCoS service on this PC
    }
};

// The table has 50 key rows and a header, however few channels the module has. Rows past the last
// channel stand for that channel.
TEST_F(SensorEditorTest, KeyRowsBeyondTheChannelsShowTheLastChannel) {
    PPSModul module = keyModule(QStringLiteral("Taster"), 6401, 3, 2001, QStringLiteral("HM-PB-6-WM55"),
                                QStringLiteral("ABC0001234"));
    auto editor = open(module);
    EXPECT_EQ(editor->rowCount(), 51);
    EXPECT_EQ(editor->headerText(0), QStringLiteral("Taste"));
    EXPECT_EQ(editor->headerText(1), QStringLiteral("Makro"));
    EXPECT_EQ(editor->headerText(2), QStringLiteral("Adresse"));
    // cell() takes the column first, then the row. Row 0 is the header, so row 50 is the last key.
    EXPECT_EQ(editor->cell(0, 50), QStringLiteral("50"));
    EXPECT_EQ(editor->cell(2, 3), QStringLiteral("ABC0001234:3"));
    EXPECT_EQ(editor->cell(1, 1), QStringLiteral("frei"));
    EXPECT_TRUE(child<QLabel>(*editor, "ModulPictPnl")->isVisible());
    // Row 40 is past the three channels, so the last one is shown: index 2, counted from 0, whose
    // object is Taster_3. Row 2 is within range and gives Taster_2.
    editor->SelectCell(1, 40);
    EXPECT_EQ(editor->shownChannel(), 2);
    EXPECT_EQ(child<TExtInpEdt>(*editor, "ObjNamEdt")->text(), QStringLiteral("Taster_3"));
    editor->SelectCell(1, 2);
    EXPECT_EQ(child<TExtInpEdt>(*editor, "ObjNamEdt")->text(), QStringLiteral("Taster_2"));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

TEST_F(SensorEditorTest, DirectionSensorShowsLeftAndRight) {
    PPSModul module = keyModule(QStringLiteral("Richtung"), 6851, 2, 2010, QStringLiteral("HmIP-SRD"),
                                QStringLiteral("DIR0000001"));
    auto editor = open(module);
    // Here the rows follow the two directions: a header and one row for each.
    EXPECT_EQ(editor->rowCount(), 3);
    EXPECT_EQ(editor->headerText(0), QStringLiteral("Richtung"));
    EXPECT_EQ(editor->cell(0, 1), QStringLiteral("links"));
    EXPECT_EQ(editor->cell(0, 2), QStringLiteral("rechts"));
    EXPECT_EQ(editor->cell(2, 2), QStringLiteral("DIR0000001:2"));
    shot(*editor, QStringLiteral("BinSensorF-6851"));
}

// The part of the address before the colon names the module, the part after it the channel. Typing
// another module part for one channel changes the address of the module itself.
TEST_F(SensorEditorTest, TypedAddressWithAnotherModulePartMovesTheModule) {
    PPSModul module = keyModule(QStringLiteral("Taster"), 6401, 2, 2001, QStringLiteral("HM-PB-2-WM55"),
                                QStringLiteral("ABC0001234"));
    auto editor = open(module);
    // Without the address fields released a click only warns; the channel still changes.
    editor->SelectCell(2, 2);
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(editor->shownChannel(), 1);
    child<QCheckBox>(*editor, "AdressEditCB")->setChecked(true);
    // With the box checked, selecting a cell of the address column opens the input field over it
    // instead of warning.
    editor->SelectCell(2, 1);
    ASSERT_TRUE(child<QLineEdit>(*editor, "AdrInp")->isVisible());
    child<QLineEdit>(*editor, "AdrInp")->setText(QStringLiteral("NEW0000001:1"));
    // Called directly to finish the entry. Further down the entry is finished by selecting another
    // cell instead, so both ways are covered.
    editor->AdrInpExit();
    EXPECT_EQ(editor->cell(2, 1), QStringLiteral("NEW0000001:1"));
    // A text without ':' names no module part: nothing moves.
    editor->SelectCell(2, 2);
    child<QLineEdit>(*editor, "AdrInp")->setText(QStringLiteral("NOCOLON"));
    editor->SelectCell(1, 1);
    EXPECT_EQ(module->AdrS, QStringLiteral("NEW0000001"));
    click(*editor, "OKBtn");
    EXPECT_EQ(module->AdrS, QStringLiteral("NEW0000001"));
    // Channel 2 is saved with the text as typed, although that text left the module's address
    // alone.
    EXPECT_EQ(savedAddresses(), QStringList({QStringLiteral("NEW0000001:1"), QStringLiteral("NOCOLON")}));
}

TEST_F(SensorEditorTest, ChosenMacroReplacesTheOldCallOnlyOnOk) {
    PPSModul module = keyModule(QStringLiteral("Taster"), 6401, 1, 2001, QStringLiteral("HM-PB-2-WM55"),
                                QStringLiteral("ABC0001234"));
    TPSObj& obj = *module->DeviceList[0]->ObjP;
    // A macro call is stored as one line with a prefix before the macro's name. The table shows
    // only the name, here Flur.
    const QString oldCall =
        QStringLiteral("-") + QChar(28) + ModelTexts::macroCall() + QStringLiteral(" Flur");
    obj.AnwList.add(oldCall);
    // An empty optional plays the part of Cancel. The chooser captures it by reference, so
    // assigning Kueche later changes what the next click returns.
    std::optional<QString> answer;
    services.chooseMacro = [&](const QString& objName, QWidget*) {
        // With a single channel the object has the module's plain name. With several, as in the
        // tests above, the names end in _1, _2 and so on.
        EXPECT_EQ(objName, QStringLiteral("Taster"));
        return answer;
    };
    auto editor = open(module);
    EXPECT_EQ(editor->cell(1, 1), QStringLiteral("Flur"));
    ClickChild(*editor, "SelectMakroBtn"); // Cancel
    ASSERT_EQ(obj.AnwList.count(), 1);
    EXPECT_EQ(obj.AnwList.text(0), oldCall);
    answer = QStringLiteral("Kueche");
    ClickChild(*editor, "SelectMakroBtn");
    // Still one entry: the new call took the place of the old one and wasn't added to it.
    ASSERT_EQ(obj.AnwList.count(), 1);
    EXPECT_TRUE(obj.AnwList.text(0).endsWith(QStringLiteral(" Kueche")));
    EXPECT_EQ(editor->cell(1, 1), QStringLiteral("Kueche"));
    // A macro of statements must be deleted first.
    obj.AnwList.add(QStringLiteral("Licht = 1"));
    ClickChild(*editor, "SelectMakroBtn");
    EXPECT_EQ(
        prompts.messages.value(0),
        QStringLiteral("Es kann nur ein Makro ausgewählt werden, wenn keine Anweisungen vorhanden sind"));
    // The answer must be queued before the click, as the deletion asks first. Yes removes the
    // whole list, both the call and the statement.
    prompts.answers = {MessageAnswer::Yes};
    ClickChild(*editor, "DelMakroBtn");
    EXPECT_EQ(obj.AnwList.count(), 0);
    EXPECT_EQ(editor->cell(1, 1), QStringLiteral("frei"));
}

TEST_F(SensorEditorTest, ChannelRangeOfACompositeEditor) {
    PPSModul module = keyModule(QStringLiteral("Kombi"), 6655, 2, 2010, QStringLiteral("HmIP-STHO"),
                                QStringLiteral("KOM0000001"));
    // The last two arguments limit the editor to the channel with index 1, the second of the two.
    // So there is one row below the header, and it is labelled 2.
    std::unique_ptr<QDialog> dialog = CreateHmSensorEditor(services, *module, nullptr, 1, 1);
    // The cast isn't checked at run time, so it holds only while this module id leads to a
    // TBinSensorF.
    auto& editor = static_cast<TBinSensorF&>(*dialog);
    editor.show();
    EXPECT_EQ(editor.rowCount(), 2);
    EXPECT_EQ(editor.headerText(0), QStringLiteral("Kanal "));
    EXPECT_EQ(editor.cell(0, 1), QStringLiteral("2"));
    // The range's first channel is in the first row.
    EXPECT_EQ(editor.cell(2, 1), QStringLiteral("KOM0000001:2"));
    // The shown channel keeps its index within the module, 1, although it is in the first row of
    // the range.
    EXPECT_EQ(editor.shownChannel(), 1);
    EXPECT_FALSE(child<QLineEdit>(editor, "ModNamEdt")->isVisible());
    EXPECT_TRUE(IsHmSensorEditor(6401));
}

} // namespace

namespace {

// OK with another object's name stores nothing: the window stays open.
TEST_F(SensorEditorTest, OkRefusesAnotherObjectsName) {
    // Two channels give the objects Taster_1 and Taster_2, so the name typed for the first is
    // already held by the second.
    PPSModul module = keyModule(QStringLiteral("Taster"), 6401, 2, 2001, QStringLiteral("HM-PB-2-WM55"),
                                QStringLiteral("ABC0001234"));
    auto editor = open(module);
    child<TExtInpEdt>(*editor, "ObjNamEdt")->setText(QStringLiteral("Taster_2"));
    click(*editor, "OKBtn");
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Es gibt schon ein Objekt mit diesem Namen!")});
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(module->DeviceList[0]->ObjP->ObjNam, QStringLiteral("Taster_1"));
    // Its own name in other letter case is taken.
    child<TExtInpEdt>(*editor, "ObjNamEdt")->setText(QStringLiteral("TASTER_1"));
    click(*editor, "OKBtn");
    EXPECT_EQ(editor->result(), int(QDialog::Accepted));
    EXPECT_EQ(module->DeviceList[0]->ObjP->ObjNam, QStringLiteral("TASTER_1"));
}

} // namespace

} // namespace quintor
