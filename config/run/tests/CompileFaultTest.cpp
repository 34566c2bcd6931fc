// The compile run's faults: a missing compiler, stale outputs, a success without an engine
// file, project folders with dots, the jump to a faulty macro line and a cancelled wait.
#include "config/run/tests/RunTestSupport.h"

#include "config/run/RunFiles.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace quintor {

namespace {

using namespace RunTest;

// A program folder of the test's own: fake programs as scripts, real ones linked in.
class ProgramFolder {
public:
    ProgramFolder() = default;
    // The mode 0755 matters: TRunController::startProgram reports a file without the execute bit
    // as not found, just like a missing one. The body runs under /bin/sh and gets the arguments
    // the program was started with as $1, $2 and so on.
    void script(const std::string& name, const std::string& body) {
        const fs::path p = folder_.path() / name;
        WriteFile(p, "#!/bin/sh\n" + body + "\n");
        ::chmod(p.c_str(), 0755);
    }
    // The link is made even when its target does not exist, so the tests that use a real program
    // first check EngineTest::ProgramPath and skip if it is not built.
    void link(const std::string& name) {
        fs::create_symlink(EngineTest::ProgramPath(name), folder_.path() / name);
    }
    QString dir() const { return Q(folder_.path()); }
    fs::path path() const { return folder_.path(); }

private:
    TempFolder folder_;
};

class CompileFault : public ::testing::Test {
protected:
    // The program folder starts empty: a test that calls neither script() nor link() runs without
    // a compiler. The data folder is the project folder itself, which
    // AProjectWithoutFolderLiesInTheDataFolder relies on.
    void SetUp() override {
        BuildHome(h_.model, Q(project_.path() / "Haus.SPG"), EngineTest::FreePort());
        h_.settings.DataDir = Q(project_.path());
        h_.settings.ProgramDir = programs_.dir();
    }
    bool Exists(const char* name) const { return fs::exists(project_.path() / name); }

    // Members are destroyed in reverse order, so the harness goes before the two folders its
    // settings point to.
    TempFolder project_;
    ProgramFolder programs_;
    Harness h_;
};

// A project folder without the right to write in it: the compile says so in one
// message (the save's), and nothing is left behind.
TEST_F(CompileFault, AnUnwritableFolderIsSaidOnce) {
    const QString dir = Q(project_.path());
    // taken away, or (as root, whom rights do not stop) the folder made immutable
    const bool root = ::geteuid() == 0;
    // Both branches yield true on failure: chattr through a non-zero result, which also covers a
    // chattr that cannot be started, and setPermissions through its negated false.
    if (root ? QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), dir}) != 0
             : !QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner))
        GTEST_SKIP() << "the folder cannot be made unwritable here";
    // The guard also runs when a skip or a failed ASSERT leaves the test early. It gives the
    // rights back before the fixture's project_ is destroyed, since files in an unwritable folder
    // cannot be removed.
    const auto restore = qScopeGuard([&] {
        if (root)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), dir});
        else
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    // Changed rights alone prove little, as a file system may accept them without enforcing them,
    // so a real attempt to create a file decides.
    if (QFile probe(dir + QStringLiteral("/probe")); probe.open(QIODevice::WriteOnly))
        GTEST_SKIP() << "the folder stays writable";
    auto run = h_.controller();
    EXPECT_FALSE(RunToEnd(*run, [&] { run->CompileProject(1); }));
    ASSERT_EQ(h_.prompts.shown.size(), 1u) << h_.prompts.all().toStdString();
    EXPECT_TRUE(h_.prompts.shown[0].text.startsWith(QStringLiteral("Keine Schreibrechte in %1").arg(dir)))
        << h_.prompts.all().toStdString();
    EXPECT_FALSE(Exists("Act_File.$$$"));
}

TEST_F(CompileFault, AMissingCompilerIsNamed) {
    auto run = h_.controller();
    EXPECT_FALSE(RunToEnd(*run, [&] { run->CompileProject(1); }));
    ASSERT_EQ(h_.prompts.shown.size(), 1u);
    EXPECT_EQ(h_.prompts.shown[0].kind, MessageKind::Error);
    EXPECT_TRUE(h_.prompts.shown[0].text.contains(programs_.dir() + QStringLiteral("/ZephCompile")))
        << h_.prompts.all().toStdString();
    EXPECT_TRUE(Exists("Act_File.$$$")); // the work file was written (mode 1), nothing else
    EXPECT_FALSE(Exists("Haus.QVP"));
}

