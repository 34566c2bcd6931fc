// The actor editor and the profiles window over the hardware project, its
// modules HomeMatic switch actors.
#pragma once

#include "config/devedit/DevEditServices.h"
#include "controls/ModalRun.h"
#include "testsupport/config/HardwareProjectFixture.h"
#include "testsupport/qt/GuiTestApp.h"
#include "testsupport/qt/WritePicture.h"

namespace quintor {

class ActorFixture : public HardwareProjectFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HardwareProjectFixture::SetUp());
        model.InitDayList();
    }
    void TearDown() override {
        SetModalHook({});
        HardwareProjectFixture::TearDown();
    }

    // A module of count channels, each bound to its object "<name>_<n>" (just
    // "<name>" for a single channel) with the given ValCode and DevCode.
    PPSModul addModule(const QString& name, int modId, int count, int valCode = 1, int devCode = 1) {
        PPSModul module = HardwareProjectFixture::addModule(name, modId, count);
        module->ModTyp = QStringLiteral("HM-LC-Sw4-DR");
        module->SysID = 6000;
        module->AdrS = QStringLiteral("KEQ0000001");
        int channel = 0;
        for (const PDevice& dev : module->DeviceList) {
            dev->SysID = 6000;
            dev->AdrS = module->AdrS + u':' + QString::number(++channel);
            TPSObj& obj = *dev->ObjP;
            obj.ObjArt = u'U';
            obj.ValCode = valCode;
            obj.DevCode = devCode;
            obj.TypInfo = QStringLiteral("1Z:aus;2Z:ein");
        }
        return module;
    }

    static void picture(QWidget& window, const QString& name) {
        EXPECT_TRUE(WritePicture(window, QStringLiteral("shots/hmactor"), name));
    }

    DevEditServices services{model, settings};
};

} // namespace quintor
