// The device road on the shipped catalogue, family by family, over real processes:
// the simulator with a device of every shipped type of the family, the module
// window's import or manual add without a message box, "&Bearbeiten" opening the
// type's editor where a change is made and saved, the program's compile with
// ZephCompile, and Dravix on the engine file driving the simulated device (the
// simulator's log shows the call) and taking a device event back as the object's
// new value. Each editor is written as a picture to shots/road/<type>.png.
#include "config/editor/tests/ProgramFixture.h"
#include "testsupport/config/ProjectDifference.h"

#include "common/qt/Clock.h"
#include "config/devedit/AddressLearning.h"
#include "config/devedit/BinAktorFS20F.h"
#include "config/devedit/BinSensorFS20F.h"
#include "config/devedit/KeyTableEditor.h"
#include "config/devedit/LearnCancelF.h"
#include "config/editor/RunWiring.h"
#include "config/model/ModuleCatalogue.h"
#include "config/model/ProjectFileWriter.h"
#include "config/modules/ModulAuswF.h"
#include "config/peers/PeerImportRequests.h"
#include "config/peers/PeerService.h"
#include "config/run/RunController.h"
#include "testsupport/EngineProcess.h"
#include "testsupport/SilentListener.h"
#include "testsupport/config/PeerServiceTestAccess.h"
#include "testsupport/config/QueuedPrompts.h"
#include "testsupport/qt/ListTexts.h"
#include "testsupport/qt/SimPeers.h"
#include "testsupport/qt/WindowChild.h"
#include "testsupport/qt/WritePicture.h"
#include "testsupport/windows/RunControllerTestAccess.h"

#include <QRegularExpression>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>

#include <functional>
#include <tuple>
#include <memory>

namespace quintor {

// Texts in failure output.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

using namespace Qt::StringLiterals;
using XmlRpc::XmlRpcValue;

// The program reads the moved peer ports once, at the first peer call of any test
// of this program: they are in place before the first test runs.
[[maybe_unused]] const bool kPeerPortsMoved = (TestPeerPorts(), true);

// What the editor of a module was and what the road changed in it.
struct Edited {
    QString caption;  // the editor's window caption, empty when none opened
    QString change;   // the description typed into the editor's object field
};

// The road's fixture: the running program on the shipped catalogue, the simulators
// as processes on the moved peer ports, the compile and the engine.
class DeviceRoad : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        for (const char* name : {"ZephCompile", "Dravix", "SimCentral", "SimHue", "SimFhz", "SimEnocean"})
            if (!QFile::exists(QStringLiteral(HA_BIN_DIR "/") + QString::fromLatin1(name)))
                GTEST_SKIP() << name << " is not built";
        link(u"ZephCompile"_s);
        link(u"Dravix"_s);
        enginePort = EngineTest::FreePort();
        script.expectMessage(); // the first-run hint
        start();
        model.setPrompts(&prompts);
        model.EinstData.IPCentr = u"127.0.0.1"_s;
        model.EinstData.IPDravx = u"127.0.0.1"_s;
        model.EinstData.IPAdrOwn = u"127.0.0.1"_s;
        model.EinstData.PortDravx = enginePort;
        model.EinstData.PortOwn = EngineTest::FreePort(); // the callback server's, beside other tests
        model.ProjectName = u"Strasse"_s;
        model.ProjectFileName = dataDir() + u"/Strasse.SPG"_s;
        run = WireRunController(*program, settings);
        window = program->ModulAuswF.get();
        ASSERT_NE(window, nullptr);
        // Every window shown from here on: a message box is recorded, an editor gets
        // its change and is closed with OK.
        SetModalHook([this](QDialog& dialog) {
            if (auto* box = dynamic_cast<QMessageBox*>(&dialog)) {
                boxes << box->text();
                return int(QMessageBox::Ok);
            }
            edited.caption = dialog.windowTitle();
            dialog.adjustSize();
            WritePicture(dialog, u"shots/road"_s, shotName);
            if (auto* descr = dialog.findChild<QLineEdit*>(u"ObjDescrEdt"_s); descr && descr->isEnabled()) {
                descr->setText(edited.change);
                emit descr->editingFinished();
            } else if (auto* name = dialog.findChild<QLineEdit*>(u"ModNamEd"_s)) {
                name->setText(edited.change);
                emit name->editingFinished();
            }
            if (beforeOk) beforeOk(dialog);
            for (const char* ok : {"OKBtn", "OKBt", "CloseBt"})
                if (auto* button = dialog.findChild<QPushButton*>(QLatin1String(ok))) {
                    button->click();
                    break;
                }
            return dialog.result();
        });
    }
    void TearDown() override {
        SetModalHook({});
        if (engine) engine->stop();
        sims.clear();
        model.setPrompts(nullptr);
        ProgramFixture::TearDown();
    }

    // A simulator from the build's program folder logging to <name>.log in the project folder.
    QString startSim(const QString& program, QStringList arguments, int port) {
        const QString log = dataDir() + u'/' + program + u".log"_s;
        arguments << u"--log"_s << log;
        sims.push_back(std::make_unique<SimProcess>(program, arguments));
        EXPECT_TRUE(sims.back()->started()) << program.toStdString();
        EXPECT_TRUE(WaitForListener(port)) << program.toStdString();
        return log;
    }

    // The manual add of a library type under the given module name.
    const TPSModul* addByHand(const QString& type, const QString& name) {
        QComboBox* systems = child<QComboBox>(*window, "SystemSelCB");
        systems->setCurrentIndex(systems->findText(u"Alle"_s));
        QListWidget* library = child<QListWidget>(*window, "ModulAuswLB");
        const QStringList entries = ListTexts(library);
        int row = -1;
        for (int k = 0; k < entries.size(); ++k)
            if (entries[k].section(u" - "_s, 0, 0) == type) row = k;
        EXPECT_GE(row, 0) << type.toStdString() << " is not in the library";
        if (row < 0) return nullptr;
        library->setCurrentRow(row);
        library->item(row)->setSelected(true);
        prompts.inputs.push_back(name);
        ::child<QPushButton>(*window, "GetModulBtn")->click();
        return model.ModulList.find(name);
    }

    // "&Bearbeiten" on the module; the editor changes its first object's description.
    Edited edit(const TPSModul& module) {
        QListWidget* box = child<QListWidget>(*window, "Modulbox");
        window->RefreshBox();
        const auto items = box->findItems(module.Name, Qt::MatchExactly);
        EXPECT_EQ(items.size(), 1) << module.Name.toStdString();
        if (items.size() != 1) return {};
        box->setCurrentItem(items[0]);
        items[0]->setSelected(true);
        edited = {QString(), u"Neu"_s + QString(module.ModTyp).remove(u'-')};
        shotName = module.ModTyp;
        ::child<QPushButton>(*window, "EditModulBtn")->click();
        return edited;
    }

    // Messages of the dialog service and message boxes since the last call, cleared.
    QStringList takeMessages() {
        QStringList out = prompts.messages + boxes;
        prompts.messages.clear();
        boxes.clear();
        return out;
    }

    // "&Compilieren" of the program; the engine file it left.
    QString compile() {
        model.ProjectChanged = true;
        RunToEnd(*run, [&] { ui().RunTBtn->trigger(); });
        const QString file = dataDir() + u"/Strasse.QVP"_s;
        EXPECT_TRUE(QFile::exists(file)) << model.SysMsgList.count();
        return file;
    }

    // Dravix on the engine file with the hardware connection, its peers on the
    // simulators' ports.
    bool startEngine(const QString& engineFile) {
        engine = std::make_unique<EngineTest::EngineProcess>();
        engine->noHardware = false;
        QStringList pairs;
        for (const auto& [standard, port] : TestPeerPorts())
            pairs << u"%1=%2"_s.arg(standard).arg(port);
        for (const auto& [standard, port] : extraEnginePorts)
            pairs << u"%1=%2"_s.arg(standard).arg(port);
        engine->extraEnvironment = {"DRAVIX_PEER_PORTS=" + pairs.join(u',').toStdString()};
        return engine->start(dataDir().toStdString(), engineFile.toStdString(), enginePort);
    }
    // Sets an object by its name in the engine (the compiler upper-cases it).
    bool set(const QString& object, const QString& value) {
        return engine->call("setvarbyname", XmlRpc::Params({(object.toUpper() + u'=' + value).toStdString()})) ==
               XmlRpc::Params({1});
    }
    // The object's value once it has become the expected one (10 s).
    bool waitForValue(const QString& object, const QString& expected) {
        const std::string name = object.toUpper().toStdString();
        XmlRpcValue last;
        const bool ok = WaitUntil([&] {
            last = engine->call("getvarbyname", XmlRpc::Params({1, name}));
            return last == XmlRpc::Params({name + "=" + expected.toStdString()});
        });
        if (!ok) ADD_FAILURE() << name << ": " << last.writeXml() << "\n" << engine->output();
        return ok;
    }
    // "Module importieren" and the wait for the import's end (a lamp gateway
    // answers later).
    void importFromGateway() {
        bool ended = false;
        const auto connection =
            QObject::connect(window, &TModulAuswF::importFinished, [&ended] { ended = true; });
        child<QPushButton>(*window, "GetCentDevBt")->click();
        EXPECT_TRUE(WaitUntil([&] { return ended; }, 60000)) << "the import did not end";
        QObject::disconnect(connection);
    }
    // Waits until a line of the simulator's log holds the text (10 s).
    static bool logShows(const QString& log, const QString& text) {
        return WaitUntil([&] { return LogLines(log).join(u'\n').contains(text); });
    }

    // The editor's change is in the module: its first object's description, or the
    // module's name where the editor has no object fields.
    static bool changed(const TPSModul& module, const Edited& e) {
        return module.DeviceList.front()->ObjP->ObjDescr == e.change || module.Name == e.change;
    }
    // Every module of the project through "&Bearbeiten": each opens its editor and
    // keeps the change, and no box was shown.
    void editEach() {
        for (int i = 0; i < model.ModulList.count(); ++i) {
            const TPSModul& module = *model.ModulList.object(i);
            SCOPED_TRACE(module.ModTyp.toStdString());
            const Edited e = edit(module);
            EXPECT_FALSE(e.caption.isEmpty());
            EXPECT_EQ(takeMessages(), QStringList());
            EXPECT_TRUE(changed(module, e));
        }
    }

    QueuedPrompts prompts;
    QStringList boxes;
    TModulAuswF* window = nullptr;
    TRunController* run = nullptr;
    int enginePort = 0;
    std::map<int, int> extraEnginePorts; // peer ports only the engine uses (lamp processes)
    std::unique_ptr<EngineTest::EngineProcess> engine;
    std::vector<std::unique_ptr<SimProcess>> sims;
    Edited edited;
    QString shotName;
    std::function<void(QDialog&)> beforeOk; // a family's own steps in an editor
};

