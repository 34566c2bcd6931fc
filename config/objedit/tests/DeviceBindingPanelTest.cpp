// Binding an object to a channel through the warning, the module chooser and the
// channel dialog, as a user clicks through them.
#include "config/objedit/tests/ObjEditTestSupport.h"
#include "config/objedit/DeviceBindingPanel.h"
#include "config/objedit/DeviceF.h"
#include "config/objedit/SelectModuleF.h"
#include "config/objedit/tests/ObjEditControls.h"

#include "config/model/DeviceBinding.h"
#include "config/model/NewObject.h"
#include "config/model/ObjectOperations.h"
#include "config/model/TypeTables.h"
#include "testsupport/config/QueuedPrompts.h"
#include "testsupport/qt/ScriptedDialogs.h"
#include "testsupport/qt/WindowChild.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// Clicks through the binding of an object to a hardware channel and reads the outcome from the
// model. The fixture prepares one object, a Markise, and two modules the chooser can offer. A test
// queues its reactions in ScriptedDialogs first and then clicks the connect button, because the
// dialogs run inside that click and take the reactions in the order queued. Afterwards it looks at
// the object's device, the module's CntDev and the warnings collected in the prompts. The last
// test needs no panel and asks the static Offered directly.
class DeviceBindingPanel : public ::testing::Test {
protected:
    DeviceBindingPanel() {
        PrepareTypedModel(m, prompts);
        lamp = CreateNewObject(m, PlanNewObject(u"Markise_Terrasse"_s, u"Markise"_s), u"Markise Terrasse"_s);
        for (const char* name : {"Aktor_Terrasse", "Aktor_Keller"}) {
            const PPSModul mod = CreateModule(m, QString::fromUtf8(name));
            // Index 6 is the first letter after "Aktor_", so Aktor_Terrasse gets LEQ0042 and
            // Aktor_Keller gets LEQ0099.
            mod->AdrS = name[6] == 'T' ? u"LEQ0042"_s : u"LEQ0099"_s;
            mod->SysID = 6000;
        }
    }
    // The body runs before the members are destroyed, so the model is torn down with no link left
    // to the prompts.
    ~DeviceBindingPanel() override { m.setPrompts(nullptr); }
    QueuedPrompts prompts;
    ProjectModel m;
    PPSObj lamp;
};

