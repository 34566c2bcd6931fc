// "setmacro": the parameter text and source file, then a copy of the real
// engine with a stand-in compiler beside it (or none) on the fixture home.
#include "common/ByteCodeAssembler.h"
#include "engine/rpc/served/SetMacro.h"
#include "testsupport/ServedEngineFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace EngineTest;
using XmlRpc::XmlRpcValue;

TEST(SetMacroText, SourceFileAndRefusals) {
    struct Case {
        const char* text;
        const char* file; // null: refused
        const char* source; // null: a prepared file
    };
    // The object name is put in upper case, Latin-1 letters included (\xE4 becomes \xC4), and
    // serves both as the @Object line and as the file name. Each piece of Source between
    // semicolons becomes one *P= line, and an empty piece ends it, so "a;;b" keeps only "a". The
    // outer braces may be missing, and Settings leaves no trace in the source. With #file as the
    // object, Action names the file and keeps its letter case.
    const Case cases[] = {
        {"{Object:Hall lamp,Action:x,Settings:s,Source:line one;line two}", "HALL LAMP.SPD",
         "@Object=HALL LAMP\n#CREATE\n*P=line one\n*P=line two\n@C\n"},
        {"Object:Hall,Action:x,Source:a;;b", "HALL.SPD", "@Object=HALL\n#CREATE\n*P=a\n@C\n"},
        {"Object:Hall,Action:x", "HALL.SPD", "@Object=HALL\n#CREATE\n@C\n"},
        {"Object:k\xE4se,Action:x,Source:a", "K\xC4SE.SPD", "@Object=K\xC4SE\n#CREATE\n*P=a\n@C\n"},
        {"{Object:#file,Action:Prepared.spd}", "Prepared.spd", nullptr},
        {"Object:Hall,Source:a;b", nullptr, nullptr},        // no action
        {"Action:x,Source:a;b", nullptr, nullptr},           // no object
        {"Object:A,", nullptr, nullptr},                     // 8 characters
        {"Object:a/b,Action:x,Source:a", nullptr, nullptr},  // leaves the folder
        {"Object:..,Action:x,Source:a", nullptr, nullptr},
        {"Object:#FILE,Action:../x.SPD", nullptr, nullptr},
        {"Object:#FILE,Action:/tmp/x.SPD", nullptr, nullptr},
        {"Object:#FILE,Action:x", nullptr, nullptr},         // no room for the extension
    };
    for (const Case& c : cases) {
        const std::optional<TSetMacroRequest> r = ReadSetMacroText(c.text);
        if (!c.file) {
            EXPECT_FALSE(r) << c.text;
            continue;
        }
        // Stops the test here, since the lines below dereference the result.
        ASSERT_TRUE(r) << c.text;
        EXPECT_EQ(r->SourceFile, c.file) << c.text;
        EXPECT_EQ(r->SourceText.has_value(), c.source != nullptr) << c.text;
        if (c.source && r->SourceText) {
            EXPECT_EQ(*r->SourceText, c.source) << c.text;
        }
    }
    // The explicit length keeps the NUL inside the text. Built from the literal alone, the string
    // would end after "Object:a" and be refused for its missing action instead.
    EXPECT_FALSE(ReadSetMacroText(std::string("Object:a\0b,Action:x", 20)));
}

// The stand-in compiler: notes its call, then acts by the source file's name.
constexpr const char* kFakeCompiler = R"sh(#!/bin/sh
echo "$1|$2|$DRAVIX_ENGINE_FILE|$(pwd)" >> compiler-calls.txt
case "$2" in
  FAIL*) cp "$PREPARED_ADDON" "${2%???}QVD"; exit 1;;
  SLOW*) sleep 8;;
  STALE*) exit 0;;
esac
cp "$PREPARED_ADDON" "${2%???}QVD"
)sh";

// A program for PREIS$1 that sets its own value to 42, its variable linked by name.
std::string PreparedAddOn() {
    std::vector<std::uint8_t> code = bytecode::assemble("    set v-1 = 42\n");
    // The reference to variable -1 is found in the code as four 0xFF bytes, -1 in 32 bits. The
    // place of the first match goes into the link below, which ties that reference to PREIS$1.
    int offset = -1;
    for (size_t i = 0; i + 4 <= code.size(); ++i)
        if (code[i] == 0xFF && code[i + 1] == 0xFF && code[i + 2] == 0xFF && code[i + 3] == 0xFF) {
            offset = static_cast<int>(i);
            break;
        }
    enginefile::AddOnFile file;
    enginefile::AddOnObject o;
    o.name = "PREIS$1";
    o.code = code;
    o.links = {"V,PREIS$1,PREIS$1," + std::to_string(offset)};
    file.objects = {o};
    return enginefile::writeAddOnFile(file);
}