// Runs action once a learning wait for a device event shows its cancel window (not
// while the connection before it shows it); presses its "Abbruch" after 15 s, so a
// wait that nothing ends does not hang the test. The watching timer ends itself
// after the wait; a caller whose wait may never start deletes it.
QTimer* WhenLearningWaits(std::function<void()> action) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action, started]() mutable {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* cancel = qobject_cast<TLearnCancelF*>(w);
            if (!cancel || !cancel->isVisible()) continue;
            const auto* learning =
                cancel->parentWidget() ? cancel->parentWidget()->findChild<AddressLearning*>() : nullptr;
            if (action && learning && learning->waiting()) {
                action();
                action = nullptr;
            }
            if (started->elapsed() > 15000) {
                if (auto* button = cancel->findChild<QPushButton*>(u"CancelBt"_s)) button->click();
                timer->stop();
                timer->deleteLater();
            }
            return;
        }
        if (!action) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return timer;
}

// FS20 and FHT/HMS: every shipped type added by hand, bound to the project's one FHZ
// interface (SimFhz as the interface program) by the add itself, each editor changes
// its object (the sensor's address typed in, the interface left as shown), the
// engine switches the FS20 actuator through the interface program and takes its
// report and the temperature sensor's.
TEST_F(DeviceRoad, FhzFamily) {
    const QString log = startSim(u"SimFhz"_s,
                                 {u"--port"_s, QString::number(TestPort(12000)), u"--engine"_s,
                                  u"127.0.0.1:%1"_s.arg(enginePort)},
                                 TestPort(12000));
    auto* fhz = new THdwInterface;
    fhz->Name = u"FHZ1"_s;
    fhz->IType = 2000;
    fhz->SysID = 2000;
    fhz->IPAdr = u"127.0.0.1"_s;
    fhz->HdwAddr = u"127.0.0.1"_s;
    model.FHZInterfList.add(fhz->Name, fhz);

    // the sensor's address as the user types it into its editor; the interface is
    // the one the add bound
    beforeOk = [](QDialog& dialog) {
        if (auto* address = dialog.findChild<QLineEdit*>(u"AddressEd"_s)) address->setText(u"12"_s);
    };
    for (const TModuleRec& rec : model.ModuleTable) {
        if (rec.SysID != 2000) continue;
        SCOPED_TRACE(rec.ModulTyp.toStdString());
        const TPSModul* module = addByHand(rec.ModulTyp, QString(rec.ModulTyp).remove(u'-'));
        EXPECT_EQ(takeMessages(), QStringList());
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->HdwInterf, u"FHZ1"_s);
    }
    editEach();
    const QString engineFile = compile();
    EXPECT_EQ(takeMessages(), QStringList());
    ASSERT_TRUE(startEngine(engineFile));
    const TPSModul* sw = model.ModulList.find(u"FXST1"_s);
    ASSERT_NE(sw, nullptr);
    const QString object = sw->DeviceList.front()->ObjP->ObjNam;
    // the engine file binds the actuator to the FHZ with its address ("127.0.0.1:" and the code)
    EXPECT_TRUE(sw->DeviceList.front()->AdrS.startsWith(u"127.0.0.1:"_s)) << sw->DeviceList.front()->AdrS.toStdString();
    ASSERT_TRUE(set(object, u"1"_s)) << engine->output();
    EXPECT_TRUE(logShows(log, u"setValue [%1,"_s.arg(sw->DeviceList.front()->AdrS)))
        << LogLines(log).join(u'\n').toStdString() << engine->output();
    ASSERT_TRUE(waitForValue(object, u"an"_s));
    // the actuator's report through the interface program
    EXPECT_TRUE(SimCall(TestPort(12000), "sim.event",
                        XmlRpc::Params({"FS20", sw->DeviceList.front()->AdrS.toStdString(), 0})));
    waitForValue(object, u"aus"_s);
    const TPSModul* ts = model.ModulList.find(u"FXTS1"_s);
    ASSERT_NE(ts, nullptr);
    const TDevice& sensor = *ts->DeviceList.front();
    // the temperature sensor's report through the interface program
    EXPECT_EQ(sensor.AdrS, u"12"_s);
    EXPECT_TRUE(SimCall(TestPort(12000), "sim.event",
                        XmlRpc::Params({sensor.ValueType.toStdString(), sensor.AdrS.toStdString(), 21.5})));
    waitForValue(sensor.ObjP->ObjNam, u"21,5"_s);
}

