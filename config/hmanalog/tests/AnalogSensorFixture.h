// The analog sensor editor over the hardware project, with the macro editor's
// range blocks.
#pragma once

#include "config/devedit/DevEditServices.h"
#include "config/hmanalog/TAnalogSensorF.h"
#include "config/macro/MacroLines.h"
#include "config/model/ProjectFileReader.h"
#include "testsupport/config/HardwareProjectFixture.h"
#include "testsupport/qt/GuiTestApp.h"
#include "testsupport/qt/WindowChild.h"
#include "testsupport/qt/WritePicture.h"

#include <memory>

namespace quintor {

class AnalogSensorFixture : public HardwareProjectFixture {
protected:
    struct Channel {
        const char* name;
        QChar objArt;
        const char* valueName;
        const char* valueType;
    };

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HardwareProjectFixture::SetUp());
        // The range blocks as the macro editor writes them on OK: bounds with a
        // decimal comma, one statement.
        services.editRange = [this](TPSObj& obj, QString& from, QString& to, QWidget*) {
            macrolines::BlockKey key;
            key.mode = macrolines::BlockMode::Range;
            key.from = from = macrolines::normalizeRangeValue(from);
            key.to = to = macrolines::normalizeRangeValue(to);
            macrolines::writeBlock(
                obj.AnwList, key, obj.ObjNam,
                {QStringLiteral("-") + QChar(28) + QStringLiteral("Makro aufrufen Licht")});
            ++rangesEdited;
            return true;
        };
        FillDefaultMacroHooks(services); // deleting a range: the macro editor's own DeleteOld
    }

    PPSModul addModule(const QString& name, int modId, std::initializer_list<Channel> channels) {
        QStringList objectNames;
        for (const Channel& c : channels)
            objectNames << QString::fromLatin1(c.name);
        PPSModul module = HardwareProjectFixture::addModule(name, modId, objectNames);
        module->ModTyp = QStringLiteral("HM-WDS10-TH-O");
        module->AdrS = QStringLiteral("ABC0001234");
        int channel = 0;
        for (const Channel& c : channels) {
            TDevice& dev = *module->DeviceList[channel++];
            dev.ObjP->ObjArt = c.objArt;
            dev.OrdNo = dev.ObjP->OrdNo;
            dev.SysID = 6000;
            dev.ValueName = QString::fromLatin1(c.valueName);
            dev.ValueType = QString::fromLatin1(c.valueType);
            dev.HdwInterf = QStringLiteral("CCU");
            dev.AdrS = module->AdrS + u':' + QString::number(channel);
        }
        return module;
    }
    std::unique_ptr<TAnalogSensorF> open(const PPSModul& module, int minChannel = -1, int maxChannel = -1) {
        auto editor = std::make_unique<TAnalogSensorF>(services);
        EXPECT_EQ(editor->Init({module, minChannel, maxChannel, 0, module->ModID}), 0);
        editor->show();
        return editor;
    }
    // A whole range block (header, condition, one statement, end) as the macro editor writes it.
    static void addRange(TPSObj& obj, const QString& from, const QString& to) {
        macrolines::BlockKey key;
        key.mode = macrolines::BlockMode::Range;
        key.from = from;
        key.to = to;
        for (const QString& line : macrolines::blockLines(
                 key, obj.ObjNam, {QStringLiteral("-") + QChar(28) + QStringLiteral("Makro aufrufen Licht")}))
            obj.AnwList.add(line);
    }

    // Writes the window as a picture under the build folder.
    static void picture(QWidget& window, const QString& name) {
        WritePicture(window, QStringLiteral("shots/hmanalog"), name);
    }

    DevEditServices services{model, settings};
    int rangesEdited = 0;
};

} // namespace quintor
