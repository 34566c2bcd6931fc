// A project from the editor to the running engine: built through the model, saved,
// compiled by CompileProject with the real compiler, started by StartExecution as our
// child without hardware on a free port, driven over XML-RPC and stopped by StopExecution.
#include "config/run/tests/RunTestSupport.h"

#include "common/qt/PeerCall.h"
#include "common/xmlrpc/XmlRpcClient.h"
#include "common/xmlrpc/XmlRpcParams.h"
#include "common/qt/PortHolder.h"
#include "config/model/ProjectFileWriter.h"
#include "testsupport/SilentListener.h"
#include "testsupport/qt/WaitUntil.h"
#include "testsupport/SimulatedCentral.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quintor {

namespace {

using namespace RunTest;
using XmlRpc::Params;
using XmlRpc::XmlRpcValue;

bool Built(const char* program) { return fs::exists(EngineTest::ProgramPath(program)); }

XmlRpcValue Call(int port, const std::string& method, const XmlRpcValue& params) {
    XmlRpc::XmlRpcClient client("http://127.0.0.1:" + std::to_string(port) + "/RPC2");
    XmlRpcValue result;
    if (!client.execute(method, params, result)) result = XmlRpcValue("<no answer>");
    return result;
}

std::string FirstText(XmlRpcValue v) {
    return v.type() == XmlRpc::XmlRpcValueType::Array && v.size() > 0 &&
                   v[0].type() == XmlRpc::XmlRpcValueType::String
               ? v[0].asString()
               : std::string("<no text>");
}

// A message box as the user meets it: the event loop runs while it is open.
class ModalPrompts final : public UserPrompts {
public:
    explicit ModalPrompts(int openMs) : openMs_(openMs) {}
    MessageAnswer showMessage(MessageKind, const QString& text, MessageButtons) override {
        shown << text;
        PauseWithEvents(openMs_);
        return MessageAnswer::Ok;
    }
    bool inputText(const QString&, const QString&, QString&, int, int) override { return false; }
    QStringList shown;

private:
    int openMs_;
};

class HomeToEngine : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Built("ZephCompile") || !Built("Dravix") || !Built("libSkervil.so"))
            GTEST_SKIP() << "ZephCompile, Dravix or libSkervil.so is not built";
        ASSERT_TRUE(central_.start());
        // Whatever the engine sends to the central's standard ports reaches the simulation.
        const std::string p = std::to_string(central_.port());
        qputenv("DRAVIX_PEER_PORTS", QByteArray::fromStdString("2000=" + p + ",2001=" + p + ",2010=" + p));
        port_ = EngineTest::FreePort();
        project_ = folder_.path() / "Haus.SPG";
        BuildHome(h_.model, Q(project_), port_);
        h_.settings.DataDir = Q(folder_.path());
    }
    void TearDown() override {
        if (controller_ && controller_->engine().running()) {
            controller_->engine().kill();
            WaitEnded(controller_->engine(), 5000);
        }
    }

    bool WaitFor(const std::string& names, const std::string& want) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            last_ = FirstText(Call(port_, "getvarbyname", Params({1, names})));
            if (last_ == want) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    TempFolder folder_;
    SimulatedCentral central_;
    Harness h_;
    std::unique_ptr<TRunController> controller_;
    fs::path project_;
    int port_ = 0;
    std::string last_;
};

