// A simulated app against the real engine: sign-on with the scrambled text,
// the data lists and the snapshot byte for byte, polled changes, sets,
// program starts and sign-off, all through "appreq".

#include "common/ByteCodeAssembler.h"
#include "common/LineScramble.h"
#include "testsupport/ServedEngineFixture.h"

#include <set>
#include <thread>

using EngineTest::Params;
using XmlRpc::XmlRpcValue;

namespace {

using enginefile::ValueType;
namespace fs = std::filesystem;

const std::string kSignOnText = "Geheim-42";
const std::string kVersion = "1;Apphaus;01.02.2020;x;4.1-7";
const std::string kGroups = "Licht;Heizung";

// Object indices of the app home; each object's value variable is named NAME.NAME.
enum AppObject : int { kThermo, kBlind, kColour, kRain, kButton, kTime, kMacro, kCounter, kNote };
constexpr int kCounterVar = 16;

enginefile::Project AppHome(int port) {
    using namespace enginefile;
    Project p;
    p.config.centralAddress = "127.0.0.1";
    p.config.ownAddress = "127.0.0.1";
    p.config.ownRpcPort = port;
    p.config.noCentralRegistration = true;
    p.config.version = kVersion;
    p.config.groups = kGroups;
    p.config.appSignOn = kSignOnText;
    p.config.historyFolder = "hist/";
    p.init.sysLog = true;
    p.init.fivio = kMacro;

    auto variable = [&p](std::string name, int owner, bool value, ValueType type, std::string start,
                         int flags = 0) {
        Variable v;
        v.name = std::move(name);
        v.owner = owner;
        v.objectValue = value;
        v.flags = flags;
        v.type = type;
        v.startValue = std::move(start);
        p.variables.push_back(v);
        return static_cast<int>(p.variables.size()) - 1;
    };
    auto object = [&p, &variable](std::string name, char kind, ValueType type, std::string start) -> Object& {
        Object o;
        o.name = name;
        o.kind = kind;
        o.valueVar =
            variable(name + "." + name, static_cast<int>(p.objects.size()), true, type, std::move(start));
        o.setValues = {o.valueVar};
        p.objects.push_back(o);
        return p.objects.back();
    };

    Object& thermo = object("THERMO", 'N', ValueType::Double, "21.5");
    thermo.description = "Thermostat Bad";
    thermo.groups = {"Heizung"};
    thermo.deviceCode = 10011;
    thermo.decimals = 1;
    thermo.min = 5;
    thermo.max = 30;
    thermo.si = "t1";
    thermo.setValues.push_back(variable("THERMO.H", kThermo, false, ValueType::Int, "55", 8));

    Object& blind = object("ROLLO", 'S', ValueType::ListItem, "1");
    blind.description = "Rollo K\xFC"
                        "che";
    blind.listText = "Rollo;1Z:auf;2Z:zu;";
    blind.max = 2;
    blind.deviceCode = 1301;

    Object& colour = object("FARBE", 'S', ValueType::ListItem, "0");
    colour.description = "Farblicht";
    colour.groups = {"Licht", "Flur"};
    colour.listText = "Farbe;1Z:aus;2Z:an;";
    colour.max = 2;
    colour.deviceCode = 1400;
    for (int i = 1; i <= 5; ++i)
        p.objects[kColour].setValues.push_back(
            variable("FARBE." + std::to_string(i), kColour, false, ValueType::Int, "0"));
    Device lamp;
    lamp.address = "LAMP01";
    lamp.datapoint = "LEVEL";
    lamp.bt = 600;
    p.objects[kColour].devices.push_back(lamp);

    Object& rain = object("REGEN", 'N', ValueType::Double, "2.5");
    rain.description = "Regen";
    rain.deviceCode = 55;
    rain.hk = 55;
    rain.ht = 2;
    rain.decimals = 1;
    rain.min = 0;
    rain.max = 100;
    for (int i = 1; i <= 3; ++i)
        p.objects[kRain].setValues.push_back(
            variable("REGEN." + std::to_string(i), kRain, false, ValueType::Double, "0"));
    Device gauge;
    gauge.address = "RAIN01";
    gauge.datapoint = "RAIN";
    p.objects[kRain].devices.push_back(gauge);

    Object& button = object("TASTER", 'S', ValueType::ListItem, "0");
    button.description = "Klingel";
    button.listText = "Taster;1Z:kurz;2Z:lang;";
    button.max = 2;
    button.setValues.clear();

    Object& time = object("ZEIT", 'T', ValueType::DateTime, "1000"); // 1970: long ago
    time.description = "Letzte Meldung";
    time.bi = 4;
    time.max = 0;

    Object& macro = object("MAKRO", 'M', ValueType::Bool, "");
    macro.code = bytecode::assemble("set v" + std::to_string(kCounterVar) + " = 42");
    macro.max = 0;
    macro.setValues.clear();
    for (const char* name : {"ZAEHLER", "NOTIZ"}) {
        Object& o = name[0] == 'Z' ? object(name, 'N', ValueType::Int, "3")
                                   : object(name, 'T', ValueType::Text, "hallo");
        o.max = 1000;
        o.setValues.clear();
    }

    Module house;
    house.name = "Haus";
    house.mkn = "Zentrale";
    house.msy = 2000;
    house.moduleId = 6110;
    house.objects = {kThermo, kBlind, kColour};
    p.modules.push_back(house);
    Module cellar;
    cellar.name = "Keller";
    cellar.mkn = "Zaehler";
    cellar.msy = 2000;
    cellar.moduleId = 2755; // reported as 2750
    cellar.objects = {kRain, kButton, kTime};
    p.modules.push_back(cellar);
    return p;
}

std::string Fields(std::initializer_list<std::string> fields) {
    std::string out;
    for (const std::string& f : fields)
        out += (out.empty() ? "" : "%08") + f;
    return out;
}

// A variable record of a value part.
std::string Var(const std::string& name, const char* kind, const char* keyword, const std::string& tail) {
    return "%07" + Fields({name, "-", "-", kind, keyword, tail});
}

struct ExpectedRecord {
    std::string head; // "%07" NA= ... class, without the code
    std::string code, codeFilter1;
    std::string si;
    std::string values;

