// The analog sensor editor over a model with answered prompts, private settings
// folders and the macro editor's range blocks.
#pragma once

#include "testsupport/qt/WindowChild.h"
#include "config/devedit/DevEditServices.h"
#include "config/hmanalog/TAnalogSensorF.h"
#include "config/hmanalog/tests/TAnalogSensorFTestAccess.h"
#include "config/macro/MacroLines.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/ProjectModel.h"
#include "testsupport/config/QueuedPrompts.h"
#include "testsupport/qt/GuiTestApp.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

class AnalogSensorFixture : public ::testing::Test {
protected:
    struct Channel {
        const char* name;
        QChar objArt;
        const char* valueName;
        const char* valueType;
    };

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path() + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder.path() + QStringLiteral("/data")));
        model.setPrompts(&prompts);
        settings.ProgramDir = folder.path();
        settings.DataDir = folder.path();
        // The range blocks as the macro editor writes them on OK: bounds with a
        // decimal comma, one statement.
        services.editRange = [this](TPSObj& obj, QString& from, QString& to, QWidget*) {
            macrolines::BlockKey key;
            key.mode = macrolines::BlockMode::Range;
            key.from = from = macrolines::normalizeRangeValue(from);
            key.to = to = macrolines::normalizeRangeValue(to);
            macrolines::writeBlock(obj.AnwList, key, obj.ObjNam,
                                   {QStringLiteral("-") + QChar(28) + QStringLiteral("Makro aufrufen Licht")});
            ++rangesEdited;
            return true;
        };
        FillDefaultMacroHooks(services); // deleting a range: the macro editor's own DeleteOld
    }
    void TearDown() override { model.setPrompts(nullptr); }

    PPSModul addModule(const QString& name, int modId, std::initializer_list<Channel> channels) {
        PPSModul module = CreateModule(model, name);
        module->ModID = std::uint32_t(modId);
        module->ModTyp = QStringLiteral("HM-WDS10-TH-O");
        module->AdrS = QStringLiteral("ABC0001234");
        module->CntDev = std::uint16_t(channels.size());
        for (const Channel& c : channels) {
            PPSObj obj = CreateObj(model, QString::fromLatin1(c.name), true, false);
            obj->ObjArt = c.objArt;
            PDevice dev = AddDevice(model, module, obj->ObjNam);
            dev->ObjP = obj;
            dev->OrdNo = obj->OrdNo;
            obj->DeviceP = dev;
            dev->SysID = 6000;
            dev->ValueName = QString::fromLatin1(c.valueName);
            dev->ValueType = QString::fromLatin1(c.valueType);
            dev->HdwInterf = QStringLiteral("CCU");
            dev->AdrS = module->AdrS + u':' + QString::number(module->DeviceList.size());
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
        for (const QString& line : macrolines::blockLines(key, obj.ObjNam, {QStringLiteral("-") + QChar(28) + QStringLiteral("Makro aufrufen Licht")}))
            obj.AnwList.add(line);
    }

    QString save() {
        const QString file = folder.path() + QStringLiteral("/Haus.SPG");
        EXPECT_TRUE(SaveProjectFile(model, settings, file, SaveMode::Direct));
        return file;
    }
    // The saved project as plain text lines, through qvxtool.
    QStringList savedLines() {
        QProcess tool;
        tool.start(QStringLiteral(HA_BIN_DIR "/qvxtool"), {QStringLiteral("descramble"), save()});
        EXPECT_TRUE(tool.waitForFinished(30000));
        return QString::fromLatin1(tool.readAllStandardOutput()).split(u'\n');
    }

    // Writes the window as a picture under the build folder.
    static void picture(QWidget& window, const QString& name) {
        const QString dir = QStringLiteral(HA_BIN_DIR "/../shots/hmanalog");
        QDir().mkpath(dir);
        window.grab().save(dir + u'/' + name + QStringLiteral(".png"));
    }

    QTemporaryDir folder;
    ProjectModel model;
    ProgramSettings settings;
    QueuedPrompts prompts;
    DevEditServices services{model, settings};
    int rangesEdited = 0;
};