TEST_F(HomeToEngine, TheSwitchLightsTheLampAndTheStopEndsTheEngine) {
    controller_ = h_.controller();
    std::vector<bool> activeSeen;
    QObject::connect(controller_.get(), &TRunController::engineActiveChanged,
                     [&activeSeen](bool on) { activeSeen.push_back(on); });
    QStringList captions;
    QObject::connect(controller_.get(), &TRunController::wizardCaptionChanged,
                     [&captions](const QString& c) { captions << c; });
    EXPECT_EQ(controller_->WizardCaption(), QStringLiteral("C&ompilieren und starten"));

    // The wizard command compiles (the project changed) and starts the engine here.
    RunToEnd(*controller_, [&] { controller_->WizardBtClick(); });
    ASSERT_TRUE(controller_->PCUlmoActive()) << h_.prompts.all().toStdString() << "\n"
                                             << h_.model.SysMsgList.count();
    EXPECT_TRUE(h_.prompts.shown.empty()) << h_.prompts.all().toStdString();
    EXPECT_TRUE(h_.model.CodeCompiled);
    EXPECT_EQ(h_.log.pgmMessages, QStringList{QStringLiteral("Ausführungscode erfolgreich erstellt")});
    EXPECT_EQ(h_.settings.CurExeFile, Q(folder_.path() / "Haus.QVP"));
    EXPECT_TRUE(fs::exists(folder_.path() / "Haus.LST"));
    EXPECT_FALSE(fs::exists(folder_.path() / "Act_File.QVE"));
    EXPECT_EQ(activeSeen, std::vector<bool>{true});
    EXPECT_EQ(captions.value(0), QStringLiteral("Ausführung &beenden"));
    EXPECT_GT(controller_->engine().pid(), 0);

    // The engine runs the compiled project: the switch's macro lights the lamp.
    ASSERT_TRUE(WaitFor("LICHT", "LICHT=aus")) << last_;
    EXPECT_EQ(Call(port_, "setobjvalname", Params({5, "TASTER", "an", ""})), Params({1}));
    EXPECT_TRUE(WaitFor("LICHT", "LICHT=an")) << last_;

    // The wizard command now stops the engine: code 300, exit status 1 (a request).
    RunToEnd(*controller_, [&] { controller_->WizardBtClick(); });
    EXPECT_FALSE(controller_->PCUlmoActive());
    EXPECT_TRUE(WaitEnded(controller_->engine(), 10000));
    EXPECT_EQ(controller_->engine().exitStatus(), EngineTest::EngineProcess::kQuitRequestStatus);
    EXPECT_EQ(activeSeen, (std::vector<bool>{true, false}));
    EXPECT_EQ(captions.value(1), QStringLiteral("C&ompilieren und starten"));
    EXPECT_TRUE(h_.prompts.shown.empty()) << h_.prompts.all().toStdString();
}

// Another program holds the engine's port and answers nothing: the engine we
// start ends at once, the message says the port is taken, and no engine of
// ours is left running.
TEST_F(HomeToEngine, AnEngineOnATakenPortIsReportedWithTheReasonAndLeavesNoChild) {
    SilentListener holder;
    ASSERT_GT(holder.port(), 0);
    port_ = holder.port();
    BuildHome(h_.model, Q(project_), port_);
    controller_ = h_.controller();
    RunControllerTestAccess::pauses(*controller_).engineCallLimit = 1500;

    RunToEnd(*controller_, [&] { controller_->WizardBtClick(); });
    EXPECT_FALSE(controller_->PCUlmoActive());
    ASSERT_EQ(h_.prompts.shown.size(), 1u) << h_.prompts.all().toStdString();
    EXPECT_EQ(h_.prompts.shown[0].text,
              QStringLiteral("Fehler beim Starten der Dravix\nPort %1 ist belegt: dort empfängt schon das "
                             "Programm „%2“ (Prozess %3). Die Dravix wurde beendet.")
                  .arg(port_)
                  .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
                  .arg(::getpid()));
    EXPECT_FALSE(controller_->engine().running());
    EXPECT_EQ(controller_->engine().exitStatus(), 3);
    EXPECT_EQ(controller_->WizardCaption(), QStringLiteral("C&ompilieren und starten"));
    // The version call given up on the holder returns once it closes; the
    // library it runs in stays loaded until then.
    holder.close();
    QElapsedTimer clock;
    clock.start();
    while (TPeerCall::givenUpPending() > 0 && clock.elapsed() < 20000)
        PauseWithEvents(10);
    EXPECT_EQ(TPeerCall::givenUpPending(), 0);
}

