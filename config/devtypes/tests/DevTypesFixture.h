// A program folder of our own for the device-type tests: Devices/ with plain and
// scrambled device-type files, DEV<SysID>.QVX device data, and a model with the
// built-in type tables whose prompts answer from a queue.
#pragma once

#include "common/ScrambledFile.h"
#include "common/qt/QtCp1252.h"
#include "config/devtypes/DevTypeSession.h"
#include "config/model/ProjectModel.h"
#include "config/model/TypeTables.h"
#include "testsupport/config/QueuedPrompts.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quintor {

class DevTypesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("Devices"));
        model.setPrompts(&prompts);
        model.EnabledSystems = QStringLiteral("HM;FHZ;");
        LoadStateInfoList(model);
        LoadTypStrRec(model);
        RebuildTypList(model);
        session.programDir = dir.path();
    }
    void TearDown() override { model.setPrompts(nullptr); }

    QString path(const QString& name) const { return dir.filePath(name); }

    void writeBytes(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Plain lines (UTF-8 source) written as Windows-1252.
    void writePlain(const QString& name, const QStringList& lines) const {
        QByteArray bytes;
        for (const QString& l : lines) bytes += QByteArray::fromStdString(toCp1252(l)) + "\r\n";
        writeBytes(name, bytes);
    }
    void writeScrambled(const QString& name, const QStringList& lines) const {
        std::vector<std::string> raw;
        for (const QString& l : lines) raw.push_back(toCp1252(l));
        writeBytes(name, QByteArray::fromStdString(ScrambleFileText(raw)));
    }

    QTemporaryDir dir;
    ProjectModel model;
    QueuedPrompts prompts;
    devtypes::DevTypeSession session;
};

} // namespace quintor
