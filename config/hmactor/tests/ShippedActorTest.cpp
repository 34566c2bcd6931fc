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

} // namespace

} // namespace quintor