// The port's holder accepts and never answers, and the message that it is taken stays
// open a while with the event loop running, as a message box does: the engine's end
// is told once, the program goes on after OK (ten times over), and no engine is left.
TEST_F(HomeToEngine, TheTakenPortMessageIsOpenWhileTheLoopRunsAndTheProgramGoesOn) {
    SilentListener holder;
    ASSERT_GT(holder.port(), 0);
    port_ = holder.port();
    BuildHome(h_.model, Q(project_), port_);
    ModalPrompts modal(400);
    h_.model.setPrompts(&modal);
    controller_ = h_.controller();
    RunControllerTestAccess::pauses(*controller_).engineCallLimit = 1500;
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE(run);
        modal.shown.clear();
        RunToEnd(*controller_, [&] { controller_->WizardBtClick(); });
        // Whatever the loop still holds is delivered after OK.
        PauseWithEvents(300);
        EXPECT_FALSE(controller_->PCUlmoActive());
        ASSERT_EQ(modal.shown.size(), 1) << modal.shown.join(u'|').toStdString();
        EXPECT_TRUE(modal.shown[0].contains(QStringLiteral("Port %1 ist belegt").arg(port_)))
            << modal.shown[0].toStdString();
        EXPECT_FALSE(controller_->engine().running());
        EXPECT_EQ(controller_->engine().exitStatus(), 3);
        EXPECT_EQ(controller_->WizardCaption(), QStringLiteral("C&ompilieren und starten"));
    }
    h_.model.setPrompts(&h_.prompts);
    holder.close();
    QElapsedTimer clock;
    clock.start();
    while (TPeerCall::givenUpPending() > 0 && clock.elapsed() < 20000)
        PauseWithEvents(10);
}

// The engine started here is killed: the controller, which collects its child, shows
// at once that it ended and offers the start again; the stop command, given before
// that has been seen, finds nothing to stop and reports no error.
TEST_F(HomeToEngine, AKilledEngineIsShownEndedAndTheStartOfferedAgain) {
    controller_ = h_.controller();
    std::vector<bool> activeSeen;
    QObject::connect(controller_.get(), &TRunController::engineActiveChanged,
                     [&activeSeen](bool on) { activeSeen.push_back(on); });
    QStringList status;
    QObject::connect(controller_.get(), &TRunController::statusText,
                     [&status](const QString& text) { status << text; });
    for (const bool stopAtOnce : {false, true}) {
        SCOPED_TRACE(stopAtOnce ? "stopped before the end is seen" : "left alone");
        activeSeen.clear();
        status.clear();
        RunToEnd(*controller_, [&] { controller_->WizardBtClick(); });
        ASSERT_TRUE(controller_->PCUlmoActive()) << h_.prompts.all().toStdString();
        ASSERT_TRUE(WaitFor("LICHT", "LICHT=aus")) << last_;
        controller_->engine().kill();
        if (stopAtOnce) {
            // The child has ended, its end not yet delivered.
            while (controller_->engine().running())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            RunToEnd(*controller_, [&] { controller_->WizardBtClick(); });
            EXPECT_EQ(status.value(status.size() - 1), QStringLiteral("Die Dravix ist bereits beendet"));
        } else {
            QElapsedTimer clock;
            clock.start();
            while (controller_->PCUlmoActive() && clock.elapsed() < 20000)
                PauseWithEvents(10);
            EXPECT_EQ(status.value(status.size() - 1), QStringLiteral("Die Dravix wurde durch ein Signal (SIGKILL) beendet"));
        }
        EXPECT_FALSE(controller_->PCUlmoActive());
        EXPECT_EQ(activeSeen, (std::vector<bool>{true, false}));
        EXPECT_EQ(controller_->WizardCaption(), QStringLiteral("C&ompilieren und starten"));
        EXPECT_TRUE(h_.prompts.shown.empty()) << h_.prompts.all().toStdString();
    }
}

