// Quintordesk ends on SIGTERM and SIGINT without a question: the engine it started
// ends with it and nothing it started is left running; an unsaved change is kept in
// the automatic backup (".SPA" beside the project file).
#include "config/editor/tests/ProgramFixture.h"

#include "config/editor/EndOnSignal.h"
#include "config/editor/RunWiring.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/ProjectFileWriter.h"
#include "config/run/RunController.h"
#include "testsupport/EngineProcess.h"
#include "testsupport/windows/RunControllerTestAccess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <fstream>
#include <sstream>

namespace quintor {

namespace {

// The process ids of pid's children and their children.
std::vector<pid_t> Descendants(pid_t pid) {
    std::vector<pid_t> out;
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t child = 0;
    while (in >> child) {
        out.push_back(child);
        for (pid_t grandchild : Descendants(child))
            out.push_back(grandchild);
    }
    return out;
}

// Running: there and not a zombie.
bool Alive(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

std::string Name(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

class SignalEndTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        for (const char* name : {"Quintordesk", "ZephCompile", "Dravix"})
            if (!QFile::exists(QStringLiteral(HA_BIN_DIR "/") + QString::fromLatin1(name)))
                GTEST_SKIP() << name << " is not built";
        port = EngineTest::FreePort();
        QDir().mkpath(dataDir());
        project = dataDir() + QStringLiteral("/Haus.SPG");
        ASSERT_TRUE(QFile::copy(QStringLiteral(HA_SOURCE_DIR "/examples/home/Haus.SPG"), project));
        QFile::setPermissions(project, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    int port = 0;
    QString project;
};

// The program as it runs for a user: the last project opened at start and run on this
// PC (autostart); then SIGTERM or SIGINT.
TEST_F(SignalEndTest, TheProgramEndsItsEngineAndLeavesNothingRunning) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        port = EngineTest::FreePort();
        storeSettings([this](ProjectModel& m, ProgramSettings& s) {
            s.ProgramDir = QStringLiteral(HA_BIN_DIR);
            s.DataDir = dataDir();
            s.FirstRun = false;
            m.ProjectFileName = project;
            m.EinstData.AutoLoad = true;
            m.EinstData.Autostart = true;
            m.EinstData.CentTypeName = QStringLiteral("PC");
            m.EinstData.DravxInCent = false;
            m.EinstData.IPDravx = QStringLiteral("127.0.0.1");
            m.EinstData.PortDravx = port;
            m.EinstData.HardwareDisabled = true;
        });
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(HA_BIN_DIR "/Quintordesk"), {});
        ASSERT_TRUE(program.waitForStarted(10000));
        const pid_t pid = pid_t(program.processId());

        // The engine runs as its child once it answers at its port.
        pid_t engine = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000 && program.state() == QProcess::Running) {
            for (pid_t child : Descendants(pid))
                if (Name(child) == "Dravix") engine = child;
            if (engine && LoopbackPortAnswers(port)) break;
            program.waitForReadyRead(100);
        }
        ASSERT_NE(engine, 0) << program.readAll().toStdString();
        ASSERT_TRUE(LoopbackPortAnswers(port));
        const std::vector<pid_t> started = Descendants(pid);

        ::kill(pid, signal);
        // Generous: a loaded machine may take long; a program that hangs never ends.
        EXPECT_TRUE(program.waitForFinished(120000)) << "the program did not end";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();
        for (pid_t child : started)
            EXPECT_FALSE(Alive(child)) << Name(child) << " " << child << " still runs";
        EXPECT_FALSE(LoopbackPortAnswers(port));
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }
}

} // namespace

} // namespace quintor