// The central's port of a shipped type: wired extensions 2000, HmIP 2010, radio 2001.
int CentralPort(const TModuleRec& rec) {
    if (rec.SysID == 7000) return 2000;
    return rec.ModulTyp.startsWith(u"HMIP"_s, Qt::CaseInsensitive) ? 2010 : 2001;
}

// HomeMatic, the central's own types and the wired extensions: SimCentral lists a
// device of every shipped type on its port, the import from the gateway "CCU" makes
// their modules with names from the script interface, each editor changes its
// module, and the engine switches a radio and a wired actuator on their ports of the
// central and takes their events and a motion report.
TEST_F(DeviceRoad, CentralFamily) {
    std::map<int, QString> fixtures; // port -> fixture text
    QString names;
    std::map<QString, QString> addressOf; // type -> address
    int n = 0;
    std::vector<TModuleRec> types;
    for (const TModuleRec& rec : model.ModuleTable)
        if (rec.SysID == 6000 || rec.SysID == 7000) types.push_back(rec);
    // the central's types described by the files in Devices/
    for (const auto& [type, channels] : {std::pair{u"ZX-SD1"_s, 2}, {u"ZX-WT1"_s, 2}, {u"ZX-WS1"_s, 4}}) {
        TModuleRec rec;
        rec.SysID = 6000;
        rec.ModulTyp = type;
        rec.CntDev = channels;
        types.push_back(rec);
    }
    for (const TModuleRec& rec : types) {
        const QString address = u"ZXA%1"_s.arg(++n, 7, 10, QLatin1Char('0'));
        addressOf[rec.ModulTyp] = address;
        QStringList children;
        for (int k = 0; k <= rec.CntDev; ++k) children << address + u':' + QString::number(k);
        QString& text = fixtures[CentralPort(rec)];
        text += u"device ADDRESS=%1;TYPE=%2;VERSION=1;CHILDREN=%3\n"_s.arg(address, rec.ModulTyp, children.join(u'|'));
        for (int k = 1; k <= rec.CntDev; ++k)
            text += u"device ADDRESS=%1:%2;DIRECTION=1;PARENT=%1;PARENT_TYPE=%3;TYPE=CH\n"_s.arg(address)
                        .arg(k)
                        .arg(rec.ModulTyp);
        names += u"names ;@%1=Geraet %2;\n"_s.arg(address).arg(n);
    }
    ASSERT_GE(n, 13);
    QStringList arguments;
    for (auto& [port, text] : fixtures) {
        if (port == 2001) text += names;
        const QString file = dataDir() + u"/central-%1.txt"_s.arg(port);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
        arguments << u"--xmlrpc"_s << QString::number(TestPort(port)) << u"--devices"_s << file;
    }
    arguments << u"--script"_s << QString::number(TestPort(8181));
    const QString log = startSim(u"SimCentral"_s, arguments, TestPort(2001));
    for (int port : {2000, 2010, 8181})
        ASSERT_TRUE(WaitForListener(TestPort(port)));

    auto* ccu = new THdwInterface;
    ccu->Name = u"CCU"_s;
    ccu->IType = 10;
    ccu->SysID = 6000;
    ccu->IPAdr = u"localhost"_s; // a name: the names are fetched
    model.HdwInterfList.add(ccu->Name, ccu);
    model.EinstData.DravxInCent = true;
    window->show();
    child<QComboBox>(*window, "InterfaceCB")->setCurrentIndex(0);
    importFromGateway();
    EXPECT_EQ(takeMessages(), QStringList());
    EXPECT_EQ(model.ModulList.count(), n);
    for (const auto& [type, address] : addressOf) {
        bool found = false;
        for (int i = 0; i < model.ModulList.count(); ++i)
            found |= model.ModulList.object(i)->AdrS == address && model.ModulList.object(i)->ModTyp == type;
        EXPECT_TRUE(found) << type.toStdString() << " was not imported";
    }
    WritePicture(*window, u"shots/road"_s, u"central-import"_s);
    editEach();

    const QString engineFile = compile();
    EXPECT_EQ(takeMessages(), QStringList());
    ASSERT_TRUE(startEngine(engineFile));
    ASSERT_TRUE(logShows(log, u" init [xmlrpc://127.0.0.1:%1,"_s.arg(enginePort))) << LogLines(log).join(u'\n').toStdString();
    // a radio switch and the wired relay card, each on its own port of the central,
    // and the HmIP motion detector's report
    const auto firstChannel = [&](const QString& type) -> const TDevice* {
        for (int i = 0; i < model.ModulList.count(); ++i)
            if (model.ModulList.object(i)->ModTyp == type) return model.ModulList.object(i)->DeviceList.front().get();
        return nullptr;
    };
    for (const auto& [type, port] : {std::pair{u"HM-ZX-SA1"_s, 2001}, {u"EX-RK8"_s, 2000}}) {
        SCOPED_TRACE(type.toStdString());
        const TDevice* channel = firstChannel(type);
        ASSERT_NE(channel, nullptr);
        const QString object = channel->ObjP->ObjNam;
        ASSERT_TRUE(set(object, u"1"_s)) << engine->output();
        EXPECT_TRUE(logShows(log, u"%1 setValue [%2,STATE,true]"_s.arg(TestPort(port)).arg(channel->AdrS)))
            << LogLines(log).join(u'\n').toStdString() << engine->output();
        ASSERT_TRUE(waitForValue(object, u"an"_s));
        EXPECT_TRUE(SimCall(TestPort(port), "sim.event", XmlRpc::Params({channel->AdrS.toStdString(), "STATE", false})));
        waitForValue(object, u"aus"_s);
    }
    const TDevice* motion = firstChannel(u"HMIP-ZX-BM1"_s);
    ASSERT_NE(motion, nullptr);
    ASSERT_TRUE(waitForValue(motion->ObjP->ObjNam, u"aus"_s));
    EXPECT_TRUE(SimCall(TestPort(2010), "sim.event", XmlRpc::Params({motion->AdrS.toStdString(), "MOTION", true})));
    waitForValue(motion->ObjP->ObjNam, u"an"_s);
}

