// The variable list and the file methods: texts with escapes, files written,
// renamed and deleted inside the engine's folders only, and the end request.

#include "testsupport/ServedEngineFixture.h"

using EngineTest::Params;
using EngineTest::ReadFile;
using EngineTest::WriteFile;
using XmlRpc::XmlRpcValue;
namespace fs = std::filesystem;

namespace {

using ServedFile = EngineTest::ServedEngine;

// One line per variable, in index order, as the engine answers them, each ending in "&". The
// literals with \xDC are split because a hex escape takes every hex digit that follows: "\xDCCHE"
// would read the C of CHE as part of the number.
const std::string kListLines[] = {
    "0;LAMP.LAMP(Flur;0;1;2;[aus;an;];&",
    "1;DIMMER.DIMMER(R=5T=tt);1;1;4;;&",
    "2;NOTE.NOTE(Info(;T=nt));0;1;5;;&",
    "3;HAUS.MODUS;0;0;2;[Tag;Nacht;];&",
    "4;BLIND.BLIND;0;1;2;[auf;zu;];&",
    "5;PREIS$1.PREIS$1;0;1;3;;Modul A&",
    "6;K\xDC"
    "CHE.K\xDC"
    "CHE;0;1;5;;&",
    "7;EMPTY.EMPTY;0;1;5;;&",
};

// The line end follows the last line too. An empty lineEnd gives the one unbroken string of the
// text answers, "\r\n" the body of the written file.
std::string JoinedList(const std::string& lineEnd) {
    std::string list;
    for (const std::string& line : kListLines)
        list += line + lineEnd;
    return list;
}

TEST_F(ServedFile, CreateVarListAnswersTheListAsText) {
    // "*", an empty name and no parameter at all ask for the same thing: the code 2 and the raw
    // list.
    EXPECT_EQ(Call("createvarlist", Params({"*"})), Params({2, JoinedList("")}));
    EXPECT_EQ(Call("createvarlist", Params({""})), Params({2, JoinedList("")}));
    EXPECT_EQ(Call("createvarlist", XmlRpcValue()), Params({2, JoinedList("")}));

    // "#" answers with code 3 and escapes the text: byte DC becomes "$U" and a plain "$" is
    // doubled, so PREIS$1 arrives as PREIS$$1 and cannot be mistaken for an escape.
    XmlRpcValue escaped = Call("createvarlist", Params({"#"}));
    ASSERT_EQ(escaped[0], XmlRpcValue(3));
    const std::string text = escaped[1].asString();
    EXPECT_NE(text.find("5;PREIS$$1.PREIS$$1;0;1;3;;Modul A&"), std::string::npos) << text;
    EXPECT_NE(text.find("6;K$UCHE.K$UCHE;0;1;5;;&"), std::string::npos) << text;
    EXPECT_EQ(text.find('\xDC'), std::string::npos);
}

// The caller names a plain file of the write folder (here the working
// folder); a folder part, "..", or one of the engine's own files (the engine
// file, its state file, the time tables, the logs) is refused and leaves the
// file as it was.
TEST_F(ServedFile, CreateVarListWritesPlainNamesOfTheWriteFolderOnly) {
    // The file, unlike the text answer, opens with a line holding the number of variables.
    const std::string expected = std::to_string(EngineTest::kFixtureVars) + "\r\n" + JoinedList("\r\n");
    EXPECT_EQ(Call("createvarlist", Params({"liste.txt"})), Params({1}));
    EXPECT_EQ(ReadFile(folder.path() / "liste.txt"), expected);

    EngineTest::TempFolder outside;
    // The third path would lead back into the write folder once "nix/.." is resolved, yet it is
    // refused as well: a folder part is enough, wherever it ends.
    const fs::path escapes[] = {outside.path() / "liste.txt", folder.path() / ".." / "liste.txt",
                                folder.path() / "nix" / ".." / "liste3.txt", folder.path() / "hist" / "liste2.txt",
                                folder.path() / "fehlt" / "liste.txt"};
    for (const fs::path& path : escapes) {
        EXPECT_EQ(Call("createvarlist", Params({path.string()})), Params({0})) << path;
        EXPECT_FALSE(fs::exists(path)) << path;
    }
    // Known contents are set down before the refused calls, so that an overwrite would show in the
    // comparisons below.
    WriteFile(folder.path() / "ObjTT.TCF", "tt");
    const std::string engineBefore = ReadFile(engineFile);
    // The engine file is refused in either spelling of its case, and a backslash counts as a
    // folder separator too.
    for (const char* own : {"haus.QVP", "HAUS.qvp", "haus.###", "ObjTT.TCF", "PSiTT.TCF", "MacTT.TCF", "syslog.txt",
                            "history.hst", "DRAVIX.CFG", "..", ".", "a\\b.txt"}) {
        EXPECT_EQ(Call("createvarlist", Params({own})), Params({0})) << own;
    }
    EXPECT_EQ(ReadFile(engineFile), engineBefore);
    EXPECT_EQ(ReadFile(folder.path() / "ObjTT.TCF"), "tt");
    EXPECT_FALSE(fs::exists(folder.path() / "haus.###"));
    // A link in the write folder is not followed.
    fs::create_symlink(engineFile, folder.path() / "link.txt");
    // The name itself is plain, so only a look at the file behind it can refuse it; writing
    // through the link would replace the engine file.
    EXPECT_EQ(Call("createvarlist", Params({"link.txt"})), Params({0}));
    EXPECT_EQ(ReadFile(engineFile), engineBefore);
}

TEST_F(ServedFile, WorkFileRenamesAndDeletesInsideTheEngineFolders) {
    EngineTest::TempFolder outside;
    const fs::path a = folder.path() / "a.txt";
    const fs::path b = folder.path() / "b.txt";
    const fs::path foreign = outside.path() / "fremd.txt";
    WriteFile(a, "a");
    WriteFile(foreign, "f");
    struct Case {
        XmlRpcValue params;
        XmlRpcValue expected;
        bool aExists, bExists;
    };
    // The rows build on each other and must keep their order: the second turns a.txt into b.txt,
    // which the later rows use. An unknown verb answers 0 and touches nothing, and deleting b.txt
    // a second time answers -1 because it is gone.
    const Case cases[] = {
        {Params({"ren", a.string()}), Params({-1}), true, false},
        {Params({"ren", "a.txt", "b.txt"}), Params({0}), false, true},
        {Params({"ren", "b.txt", foreign.string()}), Params({-1}), false, true},
        {Params({"ren", "b.txt", "../b.txt"}), Params({-1}), false, true},
        {Params({"xyz", "b.txt"}), Params({0}), false, true},
        {Params({"del", foreign.string()}), Params({-1}), false, true},
        {Params({"del", "b.txt"}), Params({0}), false, false},
        {Params({"del", "b.txt"}), Params({-1}), false, false},
        {Params({"del"}), Params({-1}), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call("workfile", c.params), c.expected) << c.params.writeXml();
        EXPECT_EQ(fs::exists(a), c.aExists) << c.params.writeXml();
        EXPECT_EQ(fs::exists(b), c.bExists) << c.params.writeXml();
    }
    EXPECT_TRUE(fs::exists(foreign));
    // an empty parameter list comes only in the Bin framing; XML sends none at all
    EXPECT_EQ(engine.call("workfile", Params({}), nullptr, true), Params({-1}));
}

TEST_F(ServedFile, WorkFileDeletesTheOpenHistoryWhichStartsAfresh) {
    EXPECT_EQ(Call("setvarbyname", Params({"DIMMER=1"})), Params({1}));
    // Without this entry in the old history, its absence at the end would prove nothing.
    ASSERT_NE(History().find(";DIMMER;1,0;"), std::string::npos);
    EXPECT_EQ(Call("workfile", Params({"del", "hist/history.hst"})), Params({0}));
    EXPECT_FALSE(fs::exists(folder.path() / "hist" / "history.hst"));
    // The set after the deletion has to create the file anew; it then holds 2,0 but no longer 1,0.
    EXPECT_EQ(Call("setvarbyname", Params({"DIMMER=2"})), Params({1}));
    const std::string history = History();
    EXPECT_EQ(history.find(";DIMMER;1,0;"), std::string::npos) << history;
    EXPECT_NE(history.find(";DIMMER;2,0;"), std::string::npos) << history;
}

TEST_F(ServedFile, WorkFileEndQuitsTheEngine) {
    EXPECT_EQ(Call("workfile", Params({"end", ""})), Params({0}));
    // The exit status below means something only once the process has ended, hence the ASSERT.
    ASSERT_TRUE(engine.waitExit(10000));
    EXPECT_EQ(engine.exitStatus(), EngineTest::EngineProcess::kQuitRequestStatus) << engine.output();
    stopped = true;
}

} // namespace
