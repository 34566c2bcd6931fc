// The analog sensor editor on the shipped catalogue's thermostat, added as the
// module window adds it: its channels with the ranges of the shipped device data,
// and a changed description saved with OK.

#include "config/hmanalog/tests/AnalogSensorFixture.h"
#include "testsupport/qt/WindowChild.h"
#include "testsupport/windows/ShippedModules.h"

#include <QLineEdit>
#include <QPushButton>

namespace quintor {

namespace {

using namespace Qt::StringLiterals;

class ShippedAnalogSensorTest : public AnalogSensorFixture {};

TEST_F(ShippedAnalogSensorTest, EveryShippedAnalogSensorOpensAndIsSaved) {
    ReadShippedCatalogue(model);
    int n = 0;
    for (const TModuleRec& rec : std::vector<TModuleRec>(model.ModuleTable)) {
        if (rec.EditPgm != 6601 || rec.SysID != 6000) continue; // the library's analog sensors
        SCOPED_TRACE(rec.ModulTyp.toStdString());
        const PPSModul module = AddShippedModule(model, rec.ModulTyp, u"Analog%1"_s.arg(++n));
        ASSERT_TRUE(module);
        ASSERT_EQ(module->DeviceList.size(), rec.CntDev);
        for (const PDevice& dev : module->DeviceList)
            EXPECT_EQ(dev->BusTyp, 2001) << dev->DevNam.toStdString();
        auto editor = open(module);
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
    EXPECT_EQ(n, 1); // the radiator thermostat
}

} // namespace

} // namespace quintor
