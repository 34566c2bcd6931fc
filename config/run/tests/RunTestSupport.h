// A small home built through the model as the settings window and the object editor
// build it, the controller with its hooks recorded, and the engine asked through the
// communication library from the program folder.
#pragma once

#include "comm/Skervil.h"
#include "common/qt/QtCp1252.h"
#include "testsupport/qt/TempXdg.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"
#include "config/model/TypeTables.h"
#include "config/run/RunController.h"
#include "testsupport/windows/RunControllerTestAccess.h"
#include "testsupport/EngineProcess.h"
#include "testsupport/config/QueuedPrompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quintor {

namespace RunTest {

namespace fs = std::filesystem;
using EngineTest::ReadFile;
using EngineTest::TempFolder;
using EngineTest::WriteFile;

using Message = QueuedPrompts::Message;

// What the hooks saw.
struct HookLog {
    QStringList pgmMessages;
    int messageListShown = 0;
    int waitsShown = 0;
    struct Jump {
        QString object;
        int line = 0;
        QString message;
    };
    std::vector<Jump> jumps;
};

inline QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// The program as it starts: defaults, day list, type tables and the type lists built
// from them (the module window's set-up).
inline void StartModel(ProjectModel& m) {
    m.InitGlobalDefs();
    m.InitDayList();
    m.ProgramVersion = QStringLiteral("4.1");
    m.EnabledSystems = QStringLiteral("HM;FHZ;");
    LoadStateInfoList(m);
    LoadTypStrRec(m);
    RebuildTypList(m);
}

// An on/off object of the type "Schalter" bound to channel k of the module.
inline PPSObj AddSwitch(ProjectModel& m, const PPSModul& module, const QString& name, int channel) {
    PPSObj obj = CreateObj(m, name, true, true);
    obj->ObjTyp = QStringLiteral("Schalter");
    obj->TypInfo = TypInfoByType(m, obj->ObjTyp);
    SetObjKindByType(m, obj);
    obj->StartVal = QStringLiteral("aus");
    PDevice dev = AddDevice(m, module, module->Name + u':' + QString::number(channel));
    dev->AdrS = module->SerNo + u':' + QString::number(channel);
    dev->SysID = module->SysID;
    dev->ValueType = QStringLiteral("STATE");
    dev->OrdNo = obj->OrdNo;
    dev->ObjP = obj;
    obj->DeviceP = dev;
    return obj;
}

// This machine's settings: the engine on this PC at enginePort, the central and the
// program itself on loopback.
inline void EngineHere(TEinstData& e, int enginePort) {
    e.DravxInCent = false;
    e.IPCentr = QStringLiteral("127.0.0.1");
    e.IPDravx = QStringLiteral("127.0.0.1");
    e.IPAdrOwn = QStringLiteral("127.0.0.1");
    e.PortDravx = enginePort;
}

// The home: a clock, two switches "Taster" and "Licht" on a two-channel actor of the
// central, Taster's macro switching the light on, a time table row for the light and a
// view showing both. The engine is on this PC at enginePort; the hardware is switched off.
inline void BuildHome(ProjectModel& m, const QString& projectFile, int enginePort) {
    StartModel(m);
    EngineHere(m.EinstData, enginePort);
    m.EinstData.HardwareDisabled = true;
    m.ProjectFileName = projectFile;
    m.ProjectName = QStringLiteral("Haus");
    CreateClockObj(m);

    PPSModul actor = CreateModule(m, QStringLiteral("Aktor1"));
    actor->Bez = QStringLiteral("Schaltaktor Flur");
    actor->ModTyp = QStringLiteral("HM-LC-Sw2-FM");
    actor->SysID = 6000;
    actor->CntDev = 2;
    actor->SerNo = QStringLiteral("KEQ0000001");
    PPSObj taster = AddSwitch(m, actor, QStringLiteral("Taster"), 1);
    PPSObj licht = AddSwitch(m, actor, QStringLiteral("Licht"), 2);

    taster->ExecEvent = ExecOnChange;
    for (const char* line : {"-wenn Taster eingeschaltet dann", "-Licht einschalten", "-endewenn"})
        taster->AnwList.add(QString::fromUtf8(line));
    licht->timeTable().add(QStringLiteral("aus;Montag-Freitag;22:00:00;00:00:00"));

    auto* view = new TViewInfo; // owned by the list
    view->Name = QStringLiteral("Wohnen");
    view->Width = 640;
    view->Height = 480;
    m.ViewList.add(view->Name, view);
    int x = 10;
    for (const PPSObj& o : {taster, licht}) {
        o->Plan.push_back(TPlan{QStringLiteral("Wohnen"), o->ObjNam, x, 10, 64, 32});
        TVisuForm v;
        v.VisuName = o->ObjNam;
        v.VisuType = u'I';
        o->VisuForm.push_back(v);
        x += 80;
    }
    m.ProjectChanged = true;
}

// The controller's hooks, recorded, with the library's ComDravix. The settings a compile
// run registers go to temporary folders.
class Harness {
public:
    Harness() {
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        model.setPrompts(&prompts);
        settings.ProgramDir = QStringLiteral(HA_BIN_DIR);
        library.load(HA_BIN_DIR);
    }
    ~Harness() { model.setPrompts(nullptr); }

    RunHooks hooks() {
        RunHooks h;
        h.waitShow = [this](const QString&) { ++log.waitsShown; };
        h.waitCancelled = [this] { return cancelWait; };
        h.waitHide = [] {};
        h.showPgmMessage = [this](const QString& text, int, int, bool toSysList) {
            log.pgmMessages << text;
            if (toSysList) model.SysMsgList.add(text);
        };
        h.showMessageList = [this] { ++log.messageListShown; };
        h.goToObj = [this](const QString& object, int line, const QString& message) {
            log.jumps.push_back({object, line, message});
        };
        h.comDravix = [this](char* buffer, int code, int size, const QString& address, int port) {
            if (!library.ComDravix) return SKERVIL_FAILED;
            return library.ComDravix(buffer, code, size, toCp1252(address).c_str(), port);
        };
        return h;
    }

    // A controller with short pauses.
    std::unique_ptr<TRunController> controller(RunHooks h) {
        auto c = std::make_unique<TRunController>(model, settings, std::move(h));
        RunPauses& pauses = RunControllerTestAccess::pauses(*c);
        pauses.afterStopRequest = 200;
        pauses.afterTransferCompile = 0;
        pauses.afterTransfer = 0;
        pauses.engineAnswerLimit = 20000;
        return c;
    }
    std::unique_ptr<TRunController> controller() { return controller(hooks()); }

    TempXdgFolders xdg;
    QTemporaryDir data;
    ProjectModel model;
    ProgramSettings settings;
    QueuedPrompts prompts{QueuedPrompts::OkOrCancel};
    SkervilLibrary library;
    HookLog log;
    bool cancelWait = false;
};

} // namespace RunTest

} // namespace quintor