// The engine this window started is ended by another window's stop command (its
// quit request) or by SIGTERM (kill, a closed terminal, a shutdown): this window
// says which, not a bare exit status.
TEST_F(HomeToEngine, AnEngineEndedElsewhereIsSaidHow) {
    const struct {
        bool byAnotherWindow;
        const char* said;
    } cases[] = {{true, "Die Dravix wurde von einem anderen Quintordesk beendet"},
                 {false, "Die Dravix wurde durch ein Signal (SIGTERM) beendet"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        controller_ = h_.controller();
        QStringList status;
        QObject::connect(controller_.get(), &TRunController::statusText,
                         [&status](const QString& text) { status << text; });
        RunToEnd(*controller_, [&] { controller_->WizardBtClick(); });
        ASSERT_TRUE(controller_->PCUlmoActive()) << h_.prompts.all().toStdString();
        if (c.byAnotherWindow) {
            auto other = h_.controller();
            other->setPcEngineActive(QString(), true);
            RunToEnd(*other, [&] { other->EndUlmoBtClick(); });
            EXPECT_FALSE(other->PCUlmoActive());
        } else {
            ASSERT_EQ(::kill(controller_->engine().pid(), SIGTERM), 0);
        }
        QElapsedTimer clock;
        clock.start();
        while (controller_->PCUlmoActive() && clock.elapsed() < 20000)
            PauseWithEvents(10);
        EXPECT_FALSE(controller_->PCUlmoActive());
        EXPECT_EQ(status.value(status.size() - 1), QString::fromUtf8(c.said));
        EXPECT_EQ(controller_->engine().exitStatus(),
                  c.byAnotherWindow ? EngineTest::EngineProcess::kQuitRequestStatus
                                    : EngineTest::EngineProcess::kQuitStatus);
        EXPECT_TRUE(h_.prompts.shown.empty()) << h_.prompts.all().toStdString();
        controller_.reset();
    }
}

// A connection holds the engine's port while nothing listens on it (a program
// without address reuse that stopped listening; one that ended a moment ago holds
// it the same way for up to a minute): the engine cannot take the port, and the
// message says what holds it.
TEST_F(HomeToEngine, APortHeldByAConnectionIsSaidSo) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int caller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(caller, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const int served = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(served, 0);
    ::close(listener);
    const auto closeBoth = qScopeGuard([&] {
        ::close(served);
        ::close(caller);
    });
    port_ = ntohs(address.sin_port);
    ASSERT_TRUE(EndedConnectionHolds(port_));
    ASSERT_FALSE(FindPortHolder(port_).listening);
    BuildHome(h_.model, Q(project_), port_);
    controller_ = h_.controller();
    QStringList status;
    QObject::connect(controller_.get(), &TRunController::statusText,
                     [&status](const QString& text) { status << text; });
    RunToEnd(*controller_, [&] { controller_->WizardBtClick(); });
    EXPECT_FALSE(controller_->PCUlmoActive());
    if (controller_->engine().exitStatus() != 4) GTEST_SKIP() << "this system lets the engine bind the port";
    ASSERT_EQ(h_.prompts.shown.size(), 1u) << h_.prompts.all().toStdString();
    EXPECT_EQ(h_.prompts.shown[0].text,
              QStringLiteral("Fehler beim Starten der Dravix\nDie Dravix kann auf Port %1 nicht empfangen: eine "
                             "Verbindung hält ihn noch (eine eben beendete höchstens eine Minute lang). Die Dravix "
                             "wurde beendet.")
                  .arg(port_));
    EXPECT_TRUE(status.contains(
        QStringLiteral("Fehler beim Starten der Dravix: Port %1 hält noch eine Verbindung").arg(port_)))
        << status.join(u'|').toStdString();
}

// The engine's port changed (as the hardware window sets it): the wizard compiles
// again, and the engine listens on the new port. An engine file compiled for
// another port (here: taken as compiled though the port changed since) starts an
// engine that answers there: it is left running and shown running, and the status
// names the port it listens on; the stop ends it.
TEST_F(HomeToEngine, AChangedPortIsCompiledInAndAnEngineOnAnotherPortIsNotEnded) {
    controller_ = h_.controller();
    QStringList status;
    QObject::connect(controller_.get(), &TRunController::statusText,
                     [&status](const QString& text) { status << text; });
    RunToEnd(*controller_, [&] { controller_->WizardBtClick(); });
    ASSERT_TRUE(controller_->PCUlmoActive()) << h_.prompts.all().toStdString();
    RunToEnd(*controller_, [&] { controller_->WizardBtClick(); });
    ASSERT_FALSE(controller_->PCUlmoActive());
    h_.model.ProjectChanged = false; // saved since: only a setting changes below

    const int moved = EngineTest::FreePort();
    h_.model.EinstData.PortDravx = moved;
    h_.log.pgmMessages.clear();
    RunToEnd(*controller_, [&] { controller_->WizardBtClick(); });
    ASSERT_TRUE(controller_->PCUlmoActive()) << h_.prompts.all().toStdString();
    EXPECT_EQ(h_.log.pgmMessages, QStringList{QStringLiteral("Ausführungscode erfolgreich erstellt")});
    EXPECT_EQ(FindPortHolder(moved).pid, controller_->engine().pid());
    EXPECT_EQ(status.value(status.size() - 1), QStringLiteral("Die Dravix läuft"));
    EXPECT_TRUE(h_.prompts.shown.empty()) << h_.prompts.all().toStdString();
    RunToEnd(*controller_, [&] { controller_->WizardBtClick(); });
    ASSERT_FALSE(controller_->PCUlmoActive());

    // the engine file names `moved`; the settings another port, taken as compiled
    const int set = EngineTest::FreePort();
    h_.model.EinstData.PortDravx = set;
    h_.model.CompiledSettings = CompiledSettingsText(h_.model, h_.settings);
    h_.log.pgmMessages.clear();
    RunToEnd(*controller_, [&] { controller_->WizardBtClick(); });
    EXPECT_TRUE(h_.log.pgmMessages.isEmpty()) << "nothing to compile";
    EXPECT_TRUE(controller_->PCUlmoActive());
    EXPECT_TRUE(controller_->engine().running()) << "an engine that works is not ended";
    const QString said = QStringLiteral("Die Dravix läuft, empfängt aber auf Port %1, nicht auf Port %2 (ihre "
                                        "Engine-Datei nennt Port %1).")
                             .arg(moved)
                             .arg(set);
    EXPECT_EQ(status.value(status.size() - 1), said);
    EXPECT_EQ(h_.prompts.shown.size(), 1u);
    EXPECT_TRUE(h_.prompts.all().contains(said)) << h_.prompts.all().toStdString();
    RunToEnd(*controller_, [&] { controller_->WizardBtClick(); });
    EXPECT_FALSE(controller_->PCUlmoActive());
    EXPECT_TRUE(WaitEnded(controller_->engine(), 10000));
}

// The central's address is a network name: the start and the stop reach the engine
// by it.
TEST_F(HomeToEngine, ANetworkNameAsTheAddressStartsAndStopsTheEngine) {
    h_.model.EinstData.IPDravx = QStringLiteral("localhost");
    controller_ = h_.controller();
    RunToEnd(*controller_, [&] { controller_->WizardBtClick(); });
    ASSERT_TRUE(controller_->PCUlmoActive()) << h_.prompts.all().toStdString();
    EXPECT_TRUE(h_.prompts.shown.empty()) << h_.prompts.all().toStdString();
    RunToEnd(*controller_, [&] { controller_->WizardBtClick(); });
    EXPECT_FALSE(controller_->PCUlmoActive());
    EXPECT_TRUE(WaitEnded(controller_->engine(), 10000));
    EXPECT_EQ(controller_->engine().exitStatus(), EngineTest::EngineProcess::kQuitRequestStatus);
    EXPECT_TRUE(h_.prompts.shown.empty()) << h_.prompts.all().toStdString();
}

} // namespace

} // namespace quintor