// The central fixture extended with a door contact, a two-key wall button, a key
// pad of a type the catalogue lacks and an EnOcean gateway beside the central: the
// import says what it left out and why, reads nothing from the EnOcean gateway, the
// contact's key editor refuses an address in a row without a channel of its own,
// the wall button's second row learns its key's address from the key's press, and
// the saved project keeps every module on the central with its own addresses.
TEST_F(DeviceRoad, ImportAndLearningKeepWhatTheUserMade) {
    QFile base(QStringLiteral(HA_SOURCE_DIR "/testsupport/sims/fixtures/central-example.txt"));
    ASSERT_TRUE(base.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(base.readAll());
    text += u"device ADDRESS=KEQ0000005;TYPE=HM-ZX-TK1;VERSION=3;CHILDREN=KEQ0000005:0|KEQ0000005:1\n"
            u"device ADDRESS=KEQ0000005:1;DIRECTION=1;PARENT=KEQ0000005;PARENT_TYPE=HM-ZX-TK1;TYPE=SHUTTER_CONTACT\n"
            u"device ADDRESS=KEQ0000007;TYPE=HM-PB-2-WM55;VERSION=1;CHILDREN=KEQ0000007:0|KEQ0000007:1|KEQ0000007:2\n"
            u"device ADDRESS=KEQ0000007:1;DIRECTION=1;PARENT=KEQ0000007;PARENT_TYPE=HM-PB-2-WM55;TYPE=KEY\n"
            u"device ADDRESS=KEQ0000007:2;DIRECTION=1;PARENT=KEQ0000007;PARENT_TYPE=HM-PB-2-WM55;TYPE=KEY\n"
            u"device ADDRESS=KEQ0000003;TYPE=HM-ZX-SA1;VERSION=2;CHILDREN=KEQ0000003:0|KEQ0000003:1\n"
            u"device ADDRESS=KEQ0000003:1;DIRECTION=2;PARENT=KEQ0000003;PARENT_TYPE=HM-ZX-SA1;TYPE=SWITCH\n"
            u"device ADDRESS=KEQ0000008;TYPE=HM-ZX-TA2;VERSION=1;CHILDREN=KEQ0000008:0|KEQ0000008:1|KEQ0000008:2\n"
            u"device ADDRESS=KEQ0000008:1;DIRECTION=1;PARENT=KEQ0000008;PARENT_TYPE=HM-ZX-TA2;TYPE=KEY\n"
            u"device ADDRESS=KEQ0000008:2;DIRECTION=1;PARENT=KEQ0000008;PARENT_TYPE=HM-ZX-TA2;TYPE=KEY\n"
            u"names ;@KEQ0000005=Kontakt Bad;\n"
            u"names ;@KEQ0000003=Licht Bad;\n"
            u"names ;@KEQ0000007=Taster Bad;\n"
            u"names ;@KEQ0000008=Taster Flur;\n"_s;
    const QString fixture = dataDir() + u"/central.txt"_s;
    QFile out(fixture);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text.toUtf8());
    out.close();
    startSim(u"SimCentral"_s,
             {u"--xmlrpc"_s, QString::number(TestPort(2001)), u"--devices"_s, fixture, u"--script"_s,
              QString::number(TestPort(8181))},
             TestPort(2001));
    ASSERT_TRUE(WaitForListener(TestPort(8181)));
    const auto gateway = [&](const QString& name, int iType, int sysId, const QString& address) {
        auto* entry = new THdwInterface;
        entry->Name = name;
        entry->IType = iType;
        entry->SysID = sysId;
        entry->IPAdr = address;
        model.HdwInterfList.add(name, entry);
    };
    gateway(u"CCU"_s, 801, 6000, u"localhost"_s); // a name: the names are fetched
    gateway(u"Eno"_s, 100, 14000, u"127.0.0.1"_s);
    model.EinstData.DravxInCent = true;
    window->show();
    auto* gateways = child<QComboBox>(*window, "InterfaceCB");
    gateways->setCurrentIndex(0);
    importFromGateway();
    // The fixture's own switch is of a type the shipped catalogue lacks as well.
    EXPECT_EQ(takeMessages(), QStringList{u"Nicht importiert:\n"
                                          u"KEQ0000001 \"Licht Flur\": Gerätetyp HM-LC-Sw1-FM ist nicht im Katalog\n"
                                          u"KEQ0000007 \"Taster Bad\": Gerätetyp HM-PB-2-WM55 ist nicht im Katalog"_s});
    ASSERT_EQ(model.ModulList.count(), 3);
    const TPSModul* contact = model.ModulList.find(u"Kontakt Bad"_s);
    ASSERT_NE(contact, nullptr);
    const TPSModul* button = model.ModulList.find(u"Taster Flur"_s);
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->DeviceList.size(), 2);

    // The EnOcean gateway's import asks no central and moves nothing.
    gateways->setCurrentIndex(1);
    importFromGateway();
    EXPECT_EQ(takeMessages(), QStringList{u"Gateway Eno: aus Gateways dieser Art werden keine Module gelesen; legen "
                                          u"Sie sie von Hand an."_s});
    EXPECT_EQ(model.ModulList.count(), 3);
    for (int i = 0; i < model.ModulList.count(); ++i) EXPECT_EQ(model.ModulList.object(i)->HdwInterf, u"CCU"_s);

    // A gateway on this PC gets no name request, and the window says so.
    const QLabel* localNames = child<QLabel>(*window, "LocalNamesLb");
    ASSERT_NE(localNames, nullptr);
    EXPECT_TRUE(localNames->isVisible());
    EXPECT_TRUE(localNames->text().startsWith(u"Von einem Gateway auf 127.0.0.1"_s));
    WritePicture(*window, u"shots/road"_s, u"import-kinds"_s);

    // The contact's second key row has no channel of its own: learning there is
    // refused, so the key pad pressed meanwhile binds nothing to the contact (a wait,
    // were one started, ends with that press or with "Abbruch").
    beforeOk = [&](QDialog& dialog) {
        auto* keys = dialog.findChild<QTableWidget*>(u"SteGrid"_s);
        ASSERT_NE(keys, nullptr);
        keys->setCurrentCell(1, 1);
        const QPointer<QTimer> waiting = WhenLearningWaits(
            [] { SimCall(TestPort(2001), "sim.event", XmlRpc::Params({"KEQ0000007:1", "PRESS_SHORT", true})); });
        dialog.findChild<QPushButton*>(u"RecAdrBt"_s)->click();
        delete waiting.data();
    };
    const Edited e = edit(*contact);
    beforeOk = nullptr;
    EXPECT_EQ(e.caption, u"Taster- und Binärsensoren"_s);
    EXPECT_EQ(takeMessages(), QStringList{u"Die Zeile 2 gehört zu keinem eigenen Kanal des Moduls, eine Adresse kann "
                                          u"dort nicht gespeichert werden."_s});

    // The wall button's second key: its address field emptied by hand, then learned
    // from the key's press; the contact's state report in the same batch counts not.
    bool pressed = false;
    QString learned;
    beforeOk = [&](QDialog& dialog) {
        auto* keys = dynamic_cast<TKeyTableEditor*>(&dialog);
        ASSERT_NE(keys, nullptr);
        child<QCheckBox>(dialog, "AdressEditCB")->setChecked(true);
        keys->SelectCell(2, 2);
        ASSERT_FALSE(child<QLineEdit>(dialog, "AdrInp")->isHidden());
        child<QLineEdit>(dialog, "AdrInp")->setText(QString());
        keys->SelectCell(1, 2);
        ASSERT_EQ(keys->cell(2, 2), QString());
        WhenLearningWaits([&] {
            pressed = SimCall(TestPort(2001), "sim.event", XmlRpc::Params({"KEQ0000005:1", "STATE", true})) &&
                      SimCall(TestPort(2001), "sim.event", XmlRpc::Params({"KEQ0000008:2", "PRESS_SHORT", true}));
        });
        child<QPushButton>(dialog, "RecAdrBt")->click();
        auto* learning = ::child<AddressLearning>(dialog, "AddressLearning");
        EXPECT_TRUE(WaitUntil([learning] { return !learning || !learning->busy(); }, 60000));
        learned = keys->cell(2, 2);
        WritePicture(dialog, u"shots/road"_s, u"learned-second-key"_s);
    };
    const Edited keyEdit = edit(*button);
    beforeOk = nullptr;
    EXPECT_EQ(keyEdit.caption, u"Taster- und Binärsensoren"_s);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(learned, u"KEQ0000008:2"_s);
    EXPECT_EQ(takeMessages(), QStringList());
    EXPECT_EQ(button->AdrS, u"KEQ0000008"_s);
    EXPECT_EQ(button->DeviceList[0]->AdrS, u"KEQ0000008:1"_s);
    EXPECT_EQ(button->DeviceList[1]->AdrS, u"KEQ0000008:2"_s);
    EXPECT_EQ(button->DeviceList[0]->ObjP->ObjDescr, keyEdit.change);

    ASSERT_TRUE(SaveProjectFile(model, settings, model.ProjectFileName, SaveMode::Normal));
    QProcess tool;
    tool.start(QStringLiteral(HA_BIN_DIR "/qvxtool"), {u"descramble"_s, model.ProjectFileName});
    ASSERT_TRUE(tool.waitForFinished(20000));
    const QStringList lines = QString::fromLatin1(tool.readAllStandardOutput()).remove(u'\r').split(u'\n');
    EXPECT_EQ(lines.filter(QRegularExpression(u"^MName="_s)),
              QStringList({u"MName=Kontakt Bad"_s, u"MName=Licht Bad"_s, u"MName=Taster Flur"_s}));
    EXPECT_EQ(lines.filter(QRegularExpression(u"^MHdwI="_s)),
              QStringList({u"MHdwI=CCU"_s, u"MHdwI=CCU"_s, u"MHdwI=CCU"_s}));
    EXPECT_EQ(lines.filter(QRegularExpression(u"^MAdrS="_s)),
              QStringList({u"MAdrS=KEQ0000005"_s, u"MAdrS=KEQ0000003"_s, u"MAdrS=KEQ0000008"_s}));
    EXPECT_EQ(lines.filter(QRegularExpression(u"^DAS="_s)),
              QStringList({u"DAS=KEQ0000005:1"_s, u"DAS=KEQ0000003:1"_s, u"DAS=KEQ0000008:1"_s,
                           u"DAS=KEQ0000008:2"_s}));
}