    std::string Record(int filter) const {
        std::string out = head + "%08" + (filter == 1 ? codeFilter1 : code);
        if ((filter & 2) != 0) out += "%08" + (si.empty() ? "" : si + "%08");
        return out + values;
    }
};

std::vector<ExpectedRecord> ExpectedRecords() {
    const std::string temp = "-50%0850%081%081%08-51";
    const std::string rainHigh = "0%0880%081%081%08-55", rainLow = "0%0840%081%081%08-55";
    return {
        {"%07" + Fields({"THERMO", "Thermostat Bad", "Heizung|", "N", "TEMP", "5", "30", "1", "3"}), "10011",
         "10010", "t1",
         Var("THERMO.THERMO", "N", "TEMP", temp) + Var("THERMO.H", "N", "HUMI", "0%08100%081%081%08-53")},
        {"%07" + Fields({"ROLLO",
                         "Rollo K\xFC"
                         "che",
                         "", "S", "Rollo", "0", "2", "auf;zu;", "3"}),
         "1301", "1301", "", Var("ROLLO.ROLLO", "N", "PERC", "0%08100%080%083%08-30")},
        {"%07" + Fields({"FARBE", "Farblicht", "Licht|Flur|", "S", "Farbe", "0", "2", "aus;an;", "3"}),
         "1400", "1400", "",
         Var("FARBE.1", "N", "-", "0%081%080;1;%083%08-0") +
             Var("FARBE.2", "N", "-", "0%08255%080;%083%08-0") +
             Var("FARBE.3", "N", "-", "0%0865535%080;%083%08-0") +
             Var("FARBE.4", "N", "-", "0%0865535%080;%083%08-0") +
             Var("FARBE.5", "N", "-", "2000%086500%080;%083%08-0")},
        {"%07" + Fields({"REGEN", "Regen", "", "N", "RAIN", "0", "100", "1", "1"}), "55", "55", "",
         Var("REGEN.REGEN", "N", "RAIN", rainHigh) + Var("REGEN.1", "N", "RAIN", rainLow) +
             Var("REGEN.2", "N", "RAIN", rainHigh) + Var("REGEN.3", "N", "RAIN", rainLow)},
        // a "Taster" type reports DC= 1 and class 2
        {"%07" + Fields({"TASTER", "Klingel", "", "S", "Taster", "0", "2", "kurz;lang;", "2"}), "1", "1", "",
         ""},
        {"%07" + Fields({"ZEIT", "Letzte Meldung", "", "T", "0", "0", "0", "", "3"}), "0", "0", "",
         Var("ZEIT.ZEIT", "S", "DATETIME", "0%080%081%081%08-5")},
        {"%07" + Fields({"MAKRO", " ", "", "M", "0", "0", "0", "", "2"}), "0", "0", "", ""},
        {"%07" + Fields({"ZAEHLER", " ", "", "N", "0", "0", "1000", "0", "3"}), "0", "0", "", ""},
        {"%07" + Fields({"NOTIZ", " ", "", "T", "0", "0", "1000", "", "3"}), "0", "0", "", ""},
    };
}

std::string ExpectedList(int filter) {
    const std::vector<ExpectedRecord> r = ExpectedRecords();
    auto own = [&](int i, const std::string& name) {
        return name + "%07%07%07" + r[i].Record(filter) + "%06";
    };
    std::string out;
    if (filter == 1)
        out += own(kThermo, "THERMO") + own(kBlind, "ROLLO") + "Haus%072000%07Zentrale%076110" +
               r[kColour].Record(filter) + "%06";
    else
        out += "Haus%072000%07Zentrale%076110" + r[kThermo].Record(filter) + r[kBlind].Record(filter) +
               r[kColour].Record(filter) + "%06";
    out += "Keller%072000%07Zaehler%072750" + r[kRain].Record(filter) + r[kButton].Record(filter) +
           r[kTime].Record(filter) + "%06";
    return out + own(kMacro, "MAKRO") + own(kCounter, "ZAEHLER") + own(kNote, "NOTIZ");
}

class ServedApp : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(folder.path() / "hist");
        const fs::path file = folder.path() / "apps.QVP";
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(file.string(), AppHome(port), {}, &error)) << error;
        ASSERT_TRUE(engine.start(folder.path(), file, port)) << engine.output();
        // The engine initialisation frees every connection: apps sign on after it.
        const fs::path log = folder.path() / "hist" / "syslog.txt";
        for (int waited = 0; waited < 20000; waited += 20) {
            if (EngineTest::ReadFile(log).find("SLS - Start") != std::string::npos) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        FAIL() << "the execution thread did not start";
    }
    void TearDown() override {
        EXPECT_EQ(engine.stop(), EngineTest::EngineProcess::kQuitStatus) << engine.output();
    }

    std::string App(int id, int code, const std::string& data = {}) {
        XmlRpcValue answer = engine.call("appreq", Params({id, code, data}));
        if (answer.type() != XmlRpc::XmlRpcValueType::Array || answer.size() != 1)
            return "<" + answer.writeXml() + ">";
        return answer[0].getString();
    }
    int SignOn() { return std::stoi(App(0, 1, ScrambleText(kSignOnText, 23))); }
    // Polls code 31 until the collected changes hold text, for up to 10 s.
    std::string PollUntil(int id, const std::string& text) {
        std::string collected;
        for (int waited = 0; waited < 10000 && collected.find(text) == std::string::npos; waited += 20) {
            collected += App(id, 31);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return collected;
    }

    EngineTest::TempFolder folder;
    int port = EngineTest::FreePort();
    EngineTest::EngineProcess engine;
};

