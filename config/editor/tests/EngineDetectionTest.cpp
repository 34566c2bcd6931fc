// Whether an engine runs for this program is asked with the version request at
// the engine's address; the wizard caption and buttons follow.

#include "config/editor/tests/ProgramFixture.h"

#include "testsupport/RpcTestSupport.h"
#include "testsupport/ChildProcess.h"
#include "config/hardware/HdwInterfacesF.h"
#include "config/peers/PeerService.h"
#include "testsupport/ServedEngineFixture.h"
#include "testsupport/config/PeerServiceTestAccess.h"

#include <QCheckBox>
#include <QLabel>
#include <QToolBar>

#include <atomic>

namespace quintor {

namespace {

// Answers the version request as an engine does and counts the requests.
class EngineStub {
public:
    EngineStub()
        : comdravix_("comdravix", &server_,
                     [this](XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
                         // Counts a call whatever its first parameter is, so a request other than
                         // 10 also shows up in the count, though it leaves the result untouched.
                         ++calls;
                         if (params[0].getInt() == 10)
                             result = XmlRpc::XmlRpcValue(std::string("3.79 - 201021"));
                     }),
          thread_(server_) {}
    bool start() { return thread_.start(); }
    int port() const { return thread_.port(); }
    // Atomic because requests are served through thread_ while the test body reads the count.
    std::atomic<int> calls{0};

private:
    // The order of these members matters: the method and the thread are built on server_, so they
    // come after it. Destruction runs the other way round, so thread_ goes first, while the
    // method, the server and the counter still exist.
    XmlRpc::XmlRpcServer server_;
    RpcTest::FunctionMethod comdravix_;
    RpcTest::ServerThread thread_;
};

using EngineDetectionTest = ProgramFixture;

TEST_F(EngineDetectionTest, CaptionFollowsTheEnginesAnswer) {
    EngineStub engine;
    ASSERT_TRUE(engine.start());
    const RefusingPort nobody;
    const int closed = nobody.port();
    struct Row {
        const char* name;
        QString centType; // "PC": the engine runs on this PC
        QString ownIp;
        int port;
        bool running;
        QString caption;
        bool asked;
    };
    // The central row points at the stub's live port, so a count that stays put there shows that
    // the mode prevents the request, not an unreachable engine. In the second row the request
    // would go to another port, so "asked" only says that nothing reached the stub.
    const std::vector<Row> rows = {
        {"engine answers", "PC", "", engine.port(), true, "Ausführung &beenden", true},
        {"no engine", "PC", "", closed, false, "C&ompilieren und starten", false},
        {"central mode", "Zentrale Typ 1", "127.0.0.2", engine.port(), false, "C&ompilieren und übertragen",
         false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TempXdgFolders folders;
        storeSettings([&](ProjectModel& m, ProgramSettings&) {
            m.EinstData.CentTypeName = r.centType;
            m.EinstData.CentTypeCount = 3;
            m.EinstData.IPDravx = "127.0.0.1";
            m.EinstData.PortDravx = r.port;
            m.EinstData.IPAdrOwn = r.ownIp;
        });
        ProjectModel m;
        settings.FirstRun = false;
        // One stub serves all the rows and its count is never reset, so each row compares with the
        // count at its own start. If the first row leaves it at 1, the second starts with 1 and
        // must still find 1.
        const int before = engine.calls;
        program = std::make_unique<QuintordeskProgram>(m, settings);
        MainFTestAccess::setKeyWindowRounds(*program->MainF, 1);
        // The timer is stopped so that the start-up step runs through the explicit tick below. It
        // is stopped again after finishStartUp, before the checks.
        MainFControls(*program->MainF).ATimer->stop();
        MainFTestAccess::tick(*program->MainF);
        finishStartUp(*program->MainF);
        MainFControls(*program->MainF).ATimer->stop();
        // The answer can arrive after the start-up has finished, so caption and buttons are
        // settled only after this wait.
        waitForEngineProbe(program->MainF.get());
        TMainF& w = *program->MainF;
        EXPECT_EQ(MainFControls(w).WizardMp->text(), r.caption);
        EXPECT_EQ(w.PCUlmoActive(), r.running);
        EXPECT_EQ(MainFControls(w).EndUlmoBt->isVisible(), r.running);
        EXPECT_EQ(MainFControls(w).WizardBt->isVisible(), !r.running);
        // isHidden looks at the panel's own flag, whereas isVisible would also need every parent
        // to be shown.
        EXPECT_EQ(!MainFControls(w).ActivePn->isHidden(), r.running);
        EXPECT_EQ(engine.calls > before, r.asked);
        if (r.running) {
            EXPECT_EQ(program->HdwInterfacesF->findChild<QLabel*>("PCDravixActivePn")->text(), "aktiv");
            EXPECT_EQ(program->HdwInterfacesF->findChild<QLabel*>("PCUlmoVersionLb")->text(), "3.79 - 201021");
            EXPECT_FALSE(program->HdwInterfacesF->findChild<QCheckBox*>("DisableHardwareCB")->isEnabled());
        }
        // program belongs to the fixture and would outlive m and the temporary folders, which end
        // with this pass, so it is destroyed first.
        program.reset();
    }
}

TEST_F(EngineDetectionTest, RunningEngineOnThisPcIsFound) {
    EngineTest::TempFolder folder;
    // The engine file, the engine process and the project settings must all name this same port.
    const int port = EngineTest::FreePort();
    const auto engineFile = folder.path() / "haus.QVP";
    std::string error;
    ASSERT_TRUE(enginefile::saveEngineFile(engineFile.string(), EngineTest::FixtureHome(port), {}, &error))
        << error;
    EngineTest::EngineProcess engine;
    ASSERT_TRUE(engine.start(folder.path(), engineFile, port)) << engine.output();
    storeSettings([&](ProjectModel& m, ProgramSettings&) {
        m.EinstData.CentTypeName = "PC";
        m.EinstData.IPDravx = "127.0.0.1";
        m.EinstData.PortDravx = port;
    });
    start();
    EXPECT_TRUE(main()->PCUlmoActive());
    EXPECT_EQ(ui().WizardMp->text(), "Ausführung &beenden");
    EXPECT_FALSE(program->HdwInterfacesF->findChild<QLabel*>("PCUlmoVersionLb")->text().isEmpty());
    program.reset();
    // The program is already gone here, so this status also shows that closing it left the engine
    // running until the test stopped it.
    EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
}

TEST_F(EngineDetectionTest, SilentAddressDoesNotHoldUpTheWindow) {
    // Connections are taken into the backlog and never answered.
    int port = 0;
    // The socket has to live until the end of the test: once closed, connections would be refused
    // at once instead of hanging.
    RpcTest::Socket silent = RpcTest::Socket::listenOn(port);
    storeSettings([&](ProjectModel& m, ProgramSettings& s) {
        m.EinstData.CentTypeName = "PC";
        m.EinstData.IPDravx = "127.0.0.1";
        m.EinstData.PortDravx = port;
        s.FirstRun = false;
    });
    // Built by hand instead of with start(), because the call timeouts must be set between
    // construction and the first tick.
    program = std::make_unique<QuintordeskProgram>(model, settings);
    ASSERT_TRUE(program->Peers->libraryLoaded());
    PeerServiceTestAccess::library(*program->Peers).SetCallTimeouts(300, 500);
    MainFTestAccess::setKeyWindowRounds(*main(), 1);
    ui().ATimer->stop();
    MainFTestAccess::tick(*main()); // the start-up step ends while the engine is still being asked
    finishStartUp(*main());
    ui().ATimer->stop();
    // This is the core of the test: a probe that blocked the start-up step would already be done
    // here.
    EXPECT_FALSE(main()->engineProbeDone());
    EXPECT_TRUE(ui().ToolBar1->isEnabled());
    EXPECT_FALSE(main()->grab().isNull()); // it paints
    waitForEngineProbe();
    EXPECT_FALSE(main()->PCUlmoActive());
    EXPECT_EQ(ui().WizardMp->text(), "C&ompilieren und starten");
    // No ASSERT stands between setting the timeouts and this line, so they are put back even when
    // a check above fails.
    PeerServiceTestAccess::library(*program->Peers).SetCallTimeouts(0, 0);
}

TEST_F(EngineDetectionTest, MissingLibraryIsReportedAndNothingIsCalled) {
    // Removed before start(), so that the program already finds the library missing when it is
    // built.
    QFile::remove(programDir + "/libSkervil.so");
    storeSettings([](ProjectModel& m, ProgramSettings&) {
        m.EinstData.CentTypeName = "PC";
        m.EinstData.IPDravx = "127.0.0.1";
    });
    script.expectMessage();
    start();
    // Stops the test before messages[0] would index an empty list.
    ASSERT_GE(script.messages.size(), 1);
    EXPECT_EQ(script.messages[0],
              "Schwerer Fehler. DLL " + programDir + "/libSkervil.so nicht gefunden. Programm bitte beenden");
    EXPECT_FALSE(program->Peers->libraryLoaded());
    EXPECT_EQ(ui().WizardMp->text(), "C&ompilieren und starten");
    EXPECT_FALSE(main()->PCUlmoActive());
    char buffer[128] = {};
    // The same version request the stub answers, sent directly: without the library it must return
    // the failure code.
    EXPECT_EQ(program->Peers->sendEngineCommand(buffer, 10, 128, "127.0.0.1", 2110), SKERVIL_FAILED);
}

} // namespace

} // namespace quintor