// A central that takes the connections of its script interface and its radio
// list and never answers: the window says what it reads meanwhile, with
// "Abbruch" offered, no box stops the reading, and one report at the end says in
// German what could not be read.
TEST_F(DeviceRoad, ASilentCentralIsReportedAtTheImportsEnd) {
    SilentListener script(TestPort(8181)), radio(TestPort(2001));
    ASSERT_TRUE(script.port() && radio.port());
    PeerServiceTestAccess::library(*program->Peers).SetCallTimeouts(1000, 1000);
    auto* entry = new THdwInterface;
    entry->Name = u"GatewayStumm"_s;
    entry->IType = 801;
    entry->SysID = 6000;
    entry->IPAdr = u"localhost"_s; // a name: the names are asked
    model.HdwInterfList.add(entry->Name, entry);
    model.EinstData.DravxInCent = true;
    window->show();
    child<QComboBox>(*window, "InterfaceCB")->setCurrentIndex(0);
    QString readingNames;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QLabel* status = child<QLabel>(*window, "ImportStatusLb");
        if (!readingNames.isEmpty() || !status->text().startsWith(u"Lese die Namen"_s)) return;
        readingNames = status->text();
        EXPECT_TRUE(child<QPushButton>(*window, "ImportCancelBt")->isVisible());
        EXPECT_EQ(takeMessages(), QStringList());
        WritePicture(*window, u"shots/road"_s, u"import-reading-names"_s);
    });
    watch.start(20);
    importFromGateway();
    watch.stop();
    EXPECT_EQ(readingNames, u"Lese die Namen von localhost …"_s);
    EXPECT_EQ(
        takeMessages(),
        QStringList{TPeerImportRequests::namesNotReadText() +
                    u"\n\nDie Geräteliste von localhost (Port 2001) wurde nicht gelesen: keine Antwort."_s});
    EXPECT_TRUE(model.ModulList.isEmpty());
    PeerServiceTestAccess::library(*program->Peers).SetCallTimeouts(0, 0);
}

