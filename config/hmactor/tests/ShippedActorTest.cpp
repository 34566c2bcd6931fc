// The HomeMatic actor editor on the modules of the shipped catalogue, added as the
// module window adds them: every actuator of the type library, and the channel
// rename of a shipped four-channel actuator.

#include "config/hmactor/ActorEditors.h"
#include "config/hmactor/tests/ActorFixture.h"
#include "controls/ExtInpEdt.h"
#include "testsupport/qt/WindowChild.h"
#include "testsupport/windows/ShippedModules.h"

#include <QApplication>
#include <QComboBox>
#include <QTableWidget>
#include <QTest>
#include <QPushButton>
#include <QSpinBox>

namespace quintor {

namespace {

using namespace Qt::StringLiterals;

class ShippedActorTest : public ActorFixture {
protected:
    std::unique_ptr<TBinAktorF> open(const PPSModul& module) {
        auto editor = CreateBinAktorF(services, module, nullptr, -1, -1);
        editor->show();
        return editor;
    }
};

TEST_F(ShippedActorTest, EveryShippedActuatorOpensWithItsChannelsAndIsSaved) {
    ReadShippedCatalogue(model);
    int n = 0;
    for (const TModuleRec& rec : std::vector<TModuleRec>(model.ModuleTable)) {
        if (rec.EditPgm != 6001 || rec.SysID != 6000) continue; // the library's actuators
        SCOPED_TRACE(rec.ModulTyp.toStdString());
        const PPSModul module = AddShippedModule(model, rec.ModulTyp, u"Aktor%1"_s.arg(++n));
        ASSERT_TRUE(module);
        ASSERT_EQ(module->DeviceList.size(), rec.CntDev);
        auto editor = open(module);
        auto* channel = child<QSpinBox>(*editor, "AktChannelSE");
        EXPECT_EQ(channel->isVisibleTo(editor.get()) ? channel->maximum() : 1, rec.CntDev);
        auto* descr = child<QLineEdit>(*editor, "ObjDescrEdt");
        descr->setText(u"Neu"_s);
        emit descr->editingFinished();
        picture(*editor, u"shipped-"_s + rec.ModulTyp);
        child<QPushButton>(*editor, "OKBtn")->click();
        EXPECT_EQ(editor->result(), QDialog::Accepted);
        EXPECT_EQ(module->DeviceList[0]->ObjP->ObjDescr, u"Neu"_s);
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
        prompts.messages.clear();
    }
    EXPECT_GE(n, 5);
}

// Return in the switching table's time cell ends the input there; it never presses
// the window's buttons ("Adresse ändern" asks for a new module address).
TEST_F(ShippedActorTest, ReturnInTheTimeCellStoresTheTimeAndPressesNoButton) {
    const PPSModul module = AddShippedModule(model, u"HM-ZX-SA1"_s, u"Licht"_s);
    ASSERT_TRUE(module);
    auto editor = open(module);
    QApplication::setActiveWindow(editor.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get(), 10000));
    auto* grid = child<QTableWidget>(*editor, "SteGrid");
    const QRect rect = grid->visualRect(grid->model()->index(0, 2));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    auto* clock = child<QLineEdit>(*editor, "ClockEdt");
    ASSERT_TRUE(clock->isVisible());
    QTest::keyClicks(clock, u"073000"_s);
    QTest::keyClick(clock, Qt::Key_Return);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(grid->item(0, 2) ? grid->item(0, 2)->text() : QString(), u"07:30:00"_s);
}

TEST_F(ShippedActorTest, RenamingAChannelToAnotherChannelsNameIsRefused) {
    const PPSModul module = AddShippedModule(model, u"HM-ZX-SA4"_s, u"Licht"_s);
    ASSERT_TRUE(module);
    ASSERT_EQ(module->DeviceList.size(), 4);
    const QString first = module->DeviceList[0]->ObjP->ObjNam, third = module->DeviceList[2]->ObjP->ObjNam;
    auto editor = open(module);
    auto* name = child<TExtInpEdt>(*editor, "ObjNamEdt");
    auto* channel = child<QSpinBox>(*editor, "AktChannelSE");
    EXPECT_EQ(name->text(), first);
    name->setText(third);
    channel->setValue(2);
    EXPECT_EQ(prompts.messages, QStringList({u"Es gibt schon ein Objekt mit diesem Namen!"_s}));
    EXPECT_EQ(channel->value(), 1);
    child<QPushButton>(*editor, "OKBtn")->click();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(module->DeviceList[0]->ObjP->ObjNam, first);
}


// A dimmer's switching table sets levels: the value list offers the channel's range,
// a row with a level is written as it was chosen and comes back from the saved file,
// and visiting its value cell never empties it.
TEST_F(ShippedActorTest, ADimmersSwitchingTableKeepsItsLevelRows) {
    const PPSModul module = AddShippedModule(model, u"HM-ZX-DA1"_s, u"Dimmer"_s);
    ASSERT_TRUE(module);
    TPSObj& obj = *module->DeviceList[0]->ObjP;
    obj.timeTable().add(u"30;Täglich;22:00:00;"_s);
    auto editor = open(module);
    auto* grid = child<QTableWidget>(*editor, "SteGrid");
    auto* values = child<QComboBox>(*editor, "ValCB");
    auto clickCell = [grid](int row, int column) {
        const QRect rect = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    };
    auto text = [grid](int row, int column) { return grid->item(row, column) ? grid->item(row, column)->text() : QString(); };
    ASSERT_EQ(values->count(), 101);
    EXPECT_EQ(values->itemText(0), u"0"_s);
    EXPECT_EQ(values->itemText(100), u"100"_s);

    // The stored row's value cell visited and left: its level stays.
    clickCell(0, 0);
    ASSERT_TRUE(values->isVisible());
    EXPECT_EQ(values->currentText(), u"30"_s);
    clickCell(0, 1);
    EXPECT_EQ(text(0, 0), u"30"_s);

    // A new row with level 75.
    clickCell(1, 0);
    values->setCurrentIndex(values->findText(u"75"_s));
    emit values->activated(values->currentIndex());
    clickCell(1, 1);
    auto* days = child<QComboBox>(*editor, "TagCB");
    days->setCurrentIndex(days->findText(u"Montag-Freitag"_s));
    emit days->activated(days->currentIndex());
    clickCell(1, 2);
    auto* clock = child<QLineEdit>(*editor, "ClockEdt");
    QTest::keyClicks(clock, u"063000"_s);
    QTest::keyClick(clock, Qt::Key_Return);
    picture(*editor, u"dimmer-levels"_s);
    child<QPushButton>(*editor, "OKBtn")->click();
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    const QStringList rows{u"30;Täglich;22:00:00;"_s, u"75;Montag-Freitag;06:30:00;"_s};
    EXPECT_EQ(obj.timeTable().texts(), rows);
    EXPECT_EQ(savedValues(u"*TT="_s), rows);
    EXPECT_EQ(savedValues(u"*T="_s), (QStringList{u"30;127;79200;0"_s, u"75;62;23400;0"_s}));
}

} // namespace

} // namespace quintor
