// The hardware and module windows: the library, the engine panel, the FHZ
// interface programs (started only by us, closed only if we started them).

#include "config/hardware/HdwInterfacesF.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"
#include "config/model/TypeTables.h"
#include "config/peers/BidCosService.h"
#include "config/peers/InterfacePrograms.h"
#include "config/peers/PeerService.h"
#include "testsupport/RpcTestSupport.h"
#include "testsupport/config/HardwareProjectFixture.h"
#include "testsupport/config/PeerServiceTestAccess.h"
#include "testsupport/qt/GuiTestApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <mutex>

namespace quintor {

namespace {

// Drives the hardware window together with its peer parts and checks both sides, what the window
// shows and what the parts did. Usually a test builds a TestPeerFloor over the fixture's model and
// settings and then the window over it, so the window is destroyed before the floor it refers to.
// State is set in the model, a part is called, and the outcome is read from labels or from
// prompts.messages. Shell scripts in the fixture folder play the interface programs, and an
// XML-RPC server on its own thread plays the gateways.
class HardwareTest : public HardwareProjectFixture {
protected:
    // A stand-in interface program that records its arguments and waits.
    void installProgram(const QString& name) {
        QFile f(folder.path() + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // the arguments appear whole (written aside, then renamed), never half written
        f.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.part\" && mv \"$0.args.part\" \"$0.args\"\n"
                "exec sleep 30\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The program writes its arguments some time after start() returns, so this polls for the
    // file, 400 times 25 ms or about 10 seconds at most. Because the script renames a finished
    // file, one that exists is complete. If it never appears the result is empty and the caller's
    // comparison fails.
    QString argsOf(const QString& name) {
        QFile f(folder.path() + u'/' + name + ".args");
        for (int i = 0; i < 400 && !f.exists(); ++i)
            QThread::msleep(25);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

// Three floors meet three states of the library in turn: absent, present but unloadable, and
// loadable. The prompts are not cleared between them, so messages are told apart by index, and the
// final count shows that the third load added none.
TEST_F(HardwareTest, LibraryFailuresAreShownAndLeaveTheEntriesUnset) {
    {
        TestPeerFloor windowPeers(model, settings);
        THdwInterfacesF window(model, settings, windowPeers.core, windowPeers.programs);
        EXPECT_FALSE(windowPeers.core.libraryLoaded());
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_EQ(prompts.messages[0], "Schwerer Fehler. DLL " + folder.path() +
                                           "/libSkervil.so nicht gefunden. Programm bitte beenden");
    }
    // The file now exists under the expected name but is no shared object, so the message changes
    // from not found to not loadable.
    QFile broken(folder.path() + "/libSkervil.so");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("no library");
    broken.close();
    TestPeerFloor windowPeers(model, settings);
    THdwInterfacesF window(model, settings, windowPeers.core, windowPeers.programs);
    EXPECT_EQ(prompts.messages.value(1),
              "Schwerer Fehler. DLL " + folder.path() +
                  "/libSkervil.so konnte nicht geladen werden. Programm bitte beenden");
    char buffer[128] = {};
    EXPECT_EQ(windowPeers.core.sendEngineCommand(buffer, 10, 128, "127.0.0.1", 1), SKERVIL_FAILED);

    settings.ProgramDir = HA_BIN_DIR;
    TestPeerFloor loadedPeers(model, settings);
    THdwInterfacesF loaded(model, settings, loadedPeers.core, loadedPeers.programs);
    EXPECT_TRUE(loadedPeers.core.libraryLoaded());
    EXPECT_EQ(prompts.messages.size(), 2);
}

TEST_F(HardwareTest, EnginePanelComPortAndOwnAddress) {
    TestPeerFloor windowPeers(model, settings);
    THdwInterfacesF window(model, settings, windowPeers.core, windowPeers.programs);
    windowPeers.core.setPcEngineActive("3.79", true);
    EXPECT_EQ(window.findChild<QLabel*>("PCDravixActivePn")->text(), "aktiv");
    EXPECT_EQ(window.findChild<QLabel*>("PCUlmoVersionLb")->text(), "3.79");
    EXPECT_TRUE(windowPeers.core.pcEngineActive());
    EXPECT_FALSE(window.findChild<QCheckBox*>("DisableHardwareCB")->isEnabled());
    windowPeers.core.setPcEngineActive("", false);
    EXPECT_EQ(window.findChild<QLabel*>("PCDravixActivePn")->text(), "nicht aktiv");
    EXPECT_FALSE(windowPeers.core.pcEngineActive());
    EXPECT_TRUE(window.findChild<QCheckBox*>("DisableHardwareCB")->isEnabled());
    EXPECT_EQ(window.findChild<QCheckBox*>("DisableHardwareCB")->text(), "Hardwareverbindung &deaktivieren");

    model.EinstData.ComPort = "ttyS0";
    auto add = [&](const QString& name, int type, const QString& addr) {
        auto* fhz = new THdwInterface;
        fhz->IType = type;
        fhz->HdwAddr = addr;
        model.FHZInterfList.add(name, fhz);
    };
    add("a", 2000, "x");
    add("b", 2001, "");
    add("c", 2001, "ttyUSB1");
    // The list holds a (2000), b (2001, empty) and c (2001, ttyUSB1). The search stops at b, the
    // first entry of type 2001, and its empty address leaves ComPort as it was, although c has
    // one.
    windowPeers.programs.takeComPort();
    EXPECT_EQ(model.EinstData.ComPort, "ttyS0"); // the first 2001 entry has no address
    // With b gone, c is the first entry of type 2001 and its address replaces ttyS0. The x of the
    // type 2000 entry is taken in neither call.
    model.FHZInterfList.removeAt(1);
    windowPeers.programs.takeComPort();
    EXPECT_EQ(model.EinstData.ComPort, "ttyUSB1");

    const QStringList own = TPeerService::localAddresses();
    model.EinstData.IPAdrOwn.clear();
    window.show();
    EXPECT_EQ(window.findChild<QListWidget*>("HostIPs")->count(), own.size());
    // The own address is filled in when there is exactly one to choose; with none or several it
    // stays empty. It was cleared before show() so that an older value cannot pass for the result.
    EXPECT_EQ(model.EinstData.IPAdrOwn, own.size() == 1 ? own.first() : QString());
    window.hide();
}

// The order matters: the messages for missing programs can be checked only while the folder holds
// no scripts, so installProgram comes after them. From there on the programs run as real
// processes.
TEST_F(HardwareTest, InterfaceProgramsStartOnceAndOnlyOursAreClosed) {
    TestPeerFloor windowPeers(model, settings);
    THdwInterfacesF window(model, settings, windowPeers.core, windowPeers.programs);
    TEinstData& e = model.EinstData;
    e.IPDravx = "127.0.0.1";
    e.PortDravx = 2110;
    e.ComPort = "ttyUSB0";

    e.DravxInCent = true;
    EXPECT_FALSE(windowPeers.programs.start(TFhzProgram::Fhz2000));
    e.DravxInCent = false;
    prompts.messages.clear();
    // Not installed: nothing starts and the part says nothing; its caller tells the person.
    EXPECT_FALSE(windowPeers.programs.start(TFhzProgram::Fhz2000));
    EXPECT_FALSE(windowPeers.programs.start(TFhzProgram::Fhz1xxx));
    EXPECT_TRUE(prompts.messages.isEmpty());
    // The start for the project (the program's start, the FHZ list, the switch to
    // PC mode) says it once, for an FHZ2000 alone too, naming each missing program.
    const QString missing = QString::fromUtf8(
                                "Fehler beim Starten der FHZ-Interface-Software: das Programm %1 fehlt im "
                                "Programmordner ") +
                            settings.ProgramDir;
    // Three cases: FHZ2000 alone, FHZ1xxx alone, and both. For 1 and 1 the expected result is a
    // single message of two lines, Ambrel2 first, not two messages.
    for (const auto& [count2000, count1xxx] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
        model.FHZ2000Count = count2000;
        model.FHZ1xxxCount = count1xxx;
        windowPeers.programs.startForProject();
        QStringList reasons;
        if (count2000) reasons << missing.arg("Ambrel2");
        if (count1xxx) reasons << missing.arg("Ambrel1");
        EXPECT_EQ(prompts.messages, QStringList{reasons.join(u'\n')}) << count2000 << ' ' << count1xxx;
        prompts.messages.clear();
    }
    model.FHZ2000Count = 0;
    model.FHZ1xxxCount = 0;
    // "Starten" on the window says the same for its program.
    window.show();
    window.showPage("FHZ");
    QTest::mouseClick(window.findChild<QPushButton*>("StartFHZ1xxxBt"), Qt::LeftButton);
    EXPECT_EQ(prompts.messages, QStringList{missing.arg("Ambrel1")});
    prompts.messages.clear();
    e.DravxInCent = true;
    // startError() hands the reason back as text. Ambrel2 is not installed yet either, so this
    // also shows that central operation is the reason given when both apply.
    EXPECT_EQ(windowPeers.programs.startError(TFhzProgram::Fhz2000),
              QString::fromUtf8("Fehler beim Starten der FHZ-Interface-Software: im Zentralenbetrieb wird "
                                "Ambrel2 nicht auf diesem PC gestartet"));
    e.DravxInCent = false;
    window.hide();
    model.FHZ2000Count = 0;
    model.FHZ1xxxCount = 0;

    installProgram("Ambrel2");
    installProgram("Ambrel1");
    EXPECT_TRUE(windowPeers.programs.start(TFhzProgram::Fhz2000));
    (void)QTest::qWaitFor([&] { return windowPeers.programs.running(TFhzProgram::Fhz2000); }, 10000);
    EXPECT_EQ(window.findChild<QLabel*>("FHZ2000ServicePn")->text(), "aktiv");
    EXPECT_TRUE(
        windowPeers.programs.start(TFhzProgram::Fhz2000)); // already running: nothing to start, no error
    EXPECT_TRUE(windowPeers.programs.start(TFhzProgram::Fhz1xxx));
    (void)QTest::qWaitFor([&] { return window.findChild<QLabel*>("FHZ1xxxServicePn")->text() == "aktiv"; }, 10000);
    EXPECT_EQ(window.findChild<QLabel*>("FHZ1xxxServicePn")->text(), "aktiv");
    // Ambrel2 is given just the address made of IPDravx and PortDravx; Ambrel1 gets the com port
    // first and the same address second.
    EXPECT_EQ(argsOf("Ambrel2"), "127.0.0.1:2110\n");
    EXPECT_EQ(argsOf("Ambrel1"), "ttyUSB0\n127.0.0.1:2110\n");
    // The programs end asynchronously, so the labels are polled afterwards. The script's exec puts
    // sleep in the place of the shell, so the process that was started is the one to end.
    windowPeers.programs.closeStartedPrograms();
    (void)QTest::qWaitFor(
        [&] {
            return window.findChild<QLabel*>("FHZ1xxxServicePn")->text() == "nicht aktiv" &&
                   window.findChild<QLabel*>("FHZ2000ServicePn")->text() == "nicht aktiv";
        },
        10000);
    EXPECT_EQ(window.findChild<QLabel*>("FHZ2000ServicePn")->text(), "nicht aktiv");
    EXPECT_EQ(window.findChild<QLabel*>("FHZ1xxxServicePn")->text(), "nicht aktiv");
}

// No window is needed, as the BidCoS service belongs to the programs part. In the state NotNamed
// there is nothing to control, so starting and stopping both report failure.
TEST_F(HardwareTest, ServiceQueriesAnswerUnknown) {
    TestPeerFloor floor(model, settings);
    TBidCosService& service = floor.programs.bidCos();
    EXPECT_EQ(service.state(), TBidCosState::NotNamed);
    EXPECT_FALSE(service.start());
    EXPECT_FALSE(service.stop());
}

} // namespace

namespace {

// A gateway that records the registrations it is sent.
class GatewayStub {
public:
    GatewayStub()
        : init_("init", &server_,
                [this](XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue&) {
                    std::lock_guard lock(mutex_);
                    // Callback address and id joined by a bar. An unregistration has an empty id,
                    // so its entry ends with the bar.
                    calls_.push_back(params[0].getString() + "|" + params[1].getString());
                }),
          thread_(server_) {}
    bool start() { return thread_.start(); }
    int port() const { return thread_.port(); }
    // Returns a copy made under the lock, so the caller can compare it while the server thread
    // goes on recording.
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    XmlRpc::XmlRpcServer server_;
    RpcTest::FunctionMethod init_;
    RpcTest::ServerThread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

TEST_F(HardwareTest, DisconnectUnregistersAtConnectedGatewaysOnly) {
    GatewayStub gateway;
    ASSERT_TRUE(gateway.start());
    settings.ProgramDir = HA_BIN_DIR;
    TestPeerFloor windowPeers(model, settings);
    THdwInterfacesF window(model, settings, windowPeers.core, windowPeers.programs);
    ASSERT_TRUE(windowPeers.core.libraryLoaded());
    PeerServiceTestAccess::setRegisterPause(windowPeers.registration, 1);
    model.EinstData.IPAdrOwn = "127.0.0.1";
    model.EinstData.PortOwn = 3101;
    const QString address = "127.0.0.1:" + QString::number(gateway.port());
    struct Gw {
        const char* name;
        int type;
        bool connected;
    };
    // Four entries share one address: ccu and lan are connected gateways, off is not connected,
    // and eno is connected but of type 60. The calls add up to 3 + 1 + 0 + 0 = 4.
    for (const Gw& g :
         {Gw{"ccu", 10, true}, Gw{"lan", 20, true}, Gw{"off", 10, false}, Gw{"eno", 60, true}}) {
        auto* entry = new THdwInterface;
        entry->IType = g.type;
        entry->Connected = g.connected;
        entry->IPAdr = address;
        model.HdwInterfList.add(g.name, entry);
    }
    bool disconnected = false;
    windowPeers.registration.unregisterAll([&] { disconnected = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return disconnected; }, 30000));
    // The port in the address stands for 2001, 2000 and 2010 here: three calls for
    // the type-10 gateway, one for the other connected one.
    const std::vector<std::string> expected(4, "xmlrpc://127.0.0.1:3101|");
    // The whole vector is compared, so a fifth call for off or eno, or an entry with an id, would
    // fail here.
    EXPECT_EQ(gateway.calls(), expected);
    EXPECT_FALSE(model.HdwInterfList.object(0)->Connected);
    EXPECT_FALSE(model.HdwInterfList.object(1)->Connected);
    EXPECT_TRUE(model.HdwInterfList.object(3)->Connected); // not a gateway of this kind
}

} // namespace

} // namespace quintor