// EnOcean: both shipped types added by hand at the gateway (SimEnocean), the key
// sensor's editor learns its address from the telegram the gateway passes on, and
// the engine switches the actuator at the gateway and takes the key's telegram.
TEST_F(DeviceRoad, EnOceanFamily) {
    const QString log = startSim(u"SimEnocean"_s,
                                 {u"--port"_s, QString::number(TestPort(14000)), u"--engine"_s,
                                  u"127.0.0.1:%1"_s.arg(enginePort)},
                                 TestPort(14000));
    auto* eno = new THdwInterface;
    eno->Name = u"EnOcean1"_s;
    eno->IType = 100;
    eno->SysID = 14000;
    eno->IPAdr = u"127.0.0.1"_s;
    eno->IPPort = 14000;
    model.HdwInterfList.add(eno->Name, eno);

    const std::string sender = "0187A2F5";
    bool learned = false;
    beforeOk = [&](QDialog& dialog) {
        if (dynamic_cast<TBinAktorFS20F*>(&dialog)) {
            // the actuator's number at the gateway, taught by "Adresse einstellen"
            child<QLineEdit>(dialog, "AdressEd")->setText(u"5"_s);
            child<QComboBox>(dialog, "InterfCB")->setCurrentIndex(0);
            child<QPushButton>(dialog, "SendAddrBt")->click();
            return;
        }
        auto* sensor = dynamic_cast<TBinSensorFS20F*>(&dialog);
        if (!sensor) return;
        sensor->SelectCell(1, 4); // the last key: one telegram ends the wait
        child<QComboBox>(dialog, "InterfCB")->setCurrentIndex(0);
        WhenLearningWaits([&] {
            learned = SimCall(TestPort(14000), "sim.telegram", XmlRpc::Params({"F6", sender, 112, 2}));
        });
        child<QPushButton>(dialog, "RecAdrBt")->click();
        // the learning runs on: OK only once it has ended
        auto* learning = ::child<AddressLearning>(dialog, "AddressLearning");
        EXPECT_TRUE(WaitUntil([learning] { return !learning || !learning->busy(); }, 60000));
    };
    for (const TModuleRec& rec : model.ModuleTable) {
        if (rec.SysID != 14000) continue;
        SCOPED_TRACE(rec.ModulTyp.toStdString());
        addByHand(rec.ModulTyp, QString(rec.ModulTyp).remove(u'-'));
        EXPECT_EQ(takeMessages(), QStringList());
    }
    ASSERT_EQ(model.ModulList.count(), 2);
    editEach();
    EXPECT_TRUE(learned);
    const TPSModul* keys = model.ModulList.find(u"EOTA4"_s);
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys->DeviceList.size(), 4);
    EXPECT_TRUE(keys->DeviceList[3]->AdrS.startsWith(QString::fromStdString(sender)))
        << keys->DeviceList[3]->AdrS.toStdString();
    // the teach-in mode at the gateway, with the program's callback address and its token
    const QRegularExpression teachIn(
        u"enoconfig \\[xmlrpc://127\\.0\\.0\\.1:%1/[0-9a-f]{32},1\\]"_s.arg(model.EinstData.PortOwn));
    EXPECT_EQ(LogLines(log).filter(teachIn).size(), 1) << LogLines(log).join(u'\n').toStdString();

    const QString engineFile = compile();
    EXPECT_EQ(takeMessages(), QStringList());
    ASSERT_TRUE(startEngine(engineFile));
    const TPSModul* sw = model.ModulList.find(u"EOST1"_s);
    ASSERT_NE(sw, nullptr);
    const PDevice& channel = sw->DeviceList.front();
    const QString object = channel->ObjP->ObjNam;
    ASSERT_TRUE(set(object, u"1"_s)) << engine->output();
    EXPECT_TRUE(logShows(log, u"%1 setValue [%2,"_s.arg(TestPort(14000)).arg(channel->AdrS)))
        << LogLines(log).join(u'\n').toStdString() << engine->output();
    ASSERT_TRUE(waitForValue(object, u"an"_s));
    EXPECT_TRUE(SimCall(TestPort(14000), "sim.telegram", XmlRpc::Params({"STATE", channel->AdrS.toStdString(), 0, 0})));
    waitForValue(object, u"aus"_s);
    // the learned key pressed: its telegram through the gateway reaches the key's object
    const QString key = keys->DeviceList[3]->ObjP->ObjNam;
    ASSERT_TRUE(waitForValue(key, u"aus"_s));
    EXPECT_TRUE(SimCall(TestPort(14000), "sim.telegram", XmlRpc::Params({"F6", sender, 112, 2})));
    waitForValue(key, u"an"_s);
}

