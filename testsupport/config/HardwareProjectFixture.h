// A project with hardware for the window tests: a scratch program folder with
// private settings folders (config, data, etc below it), a model that answers
// through queued prompts, modules with their channel objects, gateways and FHZ
// interfaces in one call each, and the saved project read back with qvxtool.
#pragma once

#include "config/model/ObjectOperations.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/ProjectModel.h"
#include "testsupport/config/QueuedPrompts.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

namespace quintor {

class HardwareProjectFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path() + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder.path() + QStringLiteral("/data")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(folder.path() + QStringLiteral("/etc")));
        model.setPrompts(&prompts);
        settings.ProgramDir = folder.path();
        settings.DataDir = folder.path();
    }
    void TearDown() override { model.setPrompts(nullptr); }

    // A module with one channel per name, each bound to a new object of that name.
    PPSModul addModule(const QString& name, int modId, const QStringList& objectNames) {
        PPSModul module = CreateModule(model, name);
        module->ModID = std::uint32_t(modId);
        module->CntDev = std::uint16_t(objectNames.size());
        for (const QString& objName : objectNames) {
            PPSObj obj = CreateObj(model, objName, true, false);
            PDevice dev = AddDevice(model, module, objName);
            dev->ObjP = obj;
            obj->DeviceP = dev;
        }
        return module;
    }
    // A module of count channels with the objects "<name>_<n>" (just "<name>" for one channel).
    PPSModul addModule(const QString& name, int modId, int count) {
        QStringList objectNames;
        for (int i = 1; i <= count; ++i)
            objectNames << (count == 1 ? name : name + u'_' + QString::number(i));
        return addModule(name, modId, objectNames);
    }
    // A network gateway of the project.
    THdwInterface* addGateway(const QString& name, int iType, int sysId, const QString& address,
                              int port = 2110) {
        auto* entry = new THdwInterface;
        entry->Name = name;
        entry->IType = iType;
        entry->SysID = sysId;
        entry->IPAdr = address;
        entry->IPPort = std::uint16_t(port);
        model.HdwInterfList.add(name, entry);
        return entry;
    }
    // An FHZ interface of the project.
    THdwInterface* addFhz(const QString& name, int iType, const QString& hdwAddr) {
        auto* entry = new THdwInterface;
        entry->Name = name;
        entry->IType = iType;
        entry->SysID = 2000;
        entry->HdwAddr = hdwAddr;
        model.FHZInterfList.add(name, entry);
        return entry;
    }

    // The project saved as <folder>/Haus.SPG; its file name.
    QString saveProject() {
        const QString file = folder.path() + QStringLiteral("/Haus.SPG");
        EXPECT_TRUE(SaveProjectFile(model, settings, file, SaveMode::Direct));
        return file;
    }
    // The project saved and descrambled by qvxtool.
    QString savedProjectText() {
        QProcess tool;
        tool.start(QStringLiteral(HA_BIN_DIR "/qvxtool"), {QStringLiteral("descramble"), saveProject()});
        EXPECT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitCode(), 0);
        return QString::fromLatin1(tool.readAllStandardOutput());
    }
    QStringList savedProjectLines() { return savedProjectText().split(u'\n'); }
    // The values of the saved project's lines that start with key, in file order.
    QStringList savedValues(const QString& key) {
        QStringList values;
        for (const QString& line : savedProjectLines())
            if (line.startsWith(key)) values << line.mid(key.size()).trimmed();
        return values;
    }

    QTemporaryDir folder;
    ProjectModel model;
    ProgramSettings settings;
    QueuedPrompts prompts;
};

} // namespace quintor
