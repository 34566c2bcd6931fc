// A visualisation client's exchange with the real engine: the view list, the
// object definitions and the list-view values, and the time tables written
// back and read again after a restart.

#include "testsupport/ServedEngineFixture.h"
#include "testsupport/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using EngineTest::Params;
using XmlRpc::XmlRpcValue;

// Positions in p.objects: ViewsHome pushes twelve fillers (0 to 11) first, so Licht Flur lands on
// 12, Temperatur on 13, Notiz on 14 and MAKRO on 15. A change in the push order breaks these
// numbers and the expected replies below.
constexpr int kLichtFlur = 12, kTemperatur = 13, kNotiz = 14, kMakro = 15;

enginefile::Project ViewsHome(int port) {
    using namespace enginefile;
    using testproject::Variable;
    Project p = testproject::LoopbackProject(port, "2;Ansichten");
    // Objects name a variable by its position in this list: valueVar 0 is LICHT, 1 is TEMP and 3
    // is NOTIZ, while setValues {2} means SOLL. SOLL belongs to no object (-1), so code 1030
    // reports it as "V(2)=7" and not as "O(...)".
    p.variables = {Variable("LICHT", kLichtFlur, ValueType::ListItem, "1"),
                   Variable("TEMP", kTemperatur, ValueType::Double, "21.5"),
                   Variable("SOLL", -1, ValueType::Int, "7"), Variable("NOTIZ", kNotiz, ValueType::Text, "Hallo")};
    for (int i = 0; i < kLichtFlur; ++i) {
        Object o;
        o.name = "O" + std::to_string(i);
        o.kind = 'S';
        p.objects.push_back(o);
    }
    Object licht;
    licht.name = "Licht Flur";
    licht.kind = 'S';
    licht.valueVar = 0;
    // Item value 0 reads "aus" and 1 reads "an"; the time-table replies below give these texts
    // where the client writes the numbers.
    licht.listText = "L;1Z:aus;2Z:an;";
    licht.places = {"P;A;10;20"};
    // The visual "A;y" matches the place's "A" and comes back with view P; "Q;x" comes back only
    // in the "ALL" reply.
    licht.visuals = {"Q;x", "A;y"};
    licht.timeTable = {{"1", kEveryDay, 25200, 0}};
    p.objects.push_back(licht);
    Object temp;
    temp.name = "Temperatur";
    temp.kind = 'S';
    temp.valueVar = 1;
    temp.unit = "Grad";
    temp.setValues = {2};
    p.objects.push_back(temp);
    Object notiz;
    notiz.name = "Notiz";
    notiz.kind = 'N';
    notiz.valueVar = 3;
    notiz.max = 100;
    p.objects.push_back(notiz);
    Object makro;
    makro.name = "MAKRO";
    makro.kind = 'M';
    p.objects.push_back(makro);
    // Lines that begin with "-" belong to the view above them, so these nine strings make three
    // views: P is 0, Keller 1 and Liste 2. "-ObjCnt" must match the number of "-Obj" lines.
    p.views = {"P;10;20;300;200;bild.jpg;255",
               "Keller",
               "Liste;0;0;400;300;;0",
               "-Vals=Wert",
               "-ColsW=100;80",
               "-Head=Name;Wert",
               "-ObjCnt=2",
               "-Obj=13;2;0;1",
               "-Obj=0;1;0"};
    p.presence = {{kEveryDay, 64800, -1, kLichtFlur, "1", 0, -1}};
    p.macroTimes = {{kEveryDay, 3600, kMakro}};
    return p;
}