// The families side by side, the gateways (a central, a lamp bridge, an EnOcean
// gateway) listed before the two FHZ entries (an FHZ2000, then an FHZ1xxxPC, each
// program a SimFhz on its own port): the compiled project carries each FHZ actuator's
// entry by its type, so the engine switches each through its own program and none
// through the other, and the gateways' devices through their gateways; every
// report comes back.
TEST_F(DeviceRoad, GatewaysBeforeTheFhzEntries) {
    const QString engineAt = u"127.0.0.1:%1"_s.arg(enginePort);
    const QString key = u"0123456789abcdef0123456789abcdef"_s;
    const int hueLocal = EngineTest::FreePort();
    extraEnginePorts = {{15112, hueLocal}};
    const QString centralLog = startSim(u"SimCentral"_s, {u"--xmlrpc"_s, QString::number(TestPort(2001))},
                                        TestPort(2001));
    const QString hueLog = startSim(u"SimHue"_s,
                                    {u"--http"_s, QString::number(TestPort(80)), u"--key"_s, key, u"--local"_s,
                                     QString::number(hueLocal), u"--engine"_s, engineAt},
                                    TestPort(80));
    ASSERT_TRUE(WaitForListener(hueLocal));
    const QString enoLog = startSim(
        u"SimEnocean"_s, {u"--port"_s, QString::number(TestPort(14000)), u"--engine"_s, engineAt}, TestPort(14000));
    const QString fhz2000Log = dataDir() + u"/fhz2000.log"_s, fhz1xxxLog = dataDir() + u"/fhz1xxx.log"_s;
    for (const auto& [port, log] : {std::pair{12000, fhz2000Log}, {12001, fhz1xxxLog}}) {
        sims.push_back(std::make_unique<SimProcess>(
            u"SimFhz"_s,
            QStringList{u"--port"_s, QString::number(TestPort(port)), u"--engine"_s, engineAt, u"--log"_s, log}));
        ASSERT_TRUE(WaitForListener(TestPort(port)));
    }
    const auto gateway = [&](const QString& name, int type, int system, int port) {
        auto* entry = new THdwInterface;
        entry->Name = name;
        entry->IType = type;
        entry->SysID = system;
        entry->IPAdr = u"127.0.0.1"_s;
        entry->IPPort = std::uint16_t(port);
        model.HdwInterfList.add(name, entry);
        return entry;
    };
    gateway(u"CCU"_s, 10, 6000, 2001);
    gateway(u"Hue"_s, 500, 5000, 80)->HdwAddr = key;
    gateway(u"Eno"_s, 100, 14000, 14000);
    const auto fhzEntry = [](const QString& name, int type, const QString& address) {
        auto* entry = new THdwInterface;
        entry->Name = name;
        entry->IType = type;
        entry->SysID = 2000;
        entry->HdwAddr = address;
        entry->IPPort = std::uint16_t(type == 2000 ? 12000 : 12001);
        return entry;
    };
    // Each FS20 switch added by hand while its FHZ entry is the only one, so the add
    // binds it; then both entries are listed, the FHZ2000 first.
    model.FHZInterfList.add(u"FHZ2"_s, fhzEntry(u"FHZ2"_s, 2001, u"COM1"_s));
    const TPSModul* behind1xxx = addByHand(u"FX-ST1"_s, u"SchalterPC"_s);
    THdwInterface* fhz2 = model.FHZInterfList.takeAt(0);
    model.FHZInterfList.add(u"FHZ1"_s, fhzEntry(u"FHZ1"_s, 2000, u"1234"_s));
    const TPSModul* behind2000 = addByHand(u"FX-ST1"_s, u"Schalter2000"_s);
    model.FHZInterfList.add(u"FHZ2"_s, fhz2);
    EXPECT_EQ(takeMessages(), QStringList());
    ASSERT_NE(behind1xxx, nullptr);
    ASSERT_NE(behind2000, nullptr);
    EXPECT_EQ(behind1xxx->HdwInterf, u"FHZ2"_s);
    EXPECT_EQ(behind2000->HdwInterf, u"FHZ1"_s);
    // The EnOcean switch and the central's switch by hand, each on its family's
    // gateway, with the addresses their editors would give them.
    const TPSModul* eno = addByHand(u"EO-ST1"_s, u"EnoSchalter"_s);
    const TPSModul* hm = addByHand(u"HM-ZX-SA1"_s, u"HmSchalter"_s);
    const QStringList told = takeMessages(); // the hint that HomeMatic modules are imported as a rule
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(u"Die manuelle Modulauswahl ist nur sinnvoll"_s)) << told[0].toStdString();
    ASSERT_NE(eno, nullptr);
    ASSERT_NE(hm, nullptr);
    EXPECT_EQ(eno->HdwInterf, u"Eno"_s);
    EXPECT_EQ(hm->HdwInterf, u"CCU"_s);
    model.ModulList.find(u"EnoSchalter"_s)->DeviceList.front()->AdrS = u"0180AB12"_s;
    TPSModul* central = model.ModulList.find(u"HmSchalter"_s);
    central->AdrS = u"ZXA0000001"_s;
    central->DeviceList.front()->AdrS = u"ZXA0000001:1"_s;
    // The lamps of the bridge (read from the gateway itself, as with the engine in the central).
    model.EinstData.DravxInCent = true;
    window->show();
    child<QComboBox>(*window, "InterfaceCB")->setCurrentIndex(1);
    importFromGateway();
    EXPECT_EQ(takeMessages(), QStringList());
    const TPSModul* lamp = nullptr;
    for (int i = 0; i < model.ModulList.count(); ++i)
        if (model.ModulList.object(i)->AdrS == u"Hue:1"_s) lamp = model.ModulList.object(i);
    ASSERT_NE(lamp, nullptr);

    const QString engineFile = compile();
    EXPECT_EQ(takeMessages(), QStringList());
    ASSERT_TRUE(startEngine(engineFile));
    struct Family {
        const TPSModul* module;
        QString log;  // the simulator that must get the call
        QString call; // what its log shows
        QString other; // a log that must not show it; empty for none
    };
    const auto fs20 = [](const TPSModul* m) { return u"setValue [%1,"_s.arg(m->DeviceList.front()->AdrS); };
    const Family families[] = {
        {behind2000, fhz2000Log, fs20(behind2000), fhz1xxxLog},
        {behind1xxx, fhz1xxxLog, fs20(behind1xxx), fhz2000Log},
        {eno, enoLog, u"setValue [0180AB12,"_s, {}},
        {hm, centralLog, u"setValue [ZXA0000001:1,STATE,true]"_s, {}},
        {lamp, hueLog, u"setValue [500,127.0.0.1,Hue:1,"_s, {}},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(f.module->Name.toStdString());
        const QString object = f.module->DeviceList.front()->ObjP->ObjNam;
        ASSERT_TRUE(set(object, u"1"_s)) << engine->output();
        EXPECT_TRUE(logShows(f.log, f.call)) << LogLines(f.log).join(u'\n').toStdString() << engine->output();
        if (!f.other.isEmpty()) {
            EXPECT_FALSE(LogLines(f.other).join(u'\n').contains(f.call)) << LogLines(f.other).join(u'\n').toStdString();
        }
    }
    // and the reports back: through each FHZ program, the gateway, the central, the bridge's process
    for (const auto& [module, port] : {std::pair{behind2000, 12000}, {behind1xxx, 12001}}) {
        const QString object = module->DeviceList.front()->ObjP->ObjNam;
        ASSERT_TRUE(waitForValue(object, u"an"_s));
        EXPECT_TRUE(SimCall(TestPort(port), "sim.event",
                            XmlRpc::Params({"FS20", module->DeviceList.front()->AdrS.toStdString(), 0})));
        waitForValue(object, u"aus"_s);
    }
    EXPECT_TRUE(SimCall(TestPort(14000), "sim.telegram", XmlRpc::Params({"STATE", "0180AB12", 0, 0})));
    waitForValue(eno->DeviceList.front()->ObjP->ObjNam, u"aus"_s);
    EXPECT_TRUE(SimCall(TestPort(2001), "sim.event", XmlRpc::Params({"ZXA0000001:1", "STATE", false})));
    waitForValue(hm->DeviceList.front()->ObjP->ObjNam, u"aus"_s);
    const PDevice& on = lamp->DeviceList.front();
    EXPECT_TRUE(SimCall(hueLocal, "sim.event",
                        XmlRpc::Params({500, on->AdrS.toStdString(), on->ValueType.toStdString(), false})));
    waitForValue(on->ObjP->ObjNam, u"aus"_s);
}

// One Lightify node record of the gateway's answer: 50 bytes, the kind at byte 10,
// the name from byte 26.
QByteArray LightifyNode(int number, char kind, const QByteArray& name) {
    QByteArray record(50, '\0');
    record[0] = char(number);
    for (int i = 0; i < 8; ++i)
        record[2 + i] = char(0x84 + i * number);
    record[10] = kind;
    record[18] = 1;
    record.replace(26, name.size(), name);
    return record;
}

