// The key and binary sensor editor on the shipped catalogue's sensors, added as
// the module window adds them: each opens on its channels with the bus of the
// shipped device data, and a changed description is saved with OK.

#include "config/hmsensor/tests/HmSensorFixture.h"
#include "testsupport/windows/ShippedModules.h"

#include <QLineEdit>

namespace quintor {

namespace {

using namespace Qt::StringLiterals;

class ShippedSensorTest : public HmSensorFixture {};

TEST_F(ShippedSensorTest, EveryShippedKeyAndBinarySensorOpensAndIsSaved) {
    ReadShippedCatalogue(model);
    const std::map<QString, int> buses = {{u"HM-ZX-TK1"_s, 2001}, {u"HMIP-ZX-BM1"_s, 2010}, {u"HM-ZX-TA2"_s, 2001}};
    int n = 0;
    for (const TModuleRec& rec : std::vector<TModuleRec>(model.ModuleTable)) {
        if (rec.EditPgm != 6401 || rec.SysID != 6000) continue; // the library's sensors
        SCOPED_TRACE(rec.ModulTyp.toStdString());
        ++n;
        const PPSModul module = AddShippedModule(model, rec.ModulTyp, u"Sensor%1"_s.arg(n));
        ASSERT_TRUE(module);
        ASSERT_EQ(module->DeviceList.size(), rec.CntDev);
        ASSERT_TRUE(buses.count(rec.ModulTyp)) << "a shipped sensor the test does not know";
        EXPECT_EQ(module->DeviceList[0]->BusTyp, buses.at(rec.ModulTyp));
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
    EXPECT_EQ(n, 3);
}

} // namespace

} // namespace quintor