class ClientViews : public EngineTest::ServedEngine {
protected:
    // The project must be on disk before the engine starts. If the wait runs out, nothing fails
    // here; the test's own first check does.
    void SetUp() override {
        engineFile = folder.path() / "ansichten.QVP";
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(engineFile.string(), ViewsHome(port), {}, &error)) << error;
        ASSERT_TRUE(engine.start(folder.path(), engineFile, port)) << engine.output();
        // Execution runs once the view codes stop answering "*E".
        for (int waited = 0; waited < 10000 && Command(1000, "") == "*E"; waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // Returns the text of a reply that is an array of exactly one string. Any other shape comes
    // back as its XML in angle brackets, so a comparison fails and shows what really arrived.
    std::string Command(int code, const XmlRpcValue& argument) {
        XmlRpcValue answer = Call("comdravix", Params({code, argument}));
        return answer.type() == XmlRpc::XmlRpcValueType::Array && answer.size() == 1 &&
                       answer[0].type() == XmlRpc::XmlRpcValueType::String
                   ? answer[0].getString()
                   : "<" + answer.writeXml() + ">";
    }
    // Sends the command anew on each try, so use it only for codes that read. The limit counts the
    // sleeps alone; slow calls lengthen it.
    bool WaitForCommand(int code, const std::string& argument, const std::string& expected) {
        for (int waited = 0; waited < 10000; waited += 50) {
            if (Command(code, argument) == expected) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string File(const char* name) const { return EngineTest::ReadFile(folder.path() / name); }
};

// Both records are left without their closing bracket, because each reply appends its own tail,
// such as places and visuals, before closing them.
const std::string kLichtRecord = "[12&Licht Flur& &S&0&0&0&0&0&0;0&2&1&TI=[L;1Z:aus;2Z:an;]";
const std::string kTempRecord = "[13&Temperatur& &S&0&0&0&0&0&0;0&4&21.50&OU=[Grad]";

std::string AllObjects() {
    std::string all = "ALL=";
    for (int i = 0; i < kLichtFlur; ++i)
        all += "[" + std::to_string(i) + "&O" + std::to_string(i) + "& &S&0&0&0&0&0&0;0&0&0]";
    return all + kLichtRecord + "&VI=[Q;x]]" + kTempRecord + "]" +
           "[14&Notiz& &N&0&0&0&0&0&0;0&5&'Hallo'&MI=0&MA=100]" + "[15&MAKRO& &M&0&0&0&0&0&0;0&0&0]" + "]";
}

// Python's xmlrpc.client signs on and fetches the texts; they are compared
// here byte for byte (its XML parser refuses the list-view record's item
// separator, character 7, so the list view is fetched by our client).
TEST_F(ClientViews, PythonClientSignsOnAndReadsViewsObjectsAndValues) {
    // The script cuts the nine characters of "client.py" off its own path to find the folder, so a
    // new name needs a new slice there.
    const fs::path script = folder.path() / "client.py";
    const fs::path output = folder.path() / "replies.txt";
    EngineTest::WriteFile(script,
                          "import sys, xmlrpc.client\n"
                          "s = xmlrpc.client.ServerProxy('http://127.0.0.1:%s/RPC2' % sys.argv[1])\n"
                          "calls = [(1001, '127.0.0.1;4000;V'), (1000, ''), (1010, 'P'), (1010, 'Keller'),\n"
                          "         (1010, 'Nix'), (1020, 'ALL'), (1030, 2), (1030, 1), (1030, 8)]\n"
                          "out = open(sys.argv[0][:-9] + 'replies.txt', 'wb')\n"
                          "for code, arg in calls:\n"
                          "    r = s.comdravix(code, arg)\n"
                          "    assert len(r) == 1, r\n"
                          "    out.write(r[0].encode('cp1252') + b'\\n--\\n')\n");
    const int status =
        RunProgramToEnd({"python3", script.string(), std::to_string(port)}, output.string() + ".err");
    if (status == -1) GTEST_SKIP() << "python3 is not installed";
    ASSERT_EQ(status, 0) << EngineTest::ReadFile(output.string() + ".err");
    // One reply for each entry of the script's calls, in the same order. The last three are code
    // 1030 for view 2 (values), view 1 (no objects) and view 8, which does not exist and gives an
    // empty text.
    const std::string expected[] = {
        "0;2;Ansichten",
        "(16);[P;10;20;300;200;bild.jpg;255];[Keller];[Liste;0;0;400;300;;0];",
        "P=" + kLichtRecord + "&PL=[P;A;10;20]&VI=[A;y]]]",
        "Keller=]",
        "View not found",
        AllObjects(),
        "[O(13)=21.50;V(2)=7;];",
        "[];",
        "",
    };
    std::string joined;
    for (const std::string& e : expected)
        joined += e + "\n--\n";
    EXPECT_EQ(EngineTest::ReadFile(output), joined);

    // The literal is split after "\x07" because a hex escape takes in every hex digit that
    // follows: "\x071" would be one character, not the separator and a "1".
    EXPECT_EQ(Command(1010, "Liste"), "Liste=" + kTempRecord +
                                          "&PL=[]][LI=[2&Wert&100;80&Name;Wert&2&(13;2;0=4\x07" +
                                          "1=3\x07)&(0;1;0=0\x07)]]]");
}

TEST_F(ClientViews, StoppedEngineAnswersStarE) {
    // The "OK" comes before execution has ended, hence the wait for "*E" ahead of the other
    // checks.
    ASSERT_EQ(Command(110, ""), "OK");
    ASSERT_TRUE(WaitForCommand(1000, "", "*E"));
    for (int code : {1010, 1020})
        EXPECT_EQ(Command(code, "P"), "*E") << code;
    EXPECT_EQ(Command(1030, 0), "*E");
    // The time-table codes still answer, from the freed tables.
    EXPECT_TRUE(WaitForCommand(1130, "", "0;")); // once the execution thread has freed them
    // Object 12 had an entry in the project; with the tables freed the answer is a single space,
    // not an empty text.
    EXPECT_EQ(Command(1110, "12"), " ");
}

TEST_F(ClientViews, TimeTablesWrittenByTheClientSurviveARestart) {
    EXPECT_EQ(Command(1110, "12"), "1;12;127&25200&0&an;");
    // The "0" here, like "Object:0" below, counts time tables and not objects: object 0 has none,
    // and the answer is Licht Flur's entry.
    EXPECT_EQ(Call("gettimetable", Params({"0"})), Params({"{Index:0, Item:1;127;25200;0}"}));

    // The client writes the item first and as a number (1&127&28800&0); code 1110 answers with the
    // item last and as text (127&28800&0&an). The write replaces the whole table, so the 25200
    // entry is gone afterwards.
    EXPECT_EQ(Command(1111, "O&Licht Flur&2;1&127&28800&0;0&62&79200&0;"), "");
    // Read without waiting: the file is complete by the time the write is answered. The running
    // table may follow later, hence the wait on the next line.
    EXPECT_EQ(File("ObjTT.TCF"), "O&Licht Flur&2\n1;127;28800;0\n0;62;79200;0\n");
    EXPECT_TRUE(WaitForCommand(1110, "12", "2;12;127&28800&0&an;62&79200&0&aus;"));
    EXPECT_EQ(Call("settimetable", Params({"Object:0,Action:N,Item:1;1;43200;0"})), Params({"OK"}));
    // Action N appends: the count goes from 2 to 3 and the new entry stands last.
    const std::string objects = "O&Licht Flur&3\n1;127;28800;0\n0;62;79200;0\n1;1;43200;0\n";
    EXPECT_EQ(File("ObjTT.TCF"), objects);
    const std::string table = "3;12;127&28800&0&an;62&79200&0&aus;1&43200&0&an;";
    EXPECT_EQ(Command(1110, "12"), table); // at once, not at the scheduler's next step

    EXPECT_EQ(Command(1120, ""), "1;12&127&64800&-1&0&-1&an;");
    // Objects are written by name and read back by index: "Licht Flur" returns as 12, with items 1
    // and 0 as "an" and "aus".
    EXPECT_EQ(Command(1121, "2;127&64800&72000&Licht Flur&1&600&1200;62&25200&-1&Licht Flur&0&0&-1;"), "");
    const std::string presence = "2\n127;64800;72000;Licht Flur;1;600;1200\n62;25200;-1;Licht Flur;0;0;-1\n";
    EXPECT_EQ(File("PSiTT.TCF"), presence);
    const std::string presenceText = "2;12&127&64800&72000&600&1200&an;12&62&25200&-1&0&-1&aus;";
    EXPECT_EQ(Command(1120, ""), presenceText);

    EXPECT_EQ(Command(1131, "1;96&3600&MAKRO;"), "");
    EXPECT_EQ(File("MacTT.TCF"), "1\n96;3600;MAKRO\n");
    EXPECT_EQ(Command(1130, ""), "1;15&96&3600;");

    // The project was saved with 25200 for Licht Flur and 3600 every day for MAKRO, so the replies
    // after the restart can only match if the engine reads back what the client wrote.
    ASSERT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
    ASSERT_TRUE(engine.start(folder.path(), engineFile, port)) << engine.output();
    EXPECT_TRUE(WaitForCommand(1110, "12", table));
    EXPECT_EQ(Command(1120, ""), presenceText);
    EXPECT_EQ(Command(1130, ""), "1;15&96&3600;");
    // Loading must leave the three files as they were, byte for byte.
    EXPECT_EQ(File("ObjTT.TCF"), objects);
    EXPECT_EQ(File("PSiTT.TCF"), presence);
    EXPECT_EQ(File("MacTT.TCF"), "1\n96;3600;MAKRO\n");
}

} // namespace
