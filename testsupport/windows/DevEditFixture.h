// The device editors over a scratch program folder: the communication library
// linked in from the build, the simulators copied in as the FHZ interface
// programs, private settings folders, moved peer ports and a hardware window
// that collects the device events.
#pragma once

#include "testsupport/qt/WindowChild.h"
#include "config/devedit/AddressLearning.h"
#include "config/devedit/DevEditServices.h"
#include "config/devedit/LearnCancelF.h"
#include "config/hardware/HdwInterfacesF.h"
#include "testsupport/windows/HdwInterfacesFTestAccess.h"
#include "testsupport/qt/SimPeers.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"
#include "testsupport/config/QueuedPrompts.h"
#include "controls/Beep.h"
#include "testsupport/qt/GuiTestApp.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

class DevEditFixture : public ::testing::Test {
protected:
    void SetUp() override {
        TestPeerPorts();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path() + "/config"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder.path() + "/data"));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(folder.path() + "/etc"));
        ASSERT_TRUE(QFile::link(QStringLiteral(HA_BIN_DIR "/libSkervil.so"), folder.path() + "/libSkervil.so"));
        SetBeepHook([this](BeepKind kind) { beeps.push_back(kind); });
        model.setPrompts(&prompts);
        model.InitDayList();
        settings.ProgramDir = folder.path();
        settings.DataDir = folder.path();
        TEinstData& e = model.EinstData;
        e.IPAdrOwn = QStringLiteral("127.0.0.1");
        e.PortOwn = FreeLoopbackPort();
        e.IPCentr = QStringLiteral("127.0.0.1");
        e.IPDravx = QStringLiteral("127.0.0.1");
        e.PortDravx = 2110;
        e.CentTypeName = QStringLiteral("PC");
        hardware = std::make_unique<THdwInterfacesF>(model, settings);
        ASSERT_TRUE(hardware->library().loaded());
        e.DravxInCent = false; // PC mode: the interface programs run here
        HdwInterfacesFTestAccess::setRegisterPause(*hardware, 1);
        HdwInterfacesFTestAccess::setProgramStartPause(*hardware, 1);
        services.hardware = hardware.get();
        services.sendPauseMs = 0;
        services.sendSettleMs = 0;
        services.learnEndPauseMs = 1;
    }
    void TearDown() override {
        EndConfigModePrograms();
        hardware.reset();
        SetBeepHook({});
        model.setPrompts(nullptr);
    }

    // A module of count channels, each with its object "<name>_<n>".
    PPSModul addModule(const QString& name, int modId, int count, int sysId = 2000, int devCode = 1) {
        PPSModul module = CreateModule(model, name);
        module->ModID = std::uint32_t(modId);
        module->CntDev = std::uint16_t(count);
        module->ModTyp = QStringLiteral("FS20 Test");
        for (int i = 1; i <= count; ++i) {
            const QString objName = count == 1 ? name : name + u'_' + QString::number(i);
            PPSObj obj = CreateObj(model, objName, true, false);
            PDevice dev = AddDevice(model, module, objName);
            dev->ObjP = obj;
            dev->SysID = sysId;
            obj->DeviceP = dev;
            obj->DevCode = devCode;
            obj->TypInfo = QStringLiteral("1Z:aus;2Z:ein");
        }
        return module;
    }
    THdwInterface* addFhz(const QString& name, int iType, const QString& hdwAddr) {
        auto* entry = new THdwInterface;
        entry->Name = name;
        entry->IType = iType;
        entry->SysID = 2000;
        entry->HdwAddr = hdwAddr;
        model.FHZInterfList.add(name, entry);
        return entry;
    }
    THdwInterface* addEnoGateway(const QString& name, int port) {
        auto* entry = new THdwInterface;
        entry->Name = name;
        entry->IType = 100;
        entry->SysID = 14000;
        entry->IPAdr = QStringLiteral("127.0.0.1");
        entry->IPPort = std::uint16_t(port);
        model.HdwInterfList.add(name, entry);
        return entry;
    }
    // The simulator copied into the program folder under the interface program's name.
    void installFhzProgram(const QString& name) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(HA_BIN_DIR "/SimFhz"), folder.path() + u'/' + name));
        QFile::setPermissions(folder.path() + u'/' + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString programLog(const QString& name) const { return folder.path() + u'/' + name + QStringLiteral(".log"); }

    // Runs action once the learning's cancel window shows (the wait has begun).
    void whenWaiting(AddressLearning& learning, std::function<void()> action) {
        auto* timer = new QTimer;
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, &learning, action] {
            if (!learning.cancelWindow()->isVisible()) return;
            timer->stop();
            timer->deleteLater();
            action();
        });
        timer->start();
    }
    // Presses "Abbruch" when nothing matched within 15 s, so a failing test ends.
    void cancelAfterTimeout(AddressLearning& learning) {
        QTimer::singleShot(15000, learning.cancelWindow(), [&learning] {
            if (learning.cancelWindow()->isVisible()) child<QPushButton>(*learning.cancelWindow(), "CancelBt")->click();
        });
    }

    // Writes the window as a picture under the build folder.
    static void picture(QWidget& window, const QString& name) {
        const QString dir = QStringLiteral(HA_BIN_DIR "/../shots/devedit");
        QDir().mkpath(dir);
        window.grab().save(dir + u'/' + name + QStringLiteral(".png"));
    }

    QTemporaryDir folder;
    ProjectModel model;
    ProgramSettings settings;
    QueuedPrompts prompts;
    std::vector<BeepKind> beeps;
    std::unique_ptr<THdwInterfacesF> hardware;
    DevEditServices services{model, settings};
};
