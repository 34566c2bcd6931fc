// Sets of variables and objects change what the next read answers and what
// the history records; object sets travel through the input queue.

#include "testsupport/ServedEngineFixture.h"

using EngineTest::Params;
using XmlRpc::XmlRpcValue;

namespace {

using ServedSet = EngineTest::ServedEngine;

// The leading 1 asks for the plain text form, so a list variable reads as "LAMP=an" without its
// items.
XmlRpcValue ReadNames(const char* names) {
    return Params({1, names});
}

// LAMP is set by item number and read back as text: 1 becomes "an" by name, while getvarvali still
// answers "1". The history holds the item text too, and NOTE without the quotes it has in the
// read.
TEST_F(ServedSet, SetVarByNameChangesTheNextReadAndTheHistory) {
    EXPECT_EQ(Call("setvarbyname", Params({"DIMMER=21,5;NOTE=\"neu\";LAMP=1"})), Params({1}));
    EXPECT_EQ(Call("getvarbyname", ReadNames("DIMMER;NOTE;LAMP")),
              Params({"DIMMER=21,5;NOTE=\"neu\";LAMP=an"}));
    EXPECT_EQ(Call("getvarvali", Params({EngineTest::kLamp})), Params({"1"}));
    const std::string history = History();
    EXPECT_NE(history.find(";DIMMER;21,5;"), std::string::npos) << history;
    EXPECT_NE(history.find(";NOTE;neu;"), std::string::npos) << history;
    EXPECT_NE(history.find(";LAMP;an;"), std::string::npos) << history;
}

// Fields are applied from left to right and earlier ones are kept: LAMP=1 takes effect, UNBEKANNT
// stops the list and DIMMER stays at 12,5. The negative answer gives the position of the failing
// field, -2 for the second and -1 for the first. A parameter that is no text answers 0.
TEST_F(ServedSet, SetVarByNameStopsAtTheFirstUnknownName) {
    EXPECT_EQ(Call("setvarbyname", Params({"LAMP=1;UNBEKANNT=1;DIMMER=3"})), Params({-2}));
    EXPECT_EQ(Call("getvarbyname", ReadNames("LAMP;DIMMER")), Params({"LAMP=an;DIMMER=12,5"}));
    EXPECT_EQ(Call("setvarbyname", Params({"NIX=1"})), Params({-1}));
    EXPECT_EQ(Call("setvarbyname", Params({7})), Params({0}));
}

TEST_F(ServedSet, SetVarByNameFieldForms) {
    struct Case {
        const char* assignments;
        const char* read;
        const char* expected;
    };
    // The rows run in order on the same variables, and some expect what an earlier row left:
    // "NOTE=" must still read "rein" from the first row, and "LAMP=zz" must keep the "an" set just
    // before. Reordering them changes the expected texts.
    const Case cases[] = {
        {"NOTE=\\rein\\", "NOTE", "NOTE=\"rein\""},
        {"NOTE=", "NOTE", "NOTE=\"rein\""}, // empty: nothing set
        {"LAMP=\"an\"", "LAMP", "LAMP=an"}, // quoted: looked up by item name
        {"LAMP=zz", "LAMP", "LAMP=an"},     // no number: nothing set
        {"LAMP=0", "LAMP", "LAMP=aus"},
        {"HAUS.MODUS=1", "HAUS.MODUS", "HAUS.MODUS=Nacht"},
        {"BLIND=*s", "BLIND", "BLIND=auf"}, // a stop mark, no value
        {"PREIS$1=42", "PREIS$1", "PREIS$1=42"},
    };
    for (const Case& c : cases) {
        // The answer is 1 even where nothing was set, so only the read that follows tells the two
        // apart.
        EXPECT_EQ(Call("setvarbyname", Params({c.assignments})), Params({1})) << c.assignments;
        EXPECT_EQ(Call("getvarbyname", ReadNames(c.read)), Params({c.expected})) << c.assignments;
    }
}

TEST_F(ServedSet, SetVarByIdxSetsByIndex) {
    struct Case {
        const char* assignments;
        const char* read;
        const char* expected;
    };
    // These rows build on each other as well. Unlike the set by name, a bad field does not stop or
    // fail the call: in the last row the bad value, the unknown indices 99 and -1 and the field
    // without "=" are all passed over, the answer is still 1, and the read shows the values of the
    // rows before.
    const Case cases[] = {
        {"1=7,5;2=\"x y\"", "1;2", "1=7,5;2=\"x y\""},
        {"0=\"an\"", "0", "0=an"}, // quoted text on a list variable: the item's name
        {"0=0", "0", "0=aus"},
        {"0=zz;99=1;-1=1;1", "0;1", "0=aus;1=7,5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call("setvarbyidx", Params({c.assignments})), Params({1})) << c.assignments;
        EXPECT_EQ(Call("getvarbyidx", Params({1, c.read})), Params({c.expected})) << c.assignments;
    }
    EXPECT_EQ(Call("setvarbyidx", Params({1})), Params({0}));
}

// The answer 1 comes before the object has changed, so the new value has to be waited for; a
// direct read could still see the old one. DIMMER takes "30" and reads "30,0", with the one
// decimal added.
TEST_F(ServedSet, ObjectSetsReachTheObjectThroughTheEngineCycle) {
    EXPECT_EQ(Call("setobjvalidx", Params({5, EngineTest::kLamp, "an"})), Params({1}));
    EXPECT_TRUE(WaitForAnswer("getvarvali", Params({EngineTest::kLamp}), Params({"1"})));
    EXPECT_EQ(Call("setobjvalname", Params({5, "DIMMER", "30", ""})), Params({1}));
    EXPECT_TRUE(WaitForAnswer("getvarvali", Params({EngineTest::kDimmer}), Params({"30,0"})));
    // Read only after both waits, when both sets have taken effect.
    const std::string history = History();
    EXPECT_NE(history.find(";LAMP;an;"), std::string::npos) << history;
    EXPECT_NE(history.find(";DIMMER;30,0;"), std::string::npos) << history;
}

TEST_F(ServedSet, ObjectSetAnswersForSlotsSourcesAndEmptyValues) {
    struct Case {
        const char* method;
        XmlRpcValue params;
        XmlRpcValue expected;
    };
    // The two methods refuse the same source differently: source 2 answers -9 by index but -1 by
    // name. An empty value answers a bare empty text from both, not an array. Names need their
    // exact letter case, so "lamp" is unknown.
    const Case cases[] = {
        {"setobjvalidx", Params({12, EngineTest::kLamp, "an"}), Params({0})},  // slot never signed on
        {"setobjvalidx", Params({19, EngineTest::kLamp, "an"}), Params({-9})}, // no such source
        {"setobjvalidx", Params({5, EngineTest::kLamp, ""}), XmlRpcValue("")},
        {"setobjvalidx", Params({2, EngineTest::kLamp, "an"}), Params({-9})}, // a device report's kind
        {"setobjvalidx", Params({0, EngineTest::kLamp, "an"}), Params({-9})},
        {"setobjvalname", Params({5, "NIX", "an", ""}), Params({-1})},
        {"setobjvalname", Params({5, "lamp", "an", ""}), Params({-1})},
        {"setobjvalname", Params({5, "LAMP", "", ""}), XmlRpcValue("")},
        {"setobjvalname", Params({0, "LAMP", "an", ""}), Params({-1})}, // would change nothing
        {"setobjvalname", Params({1, "LAMP", "an", ""}), Params({-1})},
        {"setobjvalname", Params({2, "LAMP", "an", ""}), Params({-1})},
        {"setobjvalname", Params({4, "LAMP", "an", ""}), Params({-1})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.method, c.params), c.expected) << c.method << c.params.writeXml();
    // none of them was queued: a later set is the only change
    EXPECT_EQ(Call("setobjvalidx", Params({5, EngineTest::kDimmer, "1"})), Params({1}));
    // This wait gives the LAMP check its force: sets travel through a queue, so reading LAMP
    // straight after the table could pass merely because a wrongly queued set had not arrived yet.
    EXPECT_TRUE(WaitForAnswer("getvarvali", Params({EngineTest::kDimmer}), Params({"1,0"})));
    EXPECT_EQ(Call("getvarvali", Params({EngineTest::kLamp})), Params({"0"}));
}

TEST_F(ServedSet, StartMacroIdxAnswersByParameterType) {
    struct Case {
        XmlRpcValue params;
        XmlRpcValue expected;
    };
    // A whole number is taken as an index, and one outside the objects answers -1. A text is
    // looked up as a name, but a known name answers 0, not 1; an unknown one answers -1. Other
    // types and a call without parameters answer 0.
    const Case cases[] = {
        {Params({EngineTest::kLamp}), Params({1})},
        {Params({99}), Params({-1})},
        {Params({-1}), Params({-1})},
        {Params({"LAMP"}), Params({0})},
        {Params({"NIX"}), Params({-1})},
        {Params({1.5}), Params({0})},
        {XmlRpcValue(), Params({0})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call("startmacroidx", c.params), c.expected) << c.params.writeXml();
}

} // namespace
