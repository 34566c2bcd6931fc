// The analog sensor editor on the shipped catalogue's thermostat, added as the
// module window adds it: its channels with the ranges of the shipped device data,
// and a changed description saved with OK.

#include "config/hmanalog/tests/AnalogSensorFixture.h"
#include "testsupport/qt/WindowChild.h"
#include "testsupport/windows/ShippedModules.h"

#include <QComboBox>
#include <QLabel>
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

// The thermostat's channels are told apart in the list (temperature and set point
// are both in °C) and each shows its own unit: °C, %, °C.
TEST_F(ShippedAnalogSensorTest, TheThermostatsChannelsAreToldApartAndShowTheirUnits) {
    ReadShippedCatalogue(model);
    const PPSModul module = AddShippedModule(model, u"HM-ZX-HT1"_s, u"Heizung"_s);
    ASSERT_TRUE(module);
    ASSERT_EQ(module->DeviceList.size(), 3u);
    auto editor = open(module);
    auto* channels = child<QComboBox>(*editor, "ChannelCB");
    ASSERT_EQ(channels->count(), 3);
    QStringList texts;
    for (int i = 0; i < channels->count(); ++i) texts << channels->itemText(i);
    EXPECT_EQ(texts.removeDuplicates(), 0) << texts.join(u", ").toStdString();
    const char* units[] = {"°C", "%", "°C"};
    const char* datapoints[] = {"ACTUAL_TEMPERATURE", "VALVE_STATE", "SET_TEMPERATURE"};
    for (int i = 0; i < 3; ++i) {
        channels->setCurrentIndex(i);
        EXPECT_EQ(editor->shownChannel(), i);
        EXPECT_EQ(module->DeviceList[i]->ValueType, QLatin1String(datapoints[i]));
        EXPECT_EQ(child<QLabel>(*editor, "EinheitLb")->text(), QString::fromUtf8(units[i])) << datapoints[i];
    }
    picture(*editor, u"thermostat-channels"_s);
}

} // namespace

} // namespace quintor