// The fake compiler writes its list file into the folder of its second argument. The list says
// SUCCESS, but no Act_File.QVE lies beside it, so the run has to check for the engine file itself
// and not rely on the list.
TEST_F(CompileFault, SuccessWithoutAnEngineFileFails) {
    // A compiler that claims success and leaves no engine file.
    programs_.script("ZephCompile", "printf 'SUCCESS\\r\\n' > \"$(dirname \"$2\")/Act_File.LST\"");
    auto run = h_.controller();
    EXPECT_FALSE(RunToEnd(*run, [&] { run->CompileProject(1); }));
    EXPECT_EQ(h_.log.messageListShown, 1);
    EXPECT_TRUE(h_.log.pgmMessages.isEmpty());
    EXPECT_FALSE(Exists("Haus.QVP"));
    EXPECT_TRUE(h_.settings.CurExeFile.isEmpty());
    // The newest message is the last entry, at count() - 1; it must name the file that was
    // expected.
    EXPECT_TRUE(h_.model.SysMsgList.text(h_.model.SysMsgList.count() - 1).contains(QStringLiteral("Act_File.QVE")));
}

TEST_F(CompileFault, StaleOutputsAreDeletedBeforeTheCompilerRuns) {
    // Outputs of an earlier run, and a compiler that dies before writing any.
    WriteFile(project_.path() / "Act_File.LST", "SUCCESS\r\n");
    WriteFile(project_.path() / "Act_File.QVE", "old engine file");
    WriteFile(project_.path() / "Haus.LST", "SUCCESS\r\n");
    // The shell kills itself, so it leaves neither a list nor a normal exit code. Whatever output
    // exists after the run could only be the files written above.
    programs_.script("ZephCompile", "kill -9 $$");
    auto run = h_.controller();
    EXPECT_FALSE(RunToEnd(*run, [&] { run->CompileProject(1); }));
    EXPECT_FALSE(Exists("Act_File.QVE"));
    EXPECT_FALSE(Exists("Act_File.LST"));
    EXPECT_FALSE(Exists("Haus.QVP"));
    // The message names Haus.LST as not found although the test wrote one, which shows that this
    // stale copy was deleted too. Had it stayed, its SUCCESS could pass for this run's result.
    ASSERT_EQ(h_.prompts.shown.size(), 1u);
    EXPECT_EQ(h_.prompts.shown[0].text,
              QStringLiteral("Datei %1 nicht gefunden").arg(Q(project_.path() / "Haus.LST")));
}

TEST_F(CompileFault, OnlyTheFilesOwnExtensionIsReplaced) {
    if (!fs::exists(EngineTest::ProgramPath("ZephCompile"))) GTEST_SKIP() << "ZephCompile is not built";
    programs_.link("ZephCompile");
    // The folder name carries the project extension in its middle. A replacement over the whole
    // path that ignores case would turn x.spg.d/Haus.SPG into x.LST.d/Haus.LST.
    const fs::path folder = project_.path() / "x.spg.d";
    fs::create_directory(folder);
    h_.model.ProjectFileName = Q(folder / "Haus.SPG");
    auto run = h_.controller();
    ASSERT_TRUE(RunToEnd(*run, [&] { run->CompileProject(1); })) << h_.prompts.all().toStdString();
    EXPECT_TRUE(fs::exists(folder / "Haus.QVP"));
    EXPECT_TRUE(fs::exists(folder / "Haus.LST"));
    EXPECT_EQ(h_.settings.CurExeFile, Q(folder / "Haus.QVP"));
    // Nothing beside the folder: no "x.LST.d" or the like.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(project_.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"x.spg.d"});
}

TEST_F(CompileFault, AProjectWithoutFolderLiesInTheDataFolder) {
    if (!fs::exists(EngineTest::ProgramPath("ZephCompile"))) GTEST_SKIP() << "ZephCompile is not built";
    programs_.link("ZephCompile");
    // The bare name has no folder part. The run must complete it with DataDir and store the full
    // path back in the model, not just use it for the outputs.
    h_.model.ProjectFileName = QStringLiteral("NEU.SPG");
    auto run = h_.controller();
    ASSERT_TRUE(RunToEnd(*run, [&] { run->CompileProject(1); })) << h_.prompts.all().toStdString();
    EXPECT_EQ(h_.model.ProjectFileName, Q(project_.path() / "NEU.SPG"));
    EXPECT_TRUE(Exists("NEU.QVP"));
}

TEST_F(CompileFault, ASyntaxErrorOpensTheObjectEditorAtItsLine) {
    if (!fs::exists(EngineTest::ProgramPath("ZephCompile"))) GTEST_SKIP() << "ZephCompile is not built";
    programs_.link("ZephCompile");
    TPSObj* taster = h_.model.ObjList.find(QStringLiteral("Taster"));
    ASSERT_NE(taster, nullptr);
    taster->AnwList.setText(1, QStringLiteral("-Licht setzen auf \"an"));
    auto run = h_.controller();
    EXPECT_FALSE(RunToEnd(*run, [&] { run->CompileProject(1); }));
    ASSERT_EQ(h_.log.jumps.size(), 1u) << h_.model.SysMsgList.count();
    EXPECT_EQ(h_.log.jumps[0].object, QStringLiteral("Taster"));
    EXPECT_EQ(h_.log.jumps[0].line, 2);
    EXPECT_TRUE(h_.log.jumps[0].message.startsWith(QStringLiteral("Syntaxfehler in Zeile: Licht setzen auf")))
        << h_.log.jumps[0].message.toStdString();
    EXPECT_TRUE(h_.log.jumps[0].message.contains(QStringLiteral(" - Fehlendes Hochkomma")));
    // The jump replaces the other reports: with the object editor opened, neither the message list
    // nor a prompt may appear.
    EXPECT_EQ(h_.log.messageListShown, 0);
    EXPECT_TRUE(h_.prompts.shown.empty());
    EXPECT_FALSE(Exists("Haus.QVP"));
}