TEST_F(ServedApp, SignOnSignOffAndTheIdCheck) {
    EXPECT_EQ(App(0, 1, ScrambleText("Geheim-43", 23)), "-1");
    EXPECT_EQ(App(0, 1, kSignOnText), "-1") << "the text travels scrambled";
    std::set<int> ids;
    for (int i = 0; i < 6; ++i) {
        const int id = SignOn();
        EXPECT_GE(id, 2);
        EXPECT_LE(id, 65534);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 6u);
    EXPECT_EQ(App(0, 1, ScrambleText(kSignOnText, 5, 'q')), "-2") << "six fresh apps hold every connection";

    int guessed = 2;
    while (ids.count(guessed) != 0)
        ++guessed;
    for (int code : {2, 64}) // two wrong ids: free (more of them slow the address, below)
        EXPECT_EQ(App(guessed, code, "ZAEHLER=1"), "*ERROR ID") << code;

    for (int id : ids) { // every connection, the sixth included, answers
        EXPECT_EQ(App(id, 4), kVersion + "V3.70");
        EXPECT_EQ(App(id, 9), kGroups);
        EXPECT_EQ(App(id, 99), "0");
    }
    const int first = *ids.begin();
    EXPECT_EQ(App(first, 2), "0");
    // The app's own lapsed id is no guess: asked with it again and again, its
    // right sign-on text still gets in.
    for (int code : {31, 2, 31, 64})
        EXPECT_EQ(App(first, code), "*ERROR ID") << code;
    const int again = SignOn();
    EXPECT_GE(again, 2);
    EXPECT_EQ(App(again, 2), "0");
    // Three wrong ids (the right sign-on forgot the two before) slow this
    // address: its sign-on text is not even checked until the wait is over.
    while (ids.count(guessed) != 0 || guessed == again)
        ++guessed;
    for (int wrong = 0; wrong < 3; ++wrong)
        EXPECT_EQ(App(guessed, 31), "*ERROR ID");
    EXPECT_EQ(App(0, 1, ScrambleText(kSignOnText, 23)), "-1");
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const int next = SignOn();
    EXPECT_GE(next, 2);
    EXPECT_EQ(ids.count(next), 0u);
    EXPECT_EQ(App(0, 0), "0");
}

