// The actor editor and the profiles window over a model with queued answers,
// private settings folders, and saved projects read back with qvxtool.
#pragma once

#include "config/devedit/DevEditServices.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/ProjectModel.h"
#include "testsupport/config/QueuedPrompts.h"
#include "controls/ModalRun.h"
#include "testsupport/qt/GuiTestApp.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

class ActorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path() + "/config"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder.path() + "/data"));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(folder.path() + "/etc"));
        model.setPrompts(&prompts);
        model.InitDayList();
        settings.ProgramDir = folder.path();
        settings.DataDir = folder.path();
    }
    void TearDown() override {
        SetModalHook({});
        model.setPrompts(nullptr);
    }

    // A module of count channels, each bound to its object "<name>_<n>" (just
    // "<name>" for a single channel) with the given ValCode and DevCode.
    PPSModul addModule(const QString& name, int modId, int count, int valCode = 1, int devCode = 1) {
        PPSModul module = CreateModule(model, name);
        module->ModID = std::uint32_t(modId);
        module->CntDev = std::uint16_t(count);
        module->ModTyp = QStringLiteral("HM-LC-Sw4-DR");
        module->SysID = 6000;
        module->AdrS = QStringLiteral("KEQ0000001");
        for (int i = 1; i <= count; ++i) {
            const QString objName = count == 1 ? name : name + u'_' + QString::number(i);
            PPSObj obj = CreateObj(model, objName, true, false);
            PDevice dev = AddDevice(model, module, objName);
            dev->ObjP = obj;
            dev->SysID = 6000;
            dev->AdrS = module->AdrS + u':' + QString::number(i);
            obj->DeviceP = dev;
            obj->ObjArt = u'U';
            obj->ValCode = valCode;
            obj->DevCode = devCode;
            obj->TypInfo = QStringLiteral("1Z:aus;2Z:ein");
        }
        return module;
    }

    // The project saved and descrambled: its lines.
    QStringList savedProject() {
        const QString file = folder.path() + QStringLiteral("/Haus.SPG");
        EXPECT_TRUE(SaveProjectFile(model, settings, file, SaveMode::Direct));
        QProcess tool;
        tool.start(QStringLiteral(HA_BIN_DIR "/qvxtool"), {QStringLiteral("descramble"), file});
        EXPECT_TRUE(tool.waitForFinished(30000));
        return QString::fromLatin1(tool.readAllStandardOutput()).split(u'\n');
    }
    // The values of the saved project's lines that start with key.
    QStringList savedValues(const QString& key) {
        QStringList values;
        for (const QString& line : savedProject())
            if (line.startsWith(key)) values << line.mid(key.size()).trimmed();
        return values;
    }

    // Writes the window as a picture under the build folder.
    static void picture(QWidget& window, const QString& name) {
        const QString dir = QStringLiteral(HA_BIN_DIR "/../shots/hmactor");
        QDir().mkpath(dir);
        EXPECT_TRUE(window.grab().save(dir + u'/' + name + QStringLiteral(".png")));
    }

    QTemporaryDir folder;
    ProjectModel model;
    ProgramSettings settings;
    QueuedPrompts prompts;
    DevEditServices services{model, settings};
};