TEST_F(CompileFault, WithoutAnObjectEditorTheSyntaxErrorIsListed) {
    if (!fs::exists(EngineTest::ProgramPath("ZephCompile"))) GTEST_SKIP() << "ZephCompile is not built";
    programs_.link("ZephCompile");
    // This line fails for another reason than an open quote: it names an object the home does not
    // have.
    h_.model.ObjList.find(QStringLiteral("Taster"))->AnwList.setText(1, QStringLiteral("-Lampe einschalten"));
    RunHooks hooks = h_.hooks();
    // An empty hook stands for a main window without an object editor; the fault must then reach
    // the user through the message list, with the summary in entry 0 and the faulty line in entry
    // 1.
    hooks.goToObj = nullptr;
    auto run = h_.controller(std::move(hooks));
    EXPECT_FALSE(RunToEnd(*run, [&] { run->CompileProject(1); }));
    EXPECT_EQ(h_.log.messageListShown, 1);
    ASSERT_GE(h_.model.SysMsgList.count(), 2);
    EXPECT_EQ(h_.model.SysMsgList.text(0), QStringLiteral("FEHLER: 1 Fehler"));
    EXPECT_TRUE(h_.model.SysMsgList.text(1).endsWith(QStringLiteral(" - Objektname nicht gefunden")))
        << h_.model.SysMsgList.text(1).toStdString();
}

TEST_F(CompileFault, ACancelledWaitEndsTheCompiler) {
    // Because of exec, sleep takes over the shell's process and the noted pid. Without it, sleep
    // would be a child that could outlive the shell the pid belongs to.
    programs_.script("ZephCompile", "echo $$ > \"$(dirname \"$2\")/compiler.pid\"; exec sleep 60");
    h_.cancelWait = true;
    auto run = h_.controller();
    EXPECT_FALSE(RunToEnd(*run, [&] { run->CompileProject(1); }));
    EXPECT_EQ(h_.log.waitsShown, 1);
    EXPECT_TRUE(h_.prompts.shown.empty());
    const std::string pid = ReadFile(project_.path() / "compiler.pid");
    // The cancel may come before the script has written its pid; then there is no process to look
    // for.
    if (!pid.empty()) {
        // Signal 0 sends nothing and only asks whether the process exists. An ended child that has
        // not been waited for still counts as existing, so the run must also have collected it.
        EXPECT_NE(::kill(std::stoi(pid), 0), 0) << "the compiler still runs";
    }
}

TEST_F(CompileFault, ClicksWhileACommandRunsAreDropped) {
    programs_.script("ZephCompile", "exec sleep 60");
    RunHooks hooks = h_.hooks();
    // The hook needs the controller, and the controller is built from the hooks. The pointer is
    // therefore filled in after construction, before the run that first polls the hook.
    TRunController* self = nullptr;
    int polls = 0;
    // The user clicks every command while the compiler runs, then cancels.
    hooks.waitCancelled = [&] {
        self->WizardBtClick();
        self->RunTBtnClick();
        self->EndUlmoBtClick();
        self->StartTransfer();
        EXPECT_FALSE(self->CompileProject(1));
        // The first poll answers false and the second true, so the clicks arrive in two rounds
        // before the cancel.
        return ++polls >= 2;
    };
    auto run = h_.controller(std::move(hooks));
    self = run.get();
    RunToEnd(*run, [&] { run->WizardBtClick(); });
    // One wait window and two polls mean that no click opened a second run, neither at once nor
    // queued until the first had ended.
    EXPECT_EQ(h_.log.waitsShown, 1);
    EXPECT_EQ(polls, 2);
    EXPECT_FALSE(run->busy());
    EXPECT_FALSE(run->engine().running());
}

// No compiler is put into the program folder, so the wizard's first step fails; the engine start
// that would follow must not happen.
TEST_F(CompileFault, TheWizardStopsAtAFailedCompile) {
    auto run = h_.controller();
    RunToEnd(*run, [&] { run->WizardBtClick(); });
    EXPECT_FALSE(run->PCUlmoActive());
    EXPECT_FALSE(h_.model.CodeCompiled);
    EXPECT_FALSE(run->engine().running());
}

} // namespace

} // namespace quintor
