// Programs with file, mail, desktop and engine statements run in the real
// engine; their effects are read over XML-RPC and in the files they write.
// A second home keeps its values in the state file across a stop and start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "common/ByteCodeAssembler.h"
#include "common/EngineFileBuilder.h"
#include "testsupport/TestProject.h"
#include "testsupport/ServedEngineFixture.h"

namespace {

using namespace EngineTest;
using enginefile::ValueType;
using XmlRpc::XmlRpcValue;

// Each object's value variable has the object's index, so oN and vN agree.
struct MacroHome : testproject::Home {
    explicit MacroHome(int port) {
        Loopback(port);
        project.versionLine = enginefile::versionLineFor(false, "statements");
        project.init.historyLevel = 1;
    }
};

// PATH with a folder in front for the scope.
class ScopedPath {
public:
    // The check for null is needed because a std::string must not be built from a null pointer.
    // The old value is kept in full so that the destructor can put it back.
    explicit ScopedPath(const std::string& folder) : old_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        setenv("PATH", (folder + ":" + old_).c_str(), 1);
    }
    ~ScopedPath() { setenv("PATH", old_.c_str(), 1); }
    // A copy would set PATH back when it is destroyed, while the first object's scope is still
    // running.
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;

private:
    std::string old_;
};

// The engine answers with text whatever the variable's type, so numbers and switches are compared
// as "30" or "WAHR".
XmlRpcValue Read(EngineProcess& engine, int index) {
    return engine.call("getvarvali", Params({index}));
}

