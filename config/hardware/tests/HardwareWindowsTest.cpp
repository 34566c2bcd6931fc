// The hardware and module windows: the library, the engine panel, the FHZ
// interface programs (started only by us, closed only if we started them).

#include "testsupport/RpcTestSupport.h"
#include "config/hardware/HdwInterfacesF.h"
#include "config/peers/PeerService.h"
#include "testsupport/config/PeerServiceTestAccess.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"
#include "config/model/TypeTables.h"
#include "testsupport/config/HardwareProjectFixture.h"
#include "testsupport/qt/GuiTestApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <mutex>

namespace quintor {

namespace {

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
    QString argsOf(const QString& name) {
        QFile f(folder.path() + u'/' + name + ".args");
        for (int i = 0; i < 400 && !f.exists(); ++i)
            QThread::msleep(25);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST_F(HardwareTest, LibraryFailuresAreShownAndLeaveTheEntriesUnset) {
    {
        TPeerService windowPeers(model, settings);
    THdwInterfacesF window(model, settings, windowPeers);
        EXPECT_FALSE(windowPeers.library().loaded());
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_EQ(prompts.messages[0], "Schwerer Fehler. DLL " + folder.path() +
                                           "/libSkervil.so nicht gefunden. Programm bitte beenden");
    }
    QFile broken(folder.path() + "/libSkervil.so");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("no library");
    broken.close();
    TPeerService windowPeers(model, settings);
    THdwInterfacesF window(model, settings, windowPeers);
    EXPECT_EQ(prompts.messages.value(1),
              "Schwerer Fehler. DLL " + folder.path() +
                  "/libSkervil.so konnte nicht geladen werden. Programm bitte beenden");
    char buffer[128] = {};
    EXPECT_EQ(windowPeers.ComDravix(buffer, 10, 128, "127.0.0.1", 1), SKERVIL_FAILED);

    settings.ProgramDir = HA_BIN_DIR;
    TPeerService loadedPeers(model, settings);
    THdwInterfacesF loaded(model, settings, loadedPeers);
    EXPECT_TRUE(loadedPeers.library().loaded());
    EXPECT_EQ(prompts.messages.size(), 2);
}

TEST_F(HardwareTest, EnginePanelComPortAndOwnAddress) {
    TPeerService windowPeers(model, settings);
    THdwInterfacesF window(model, settings, windowPeers);
    windowPeers.SetPCUlmoActive("3.79", true);
    EXPECT_EQ(window.findChild<QLabel*>("PCDravixActivePn")->text(), "aktiv");
    EXPECT_EQ(window.findChild<QLabel*>("PCUlmoVersionLb")->text(), "3.79");
    EXPECT_TRUE(windowPeers.pcUlmoActive());
    EXPECT_FALSE(window.findChild<QCheckBox*>("DisableHardwareCB")->isEnabled());
    windowPeers.SetPCUlmoActive("", false);
    EXPECT_EQ(window.findChild<QLabel*>("PCDravixActivePn")->text(), "nicht aktiv");
    EXPECT_FALSE(windowPeers.pcUlmoActive());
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
    windowPeers.SetFHZComPort();
    EXPECT_EQ(model.EinstData.ComPort, "ttyS0"); // the first 2001 entry has no address
    model.FHZInterfList.removeAt(1);
    windowPeers.SetFHZComPort();
    EXPECT_EQ(model.EinstData.ComPort, "ttyUSB1");

    const QStringList own = TPeerService::LocalAddresses();
    model.EinstData.IPAdrOwn.clear();
    window.show();
    EXPECT_EQ(window.findChild<QListWidget*>("HostIPs")->count(), own.size());
    EXPECT_EQ(model.EinstData.IPAdrOwn, own.size() == 1 ? own.first() : QString());
    window.hide();
}

TEST_F(HardwareTest, InterfaceProgramsStartOnceAndOnlyOursAreClosed) {
    TPeerService windowPeers(model, settings);
    THdwInterfacesF window(model, settings, windowPeers);
    TEinstData& e = model.EinstData;
    e.IPDravx = "127.0.0.1";
    e.PortDravx = 2110;
    e.ComPort = "ttyUSB0";

    e.DravxInCent = true;
    EXPECT_FALSE(windowPeers.StartFHZ2000Service());
    e.DravxInCent = false;
    EXPECT_FALSE(windowPeers.StartFHZ2000Service()); // not installed
    prompts.messages.clear();
    windowPeers.StartFHZ1xxxService();
    EXPECT_EQ(prompts.messages, QStringList{"Fehler beim Starten der FHZ-Interface-Software"});

    installProgram("Ambrel2");
    installProgram("Ambrel1");
    EXPECT_TRUE(windowPeers.StartFHZ2000Service());
    (void)QTest::qWaitFor([&] { return windowPeers.fhz2000Running(); }, 10000);
    EXPECT_EQ(window.findChild<QLabel*>("FHZ2000ServicePn")->text(), "aktiv");
    EXPECT_TRUE(windowPeers.StartFHZ2000Service()); // already running: nothing to start, no error
    windowPeers.StartFHZ1xxxService();
    (void)QTest::qWaitFor([&] { return window.findChild<QLabel*>("FHZ1xxxServicePn")->text() == "aktiv"; }, 10000);
    EXPECT_EQ(window.findChild<QLabel*>("FHZ1xxxServicePn")->text(), "aktiv");
    EXPECT_EQ(argsOf("Ambrel2"), "127.0.0.1:2110\n");
    EXPECT_EQ(argsOf("Ambrel1"), "ttyUSB0\n127.0.0.1:2110\n");
    windowPeers.CloseStartedPrograms();
    (void)QTest::qWaitFor(
        [&] {
            return window.findChild<QLabel*>("FHZ1xxxServicePn")->text() == "nicht aktiv" &&
                   window.findChild<QLabel*>("FHZ2000ServicePn")->text() == "nicht aktiv";
        },
        10000);
    EXPECT_EQ(window.findChild<QLabel*>("FHZ2000ServicePn")->text(), "nicht aktiv");
    EXPECT_EQ(window.findChild<QLabel*>("FHZ1xxxServicePn")->text(), "nicht aktiv");
}

TEST_F(HardwareTest, ServiceQueriesAnswerUnknown) {
    EXPECT_EQ(ServiceGetState("BidCos-Service"), -1);
    EXPECT_FALSE(ServiceStart("BidCos-Service"));
    EXPECT_FALSE(ServiceStop("BidCos-Service"));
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
                    calls_.push_back(params[0].getString() + "|" + params[1].getString());
                }),
          thread_(server_) {}
    bool start() { return thread_.start(); }
    int port() const { return thread_.port(); }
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
    TPeerService windowPeers(model, settings);
    THdwInterfacesF window(model, settings, windowPeers);
    ASSERT_TRUE(windowPeers.library().loaded());
    PeerServiceTestAccess::setRegisterPause(windowPeers, 1);
    model.EinstData.IPAdrOwn = "127.0.0.1";
    model.EinstData.PortOwn = 3101;
    const QString address = "127.0.0.1:" + QString::number(gateway.port());
    struct Gw {
        const char* name;
        int type;
        bool connected;
    };
    for (const Gw& g :
         {Gw{"ccu", 10, true}, Gw{"lan", 20, true}, Gw{"off", 10, false}, Gw{"eno", 60, true}}) {
        auto* entry = new THdwInterface;
        entry->IType = g.type;
        entry->Connected = g.connected;
        entry->IPAdr = address;
        model.HdwInterfList.add(g.name, entry);
    }
    bool disconnected = false;
    windowPeers.DisconnectInterfaces([&] { disconnected = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return disconnected; }, 30000));
    // The port in the address stands for 2001, 2000 and 2010 here: three calls for
    // the type-10 gateway, one for the other connected one.
    const std::vector<std::string> expected(4, "xmlrpc://127.0.0.1:3101|");
    EXPECT_EQ(gateway.calls(), expected);
    EXPECT_FALSE(model.HdwInterfList.object(0)->Connected);
    EXPECT_FALSE(model.HdwInterfList.object(1)->Connected);
    EXPECT_TRUE(model.HdwInterfList.object(3)->Connected); // not a gateway of this kind
}

} // namespace

} // namespace quintor