// Hue and Lightify: the lamps of every shipped lamp type from the Hue bridge and
// the Lightify gateway (SimHue), imported through the module window, and the
// network lamp of the library added by hand (it has no simulator); a lamp type
// has no editor and says so; the engine switches a lamp of each gateway through
// its lamp interface process (SimHue's local ports) and takes the lamp's report.
TEST_F(DeviceRoad, LampFamily) {
    const QString key = u"0123456789abcdef0123456789abcdef"_s;
    // Lightify nodes of every kind the import knows
    QByteArray nodes = LightifyNode(1, 1, "Steckdose") + LightifyNode(2, 2, "Weiss") +
                       LightifyNode(3, 4, "Dimmbar") + LightifyNode(4, 10, "Farbe");
    QByteArray header("\x00\x00\x01\x13\x01\x02\x03\x04\x00\x04\x00", 11);
    const int following = int(header.size() + nodes.size() - 2);
    header[0] = char(following & 0xFF);
    header[1] = char(following >> 8);
    const QString nodeFile = dataDir() + u"/nodes.bin"_s;
    {
        QFile out(nodeFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(header + nodes);
    }
    const int hueLocal = EngineTest::FreePort(), lightifyLocal = EngineTest::FreePort();
    extraEnginePorts = {{15112, hueLocal}, {15114, lightifyLocal}};
    const QString log = startSim(u"SimHue"_s,
                                 {u"--http"_s, QString::number(TestPort(80)), u"--lightify"_s,
                                  QString::number(TestPort(4000)), u"--key"_s, key, u"--nodes"_s, nodeFile,
                                  u"--local"_s, QString::number(hueLocal), u"--local"_s,
                                  QString::number(lightifyLocal), u"--engine"_s,
                                  u"127.0.0.1:%1"_s.arg(enginePort)},
                                 TestPort(80));
    for (int port : {TestPort(4000), hueLocal, lightifyLocal})
        ASSERT_TRUE(WaitForListener(port));
    auto* hue = new THdwInterface;
    hue->Name = u"Hue"_s;
    hue->IType = 500;
    hue->SysID = 5000;
    hue->IPAdr = u"127.0.0.1"_s;
    hue->HdwAddr = key;
    model.HdwInterfList.add(hue->Name, hue);
    auto* lightify = new THdwInterface;
    lightify->Name = u"Lightify"_s;
    lightify->IType = 600;
    lightify->SysID = 5000;
    lightify->IPAdr = u"127.0.0.1"_s;
    model.HdwInterfList.add(lightify->Name, lightify);
    model.EinstData.DravxInCent = true;
    window->show();
    for (int gateway : {0, 1}) {
        child<QComboBox>(*window, "InterfaceCB")->setCurrentIndex(gateway);
        importFromGateway();
        EXPECT_EQ(takeMessages(), QStringList()) << gateway;
    }
    // one module of every lamp description shipped
    const QStringList files = QDir(programDir + u"/Devices"_s).entryList({u"S5000-*.dev"_s}, QDir::Files);
    EXPECT_EQ(model.ModulList.count(), files.size());
    // and the network lamp of the type library, added by hand
    EXPECT_NE(addByHand(u"IP-LA1"_s, u"Netzlampe"_s), nullptr);
    EXPECT_EQ(takeMessages(), QStringList());
    WritePicture(*window, u"shots/road"_s, u"lamp-import"_s);
    // "Bearbeiten" on an imported lamp (and the hand-added one) leaves the project byte for byte.
    const QDateTime now = QDateTime::currentDateTime();
    setClock([now] { return now; });
    const auto bytes = [this] {
        const bool changed = model.ProjectChanged, compiled = model.CodeCompiled;
        std::string out = ProjectFileBytes(model, settings, u"Haus"_s);
        model.ProjectChanged = changed;
        model.CodeCompiled = compiled;
        return out;
    };
    for (int i = 0; i < model.ModulList.count(); ++i) {
        const TPSModul& module = *model.ModulList.object(i);
        SCOPED_TRACE(module.Name.toStdString());
        const std::string before = bytes();
        const Edited e = edit(module);
        EXPECT_TRUE(e.caption.isEmpty());
        EXPECT_EQ(takeMessages(), QStringList({u"Kein Editor für \"%1\" vorhanden"_s.arg(module.ModTyp)}));
        EXPECT_EQ(Difference(before, bytes(), true), "");
    }
    setClock({});

    const QString engineFile = compile();
    EXPECT_EQ(takeMessages(), QStringList());
    ASSERT_TRUE(startEngine(engineFile));
    // Every channel of every lamp type switched or dimmed, and every colour variable
    // set, reaches the lamp's interface process.
    QStringList typesDriven;
    for (int i = 0; i < model.ModulList.count(); ++i) {
        const TPSModul& lamp = *model.ModulList.object(i);
        const bool hueLamp = lamp.HdwInterf == u"Hue"_s;
        if (!hueLamp && lamp.HdwInterf != u"Lightify"_s) continue;
        SCOPED_TRACE(lamp.ModTyp.toStdString());
        const int bus = hueLamp ? 500 : 600, local = hueLamp ? hueLocal : lightifyLocal;
        const auto reaches = [&](const QString& address, const QString& datapoint, const QString& value) {
            return logShows(log, u"%1 setValue [%2,127.0.0.1,%3,%4,%5]"_s.arg(local).arg(bus).arg(address, datapoint,
                                                                                             value));
        };
        for (const PDevice& channel : lamp.DeviceList) {
            const TPSObj& obj = *channel->ObjP;
            const QString value = obj.ObjArt == u'N' ? u"120"_s : u"1"_s;
            ASSERT_TRUE(set(obj.ObjNam, value)) << engine->output();
            EXPECT_TRUE(reaches(channel->AdrS, channel->ValueType, value))
                << obj.ObjNam.toStdString() << "\n" << LogLines(log).join(u'\n').toStdString() << engine->output();
            for (const auto& [variable, datapoint] :
                 {std::pair{u"Farbton"_s, u"hue"_s}, {u"Saettigung"_s, u"sat"_s}, {u"Farbtemperatur"_s, u"ct"_s}}) {
                if (!obj.SysVars.contains(variable + u'&')) continue;
                ASSERT_TRUE(set(obj.ObjNam + u'.' + variable, u"200"_s)) << engine->output();
                EXPECT_TRUE(reaches(channel->AdrS, datapoint, u"200"_s))
                    << obj.ObjNam.toStdString() << "." << variable.toStdString() << "\n"
                    << LogLines(log).join(u'\n').toStdString();
            }
        }
        typesDriven << lamp.ModTyp;
    }
    EXPECT_EQ(typesDriven.size(), files.size()) << typesDriven.join(u", "_s).toStdString();
    for (const auto& [address, bus, local] : {std::tuple{u"Hue:1"_s, 500, hueLocal}, {u"Lightify:4"_s, 600, lightifyLocal}}) {
        SCOPED_TRACE(address.toStdString());
        const TPSModul* lamp = nullptr;
        for (int i = 0; i < model.ModulList.count(); ++i)
            if (model.ModulList.object(i)->AdrS == address) lamp = model.ModulList.object(i);
        ASSERT_NE(lamp, nullptr);
        const PDevice& channel = lamp->DeviceList.front();
        const QString object = channel->ObjP->ObjNam;
        ASSERT_TRUE(set(object, u"1"_s)) << engine->output();
        EXPECT_TRUE(logShows(log, u"%1 setValue [%2,127.0.0.1,%3,%4,1]"_s.arg(local).arg(bus).arg(channel->AdrS,
                                                                                            channel->ValueType)))
            << LogLines(log).join(u'\n').toStdString() << engine->output();
        ASSERT_TRUE(waitForValue(object, u"an"_s));
        EXPECT_TRUE(SimCall(local, "sim.event",
                            XmlRpc::Params({bus, channel->AdrS.toStdString(), channel->ValueType.toStdString(), false})));
        waitForValue(object, u"aus"_s);
    }
}

} // namespace

} // namespace quintor
