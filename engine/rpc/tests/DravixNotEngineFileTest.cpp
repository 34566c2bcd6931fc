// The real engine on a file that is no engine file (a project file, a text,
// an empty file, a compiled file cut short) and with words it does not take:
// one line on standard error, an exit value that says it, and no port.

#include <fstream>

#include "engine/core/start/EngineMain.h"
#include "testsupport/RpcTestSupport.h"
#include "testsupport/ServedEngineFixture.h"

namespace {

void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Runs the engine on the file until it ends by itself; false when it ran on.
bool RunToEnd(EngineTest::EngineProcess& engine, const std::filesystem::path& folder,
              const std::filesystem::path& file, int port) {
    engine.noHardware = false;
    if (engine.start(folder, file, port, true)) return false; // it listened
    return engine.waitExit(20000);
}

TEST(DravixNotEngineFile, EndsWithOneLineNamingTheFileAndOpensNoPort) {
    EngineTest::TempFolder folder;
    const int port = EngineTest::FreePort();
    enginefile::Project project = EngineTest::FixtureHome(port);
    std::string error;
    const std::filesystem::path whole = folder.path() / "whole.QVP";
    ASSERT_TRUE(enginefile::saveEngineFile(whole.string(), project, {}, &error)) << error;
    const std::string text = EngineTest::ReadFile(whole);
    const std::size_t init = text.find("\n@INIT") + 1; // after the line feed before it
    ASSERT_GT(init, 0u);
    std::size_t cut = text.size() / 2;
    while (text[cut - 1] == '\n')
        ++cut;

    const struct {
        const char* name;
        std::string content; // empty with copy: the example's project file
        bool copy;
        const char* what;
    } cases[] = {
        {"Haus.SPG", {}, true, "(eine Projektdatei? mit Quintordesk compilieren)"},
        {"notes.txt", "Einkaufsliste\nMilch\n", false, "(eine Textdatei)"},
        {"plain.SPG", ".\r\nKAMBRELL\r\n#CS#\r\n@Config\r\n", false,
         "(eine Projektdatei? mit Quintordesk compilieren)"},
        {"empty.QVP", "", false, "(eine leere Datei)"},
        {"newlines.QVP", "\n\r\n\n", false, "(eine leere Datei)"},
        {"cut.QVP", text.substr(0, cut), false, "(abgeschnitten? mit Quintordesk neu compilieren)"},
        {"head.QVP", text.substr(0, init), false, "(abgeschnitten? mit Quintordesk neu compilieren)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = folder.path() / c.name;
        if (c.copy)
            std::filesystem::copy_file(std::string(HA_SOURCE_DIR) + "/examples/home/Haus.SPG", file,
                                       std::filesystem::copy_options::overwrite_existing);
        else
            WriteText(file, c.content);
        EngineTest::EngineProcess engine;
        ASSERT_TRUE(RunToEnd(engine, folder.path(), file, port)) << engine.output();
        EXPECT_EQ(engine.exitStatus(), NotEngineFileResult);
        EXPECT_EQ(engine.output(), "Dravix: " + file.string() + " ist keine Engine-Datei " + c.what + "\n");
        // Nothing started: no port, no files beside it.
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "syslog.txt"));
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "ObjTT.TCF"));
    }
}

// The engine trusts a file as far as its own counts: cut at any line end it
// is refused as cut short before any port opens; whole, it runs, also when
// its last line lacks the line feed.
TEST(DravixNotEngineFile, AFileCutAtALineEndIsRefusedAndOneWithoutItsLastLineFeedRuns) {
    EngineTest::TempFolder folder;
    const int port = EngineTest::FreePort();
    std::string error;
    const std::filesystem::path whole = folder.path() / "whole.QVP";
    ASSERT_TRUE(enginefile::saveEngineFile(whole.string(), EngineTest::FixtureHome(port), {}, &error)) << error;
    const std::string text = EngineTest::ReadFile(whole);
    const std::filesystem::path file = folder.path() / "cut.QVP";
    int cuts = 0;
    for (std::size_t end = text.find("\n@INIT"); end + 1 < text.size(); end = text.find('\n', end + 1)) {
        SCOPED_TRACE(text.substr(0, end + 1));
        WriteText(file, text.substr(0, end + 1));
        EngineTest::EngineProcess engine;
        ASSERT_TRUE(RunToEnd(engine, folder.path(), file, port)) << engine.output();
        EXPECT_EQ(engine.exitStatus(), NotEngineFileResult);
        EXPECT_EQ(engine.output(), "Dravix: " + file.string() +
                                       " ist keine Engine-Datei (abgeschnitten? mit Quintordesk neu compilieren)\n");
        ++cuts;
    }
    EXPECT_GT(cuts, 10);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "syslog.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "ObjTT.TCF"));

    WriteText(file, text.substr(0, text.size() - 2)); // without its "\r\n"
    EngineTest::EngineProcess engine;
    ASSERT_TRUE(engine.start(folder.path(), file, port)) << engine.output();
    EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
}

TEST(DravixNotEngineFile, SurplusWordsAreNamedAndRefused) {
    EngineTest::TempFolder folder;
    const int port = EngineTest::FreePort();
    const std::filesystem::path file = folder.path() / "home.QVP";
    std::string error;
    ASSERT_TRUE(enginefile::saveEngineFile(file.string(), EngineTest::FixtureHome(port), {}, &error))
        << error;
    const struct {
        std::vector<std::string> words;
        const char* named;
    } cases[] = {{{"NOHDW", "b"}, "b"}, {{"b", "c"}, "b c"}, {{"nohdw"}, "nohdw"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        EngineTest::EngineProcess engine;
        engine.extraArguments = c.words;
        ASSERT_TRUE(RunToEnd(engine, folder.path(), file, port)) << engine.output();
        EXPECT_EQ(engine.exitStatus(), 2);
        EXPECT_NE(engine.output().find(std::string("Dravix: arguments not understood: ") + c.named + "\n"),
                  std::string::npos)
            << engine.output();
    }
}

} // namespace