TEST_F(ServedApp, DataListsAndSnapshotMatchTheObjects) {
    const int id = SignOn();
    EXPECT_EQ(App(id, 8), ExpectedList(1));
    EXPECT_EQ(App(id, 10), ExpectedList(3));
    EXPECT_EQ(App(id, 11), ExpectedList(3)) << "filter 7 lists as filter 3";
    EXPECT_EQ(App(id, 24), "THERMO=21.500000%06THERMO.H=55%06ROLLO=1%06FARBE=0%06REGEN=2.500000%06TASTER=0%06"
                           "ZEIT=\" \"%06MAKRO=\"FALSCH\"%06ZAEHLER=3%06NOTIZ=\"hallo\"%06");
}

TEST_F(ServedApp, ChangesOfSetsAndProgramsArePolled) {
    const int id = SignOn();
    ASSERT_EQ(App(id, 24).substr(0, 6), "THERMO");
    EXPECT_EQ(App(id, 31), "");
    EXPECT_EQ(engine.call("setvarbyname", Params({"NOTIZ=\"a<<b\";ROLLO=0"})), Params({1}));
    EXPECT_EQ(App(id, 31), "NOTIZ=\"a\r\nb\"%06ROLLO=0%06");
    EXPECT_EQ(App(id, 31), "");

    EXPECT_EQ(App(id, 64, "ZAEHLER=5;THERMO=19,5"), "1");
    EXPECT_EQ(App(id, 31), "ZAEHLER=5%06THERMO=19.500000%06");
    EXPECT_EQ(App(id, 64, "ZAEHLER=6;UNBEKANNT=1"), "*ERROR 1");
    EXPECT_EQ(App(id, 65, "NIEMAND=1"), "*ERROR 2");
    EXPECT_EQ(App(id, 65, "MAKRO=egal"), "1");
    EXPECT_EQ(PollUntil(id, "ZAEHLER=42%06"), "ZAEHLER=6%06ZAEHLER=42%06");

    EXPECT_NE(
        App(id, 24).find("ROLLO=0%06FARBE=0%06REGEN=2.500000%06TASTER=0%06ZEIT=\" \"%06MAKRO=\"FALSCH\"%06"
                         "ZAEHLER=42%06"),
        std::string::npos);
    EXPECT_EQ(App(id, 2), "0");
    EXPECT_EQ(App(id, 31), "*ERROR ID");
}

TEST_F(ServedApp, ChangesBeyondTheLimitOverflowUntilThePoll) {
    const int id = SignOn();
    // Entries of a 600-character text are cut to 512 characters: 523 with the
    // name and the separators, so 245 of them fill the 128000 characters.
    const std::string a(600, 'a'), b(600, 'b');
    for (int call = 0; call < 5; ++call) {
        std::string sets;
        for (int i = 0; i < 30; ++i)
            sets += "NOTIZ=\"" + a + "\";NOTIZ=\"" + b + "\";";
        sets.pop_back();
        ASSERT_EQ(engine.call("setvarbyname", Params({sets})), Params({1}));
    }
    EXPECT_EQ(App(id, 31), "*OVERFLOW");
    EXPECT_EQ(App(id, 31), "");
    EXPECT_EQ(App(id, 64, "ZAEHLER=7"), "1");
    EXPECT_EQ(App(id, 31), "ZAEHLER=7%06");
}

} // namespace