// Asks up to 500 times with 20 ms between, which makes 10 s of sleep plus the time the calls take.
// Running out of time gives false, not a test failure, so callers must check the result.
bool WaitFor(EngineProcess& engine, int index, const std::string& text) {
    for (int waited = 0; waited < 10000; waited += 20) {
        if (Read(engine, index) == Params({text})) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool WaitUntil(const std::function<bool()>& done) {
    for (int waited = 0; waited < 20000; waited += 20) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Children of parent that have ended and were not collected.
int ZombieChildren(pid_t parent) {
    int zombies = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only the folders in /proc with purely numeric names are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process can end between the listing and this open. The line then stays empty, no ")"
        // is found and the entry is skipped.
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // The program's name stands in parentheses and may itself hold blanks or a ")", so the
        // fields are read from behind the last one. From "12 (a) b) Z 7" the state is Z and the
        // parent 7.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        pid_t ppid = 0;
        if (rest >> state >> ppid && ppid == parent && state == 'Z') ++zombies;
    }
    return zombies;
}

// The two INIT programs run without a call from the test, and QUIT runs only when it is started by
// index at the end. What they did is read from the objects' values and from the files in the
// temporary folder.
TEST(MacroStatementsScenario, FilesMailDesktopAndEngineCommands) {
    TempFolder folder;
    const fs::path out = folder.path() / "out";
    fs::create_directory(out);
    const fs::path bin = folder.path() / "bin";
    fs::create_directory(bin);
    // A stand-in desktop opener that notes how many arguments it got.
    WriteFile(bin / "xdg-open",
              "#!/bin/sh\necho \"$#|$1\" >> \"" + (folder.path() / "opened.txt").string() + "\"\n");
    // Without the execute bit the script would not be run when it is looked up through PATH.
    chmod((bin / "xdg-open").c_str(), 0755);
    WriteFile(out / "werte.txt", ";X=1\r\nLAMPE=WAHR\r\nNIEMAND=3\n");
    WriteFile(out / "log.txt", "alt\n");

    const int port = FreePort();
    MacroHome h(port);
    h.project.config.writeFolder = out.string() + "/";
    // The two names mean the same file, but the "*" makes writeline start it afresh, while the
    // plain name appends.
    const int restart = h.Add("F1", 'T', ValueType::Text, "log.txt*");
    const int same = h.Add("F2", 'T', ValueType::Text, "log.txt");
    // "%<X>" is replaced by the value of X when the line is written, so the file gets "erste 0".
    const int first = h.Add("L1", 'T', ValueType::Text, "erste %<X>");
    const int second = h.Add("L2", 'T', ValueType::Text, "zweite");
    // Of the three lines in this file only LAMPE takes effect: the one for X begins with ";" and
    // is skipped, so X stays 0, and no object is named NIEMAND.
    const int values = h.Add("VALS", 'T', ValueType::Text, "werte.txt");
    const int lamp = h.Add("LAMPE", 'S', ValueType::Bool);
    const int x = h.Add("X", 'N', ValueType::Int, "0");
    const int error = h.Add("FEHLER", 'T', ValueType::Text, "-");
    const int to = h.Add("AN", 'T', ValueType::Text, "a@b.de");
    const int subject = h.Add("BETREFF", 'T', ValueType::Text, "Test");
    const int body = h.Add("TEXT", 'T', ValueType::Text, "Hallo");
    const int count = h.Add("ANZAHL", 'N', ValueType::Int, "0");
    const int exists = h.Add("DA", 'N', ValueType::Int, "0");
    const int gone = h.Add("WEG", 'N', ValueType::Int, "0");
    // Seen from the write folder this leads one level up. The engine must neither write the file
    // nor report it as existing, so WEG ends as 0.
    const int escape = h.Add("FLUCHT", 'T', ValueType::Text, "../flucht.txt");
    // A shell would split this at the blank and the ";" and create a file "pwned". Handed over as
    // a single argument, it reaches the opener unchanged.
    const int command = h.Add("CMD", 'T', ValueType::Text, "a b; touch pwned");
    const int opened = h.Add("GEOEFFNET", 'N', ValueType::Int, "0");
    const int quit = h.Add("ENDE", 'T', ValueType::Text, "beenden");
    // The object with this index receives the text of an error, here that of the mail that found
    // no place.
    h.project.init.generalErrorAlarm = error;
    const auto V = MacroHome::V;
    h.Add("INIT_FILES", 'M', ValueType::Bool, {},
          "writeline " + V(same) + ", " + V(second) +
              ", 1\n"
              "writeline " +
              V(restart) + ", " + V(first) +
              ", 1\n"
              "writeline " +
              V(same) + ", " + V(second) +
              ", 2\n"
              "writeline " +
              V(escape) + ", " + V(second) +
              ", 1\n"
              "readvalues " +
              V(values) +
              "\n"
              "set " +
              V(exists) + " = fileexists(" + V(same) +
              ")\n"
              "set " +
              V(gone) + " = fileexists(" + V(escape) +
              ")\n"
              "set " +
              V(opened) + " = open(" + V(command) +
              ")\n"
              "exec " +
              V(command));
    // A loop that hands over one mail per round and counts afterwards, so a count of 30 means that
    // all 30 were tried, including those that were turned away.
    const int mailer = h.Add("INIT_MAIL", 'M', ValueType::Bool, {},
                             "top: mail " + V(to) + ", " + V(subject) + ", " + V(body) +
                                 "\n"
                                 "set " +
                                 V(count) + " = [" + V(count) +
                                 " + 1]\n"
                                 "if " +
                                 V(count) +
                                 " < 30 then top else done\n"
                                 "done:");
    const int ender = h.Add("QUIT", 'M', ValueType::Bool, {}, "command " + V(quit));
    (void)mailer;

    const fs::path file = folder.path() / "haus.QVP";
    std::string failure;
    ASSERT_TRUE(enginefile::saveEngineFile(file.string(), h.project, {}, &failure)) << failure;
    // Must come before the engine starts, since a child process gets its copy of PATH at that
    // moment.
    ScopedPath path(bin.string());
    EngineProcess engine;
    ASSERT_TRUE(engine.start(folder.path(), file, port)) << engine.output();

    // The mail thread takes one mail every 5 s: 30 tries fill the 21 places
    // even when it takes some of them meanwhile.
    ASSERT_TRUE(WaitFor(engine, count, "30")) << engine.output();
    struct Expect {
        int index;
        const char* text;
    };
    const Expect expected[] = {
        {error, "sendmail-411;INIT_MAIL"},
        {lamp, "WAHR"},
        {x, "0"},
        {exists, "1"},
        {gone, "0"},
        {opened, "1"},
    };
    for (const Expect& e : expected)
        EXPECT_EQ(Read(engine, e.index), Params({e.text})) << e.index;

    // Neither "alt" nor the first "zweite" is left, because the second writeline started the file
    // afresh. The last argument picks the line end: 1 gives "\n", 2 gives "\r\n".
    EXPECT_EQ(ReadFile(out / "log.txt"), "erste 0\nzweite\r\n");
    EXPECT_FALSE(fs::exists(folder.path() / "flucht.txt"));
    // One line from open and one from exec, each with a single argument.
    EXPECT_EQ(ReadFile(folder.path() / "opened.txt"), "1|a b; touch pwned\n1|a b; touch pwned\n");
    EXPECT_FALSE(fs::exists(folder.path() / "pwned"));
    EXPECT_FALSE(fs::exists(out / "pwned"));
    // The openers have ended; the engine collected their exits.
    EXPECT_TRUE(WaitUntil([&] { return ZombieChildren(engine.pid()) == 0; })) << ZombieChildren(engine.pid());

    EXPECT_EQ(engine.call("startmacroidx", Params({ender})), Params({1}));
    // The exit status is read only after the process has ended. A quit asked for by a program is
    // compared with kQuitRequestStatus, unlike the stop() of the next test, which is compared with
    // kQuitStatus.
    ASSERT_TRUE(engine.waitExit(20000)) << engine.output();
    EXPECT_EQ(engine.exitStatus(), EngineProcess::kQuitRequestStatus) << engine.output();
}

TEST(MacroStatementsScenario, SavedValuesSurviveAStopAndStartSilently) {
    TempFolder folder;
    const int port = FreePort();
    MacroHome h(port);
    h.project.config.saveValues = true;
    h.project.config.historyFolder = folder.path().string() + "/";
    const int note = h.Add("NOTIZ", 'T', ValueType::Text, "leer");
    const int level = h.Add("STUFE", 'N', ValueType::Int, "0");
    // An object of kind 'B' is not saved: its 3 must be missing from the state file, and after the
    // restart it is back at the initial 0.
    const int button = h.Add("TASTE", 'B', ValueType::Int, "0");
    const int quote = h.Add("ZITAT", 'T', ValueType::Text, "leer");
    const fs::path file = folder.path() / "haus.QVP";
    std::string failure;
    ASSERT_TRUE(enginefile::saveEngineFile(file.string(), h.project, {}, &failure)) << failure;

    {
        EngineProcess engine;
        ASSERT_TRUE(engine.start(folder.path(), file, port)) << engine.output();
        // A text with a line break that reads like another assignment.
        EXPECT_EQ(engine.call("setobjvalidx", Params({5, note, "eins\nSTUFE=7"})), Params({1}));
        EXPECT_EQ(engine.call("setobjvalidx", Params({5, level, "42"})), Params({1}));
        EXPECT_EQ(engine.call("setobjvalidx", Params({5, button, "3"})), Params({1}));
        EXPECT_EQ(engine.call("setobjvalidx", Params({5, quote, "'Zitat "})), Params({1}));
        // The answer 1 to a set does not show that the value has arrived, so the test waits for it
        // before it stops the engine.
        ASSERT_TRUE(WaitFor(engine, level, "42"));
        ASSERT_TRUE(WaitFor(engine, quote, "'Zitat "));
        ASSERT_TRUE(WaitFor(engine, button, "3"));
        EXPECT_EQ(engine.stop(), EngineProcess::kQuitStatus) << engine.output();
    }
    const std::string state = ReadFile(folder.path() / "haus.###");
    // The line break is saved as a blank. Kept as it was, it would put "STUFE=7" on a line of its
    // own, which would read as a value for STUFE. The "\n" in front of each search text ties it to
    // the start of a line.
    EXPECT_NE(state.find("\nNOTIZ=eins STUFE=7\n"), std::string::npos) << state;
    EXPECT_NE(state.find("\nSTUFE=42\n"), std::string::npos) << state;
    EXPECT_EQ(state.find("TASTE="), std::string::npos) << state;
    // A text with a leading quote and a trailing blank is saved in double quotes, and the second
    // run must give back both characters.
    EXPECT_NE(state.find("\nZITAT=\"'Zitat \"\n"), std::string::npos) << state;
    // Removes the first run's history, so that a row found after the restart can only come from
    // restoring the values.
    fs::remove(folder.path() / "history.hst");

    EngineProcess engine;
    ASSERT_TRUE(engine.start(folder.path(), file, port)) << engine.output();
    // The server answers before the values are restored, one after the other.
    EXPECT_TRUE(WaitFor(engine, note, "eins STUFE=7")) << engine.output();
    EXPECT_TRUE(WaitFor(engine, level, "42")) << engine.output();
    EXPECT_TRUE(WaitFor(engine, quote, "'Zitat ")) << engine.output();
    EXPECT_EQ(Read(engine, button), Params({"0"}));
    const std::string history = ReadFile(folder.path() / "history.hst");
    // Restored values must not be recorded as changes, so the history holds no row with either
    // name.
    EXPECT_EQ(history.find(";STUFE;"), std::string::npos) << history;
    EXPECT_EQ(history.find(";NOTIZ;"), std::string::npos) << history;
    EXPECT_EQ(engine.stop(), EngineProcess::kQuitStatus) << engine.output();
}

} // namespace