TEST_F(DeviceBindingPanel, ANewChannelIsMadeUnderTheChosenModule) {
    TDeviceBindingPanel panel(m, lamp);
    ASSERT_TRUE(panel.connectButton()->isVisibleTo(&panel));
    ScriptedDialogs dialogs;
    dialogs.expect([&](QDialog& d) {
        // The cast to a reference throws when another dialog comes up, so a wrong order of dialogs
        // cannot pass unnoticed.
        auto& chooser = dynamic_cast<TfmSelectModule&>(d);
        EXPECT_EQ(chooser.windowTitle(), u"Modulauswahl"_s);
        ASSERT_EQ(TfmSelectModuleControls(chooser).modules()->count(), 2);
        TfmSelectModuleControls(chooser).modules()->setCurrentItem(TfmSelectModuleControls(chooser).modules()->findItems(u"Aktor_Terrasse"_s, Qt::MatchExactly).first());
        picture(chooser, u"select-module"_s);
        child<QAbstractButton>(chooser, "btOK")->click();
    });
    dialogs.expect([&](QDialog& d) {
        auto& device = dynamic_cast<TfmDevice&>(d);
        EXPECT_EQ(TfmDeviceControls(device).moduleName(), u"Aktor_Terrasse"_s);
        EXPECT_EQ(device.kindBox()->currentText(), u"Sensor"_s); // HdwTyp 2 of a new channel
        EXPECT_EQ(TfmDeviceControls(device).busBox()->currentText(), u"IP"_s);      // bus 0
        // The blanks around the 3 must not reach the address: module address LEQ0042 and channel 3
        // are joined to "LEQ0042:3" below.
        TfmDeviceControls(device).channelEdit()->setText(u" 3 "_s);
        TfmDeviceControls(device).valueKeyEdit()->setText(u"LEVEL"_s);
        // Entry 0 of the kind box ends up as HdwTyp 1, on the device and on the object alike;
        // entry 0 of the bus box ends up as BusTyp 2001.
        device.kindBox()->setCurrentIndex(0);
        TfmDeviceControls(device).busBox()->setCurrentIndex(0);
        picture(device, u"device"_s);
        child<QAbstractButton>(device, "btOK")->click();
    });
    child<QAbstractButton>(panel, "btConnectToHdw")->click();
    EXPECT_EQ(prompts.messages, QStringList{DeviceBindingTexts::newBindingWarning()});
    ASSERT_TRUE(lamp->DeviceP);
    // This reference is read again after the second dialog, so the last check relies on the object
    // keeping the same device when that dialog is rejected.
    const TDevice& d = *lamp->DeviceP;
    EXPECT_EQ(d.AdrS, u"LEQ0042:3"_s);
    EXPECT_EQ(d.ValueType, u"LEVEL"_s);
    EXPECT_EQ(d.HdwTyp, 1);
    EXPECT_EQ(d.BusTyp, 2001);
    EXPECT_EQ(lamp->HdwTyp, 1);
    EXPECT_EQ(d.ModulP->Name, u"Aktor_Terrasse"_s);
    EXPECT_EQ(d.ModulP->CntDev, 1);
    EXPECT_EQ(panel.hardwareName(), u"Aktor_Terrasse"_s);
    EXPECT_EQ(panel.hardwareAddress(), u"LEQ0042:3"_s);
    picture(panel, u"device-binding"_s);

    // Changing it again: no further warning, straight to the channel dialog.
    dialogs.expect([&](QDialog& d) {
        auto& device = dynamic_cast<TfmDevice&>(d);
        EXPECT_EQ(TfmDeviceControls(device).channelEdit()->text(), u"3"_s);
        device.reject();
    });
    child<QAbstractButton>(panel, "btConnectToHdw")->click();
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(d.AdrS, u"LEQ0042:3"_s);
}

TEST_F(DeviceBindingPanel, NoAndCancelLeaveTheObjectUnbound) {
    TDeviceBindingPanel panel(m, lamp);
    ScriptedDialogs dialogs;
    // With No as the answer the click must end at the warning: no dialog reaction is queued yet,
    // so the chooser has no business opening.
    prompts.answers.push_back(MessageAnswer::No);
    child<QAbstractButton>(panel, "btConnectToHdw")->click();
    EXPECT_FALSE(lamp->DeviceP);
    // The warning came once; now the chooser, cancelled.
    dialogs.expect([](QDialog& d) { d.reject(); });
    child<QAbstractButton>(panel, "btConnectToHdw")->click();
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_FALSE(lamp->DeviceP);
    // OK without a selection binds nothing either.
    dialogs.expect([](QDialog& d) { child<QAbstractButton>(d, "btOK")->click(); });
    child<QAbstractButton>(panel, "btConnectToHdw")->click();
    EXPECT_FALSE(lamp->DeviceP);
    // CntDev counts bound channels, 1 after the successful binding in the test above, and must not
    // have moved through the three abandoned attempts.
    EXPECT_EQ(m.ModulList.find(u"Aktor_Terrasse"_s)->CntDev, 0);
}

TEST_F(DeviceBindingPanel, OfferedOnlyWithoutChannelOrOnTheCentralsBuses) {
    TPSObj o;
    EXPECT_TRUE(TDeviceBindingPanel::Offered(o));
    // The object and d refer to the same device, so changing d->BusTyp below changes what Offered
    // sees. Without a device the object was offered the binding; with one, the bus decides: 2000,
    // 2001 and 2010 pass, 1000 does not.
    const PDevice d = AddDevice(m, m.ModulList.find(u"Aktor_Keller"_s)->ModulP, u"K"_s);
    o.DeviceP = d;
    for (int bus : {2000, 2001, 2010}) {
        d->BusTyp = bus;
        EXPECT_TRUE(TDeviceBindingPanel::Offered(o)) << bus;
    }
    d->BusTyp = 1000;
    EXPECT_FALSE(TDeviceBindingPanel::Offered(o));
}

} // namespace

} // namespace quintor
