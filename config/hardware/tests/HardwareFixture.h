// A hardware window over a scratch program folder (the library linked in from
// the build), private settings folders and moved peer ports.
#pragma once

#include "testsupport/qt/WindowChild.h"
#include "config/hardware/HdwInterfacesF.h"
#include "testsupport/windows/HdwInterfacesFTestAccess.h"
#include "testsupport/qt/SimPeers.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"
#include "testsupport/config/FakePrompts.h"
#include "testsupport/qt/GuiTestApp.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class HardwareFixture : public ::testing::Test {
protected:
    void SetUp() override {
        TestPeerPorts();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path() + "/config"));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(folder.path() + "/etc"));
        ASSERT_TRUE(
            QFile::link(QStringLiteral(HA_BIN_DIR "/libSkervil.so"), folder.path() + "/libSkervil.so"));
        model.setPrompts(&prompts);
        settings.ProgramDir = folder.path();
        settings.DataDir = folder.path();
        TEinstData& e = model.EinstData;
        e.IPAdrOwn = QStringLiteral("127.0.0.1");
        e.PortOwn = FreeLoopbackPort();
        e.IPCentr = QStringLiteral("127.0.0.1");
        e.IPDravx = QStringLiteral("127.0.0.1");
        e.PortDravx = 2110;
        e.CentTypeName = QStringLiteral("CCU2");
        window = std::make_unique<THdwInterfacesF>(model, settings);
        ASSERT_TRUE(window->library().loaded());
    }
    void TearDown() override {
        window.reset();
        model.setPrompts(nullptr);
    }

    THdwInterface* addGateway(const QString& name, int iType, int sysId, const QString& address,
                              int port = 2110) {
        auto* entry = new THdwInterface;
        entry->Name = name;
        entry->IType = iType;
        entry->SysID = sysId;
        entry->IPAdr = address;
        entry->IPPort = static_cast<std::uint16_t>(port);
        model.HdwInterfList.add(name, entry);
        return entry;
    }
    template <typename T> T* child(const char* name) {
        return ::child<T>(*window, name);
    }
    void click(const char* button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
    // Selects the entry of the list at row as a click does.
    void select(const char* list, int row) {
        QListWidget* box = child<QListWidget>(list);
        box->setCurrentRow(row);
        box->item(row)->setSelected(true);
    }
    QString logPath(const QString& name) const {
        return folder.path() + u'/' + name + QStringLiteral(".log");
    }
    // Writes the window as a picture under the build folder.
    void picture(const QString& name) {
        const QString dir = QStringLiteral(HA_BIN_DIR "/../shots/hardware");
        QDir().mkpath(dir);
        window->grab().save(dir + u'/' + name + QStringLiteral(".png"));
    }

    QTemporaryDir folder;
    ProjectModel model;
    ProgramSettings settings;
    FakePrompts prompts;
    std::unique_ptr<THdwInterfacesF> window;
};