// Runs the engine from a program folder of its own, because the two tests differ in whether a
// compiler lies beside it. A test calls Start before anything else; TearDown then also requires
// that the engine ends with its normal quit status.
class SetMacroProcess : public ::testing::Test {
protected:
    // Copies the engine into its own program folder, with the stand-in compiler when asked.
    void Start(bool withCompiler) {
        const fs::path bin = programs_.path();
        fs::copy_file(ProgramPath("Dravix"), bin / "Dravix");
        if (withCompiler) {
            WriteFile(bin / "Pravel", kFakeCompiler);
            fs::permissions(bin / "Pravel", fs::perms::owner_all);
        }
        WriteFile(programs_.path() / "prepared.QVD", PreparedAddOn());
        fs::create_directory(folder_.path() / "hist");
        engineFile_ = folder_.path() / "haus.QVP";
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(engineFile_.string(), FixtureHome(port_), {}, &error)) << error;
        engine_.program = (bin / "Dravix").string();
        // The script inherits this path and copies the prepared file to the name of its source
        // with the last three characters replaced, so PREIS$1.SPD gives PREIS$1.QVD.
        engine_.extraEnvironment = {"PREPARED_ADDON=" + (programs_.path() / "prepared.QVD").string()};
        ASSERT_TRUE(engine_.start(folder_.path(), engineFile_, port_)) << engine_.output();
    }
    void TearDown() override { EXPECT_EQ(engine_.stop(), EngineProcess::kQuitStatus) << engine_.output(); }

    XmlRpcValue SetMacro(const std::string& object) {
        return engine_.call("setmacro", Params({"{Object:" + object + ",Action:neu,Source:-x}"}));
    }

    // Looks every 50 ms and gives up after about 9 s, which leaves room for the engine's 5 s limit
    // on a compiler run.
    bool WaitForOutput(const std::string& text, int ms = 9000) {
        for (int waited = 0; waited < ms; waited += 50) {
            if (engine_.output().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Members are destroyed in reverse order, so engine_ goes before the folders it runs in; keep
    // it declared after them.
    TempFolder programs_, folder_;
    int port_ = FreePort();
    fs::path engineFile_;
    EngineProcess engine_;
};

TEST_F(SetMacroProcess, CompilerResultsDecideTheMerge) {
    Start(true);
    // A stale add-on file of an earlier run is deleted, never merged.
    WriteFile(folder_.path() / "STALE.QVD", PreparedAddOn());
    // OK says only that the request was taken. How the compiler fared shows later in the engine's
    // output, so the three requests go out first and their messages are awaited afterwards.
    EXPECT_EQ(SetMacro("Slow"), Params({"OK"}));
    // This run leaves a complete add-on file and then exits with 1, so the exit status has to
    // prevent the merge, not a missing file.
    EXPECT_EQ(SetMacro("Fail"), Params({"OK"}));
    // This run exits with 0 but writes nothing; the file planted above would pass for its result
    // if it were still there.
    EXPECT_EQ(SetMacro("Stale"), Params({"OK"}));
    EXPECT_TRUE(WaitForOutput("failed on FAIL.SPD (status 1); nothing merged")) << engine_.output();
    EXPECT_TRUE(WaitForOutput("wrote no add-on file STALE.QVD")) << engine_.output();
    EXPECT_FALSE(fs::exists(folder_.path() / "STALE.QVD"));
    // The script sleeps 8 s here, beyond the engine's limit of 5 s.
    EXPECT_TRUE(WaitForOutput("took longer than 5 s on SLOW.SPD")) << engine_.output();
    // Nothing of the failed runs was merged: PREIS$1 still has no program.
    EXPECT_EQ(engine_.call("startmacroidx", Params({static_cast<int>(kPrice)})), Params({1}));
    // The prepared program would have set 42, so the 7 shows that none of it got in, although the
    // start itself answered 1.
    EXPECT_EQ(engine_.call("getvarbyname", Params({1, "PREIS$1"})), Params({"PREIS$1=7"}));

    // No pattern of the script matches this name, so it goes straight to the copy and exits with
    // 0.
    EXPECT_EQ(SetMacro("Preis$1"), Params({"OK"}));
    EXPECT_EQ(ReadFile(folder_.path() / "PREIS$1.SPD"), "@Object=PREIS$1\n#CREATE\n*P=-x\n@C\n");
    for (int waited = 0; waited < 9000 && !fs::exists(folder_.path() / "PREIS$1.QVD"); waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The merge follows the compiler within the engine's next cycles.
    bool ran = false;
    // The start is repeated in every round because one made before the merge changes nothing; the
    // value turns to 42 only once the program is in.
    for (int waited = 0; waited < 9000 && !ran; waited += 100) {
        engine_.call("startmacroidx", Params({static_cast<int>(kPrice)}));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ran = engine_.call("getvarbyname", Params({1, "PREIS$1"})) == Params({"PREIS$1=42"});
    }
    EXPECT_TRUE(ran) << engine_.output();
    const std::string calls = ReadFile(folder_.path() / "compiler-calls.txt");
    // The compiler gets "D" and the bare source file name as arguments, the engine file through
    // its environment, and the project folder as its working folder.
    EXPECT_NE(calls.find("D|PREIS$1.SPD|" + engineFile_.string() + "|" + folder_.path().string() + "\n"),
              std::string::npos)
        << calls;
    // A refused text and a parameter that is no text both answer "ERROR" as a plain value, not as
    // a fault.
    EXPECT_EQ(engine_.call("setmacro", Params({"Object:A,"})), Params({"ERROR"}));
    EXPECT_EQ(engine_.call("setmacro", Params({42})), Params({"ERROR"}));
}

// The caller still gets OK without a compiler, so the engine's output is the only place where the
// skipped merge shows.
TEST_F(SetMacroProcess, WithoutACompilerNothingIsMerged) {
    Start(false);
    EXPECT_EQ(SetMacro("Preis$1"), Params({"OK"}));
    EXPECT_TRUE(WaitForOutput("Pravel not found; PREIS$1.SPD is not merged")) << engine_.output();
}

} // namespace
