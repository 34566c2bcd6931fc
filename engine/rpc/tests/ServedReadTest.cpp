// The engine answers reads of objects, variables and settings over loopback.

#include "testsupport/ServedEngineFixture.h"

using EngineTest::Params;
using XmlRpc::XmlRpcValue;

namespace {

using ServedRead = EngineTest::ServedEngine;

// One request and its exact answer. params is the whole parameter array, so an unset XmlRpcValue()
// stands for a call without parameters.
struct ReadCase {
    const char* method;
    XmlRpcValue params;
    XmlRpcValue expected;
};

// A miss is an ordinary answer here, not a fault: an unknown name gives -1 or an empty text, so
// each row checks both the value and the fault flag.
TEST_F(ServedRead, ReadsAnswerValuesIndicesAndSettings) {
    // Params({""}) is an array holding an empty text and XmlRpcValue("") is the bare text; they
    // are not equal, so the rows fix which one a method answers. The leading number of the list
    // reads picks the form: for LAMP, 1 gives "aus", 2 adds the items as "aus[aus&an&]", 3 puts
    // the item number first as "0[aus&an&]". An empty field ends a list of names, so
    // "LAMP;;DIMMER" never reaches DIMMER.
    const ReadCase cases[] = {
        // value texts; a list object answers its item number
        {"getvarvali", Params({EngineTest::kLamp}), Params({"0"})},
        {"getvarvali", Params({EngineTest::kDimmer}), Params({"12,5"})},
        {"getvarvali", Params({EngineTest::kNote}), Params({"hallo"})},
        {"getvarvali", Params({EngineTest::kHouse}), Params({""})},
        {"getvarvali", Params({99}), Params({""})},
        {"getvarvali", Params({-1}), Params({""})},
        {"getvarvali", XmlRpcValue(), Params({"0"})},
        // object names: exact letter case; another type answers nothing
        {"getobjidx", Params({"DIMMER"}), Params({EngineTest::kDimmer})},
        {"getobjidx", Params({"dimmer"}), Params({-1})},
        {"getobjidx", Params({5}), XmlRpcValue("")},
        // variable names: abc is looked up as abc.abc, a.b as a.b only
        {"getvaridx", Params({"DIMMER"}), Params({EngineTest::kDimmer})},
        {"getvaridx", Params({"DIMMER.DIMMER"}), Params({EngineTest::kDimmer})},
        {"getvaridx", Params({"HAUS.MODUS"}), Params({EngineTest::kHouse})},
        {"getvaridx", Params({"MODUS"}), Params({-1})},
        {"getvaridx", Params({"DIMMER.X"}), Params({-1})},
        {"getvaridx", Params({7}), Params({-1})},
        // lists of names: fields found as given, unknown ones left out, no final ';'
        {"getvarbyname", Params({1, "UNBEKANNT;DIMMER"}), Params({"DIMMER=12,5"})},
        {"getvarbyname", Params({1, "NOTE;LAMP"}), Params({"NOTE=\"hallo\";LAMP=aus"})},
        {"getvarbyname", Params({1, "LAMP;;DIMMER"}), Params({"LAMP=aus"})},
        {"getvarbyname", Params({2, "LAMP"}), Params({"LAMP=aus[aus&an&]"})},
        {"getvarbyname", Params({3, "LAMP"}), Params({"LAMP=0[aus&an&]"})},
        {"getvarbyname", Params({3, "HAUS.MODUS"}), Params({"HAUS.MODUS=0[Tag&Nacht&]"})},
        {"getvarbyname", Params({1, "EMPTY"}), Params({"EMPTY=\"\""})},
        {"getvarbyname", Params({1, "!VERSION"}), Params({"1;Testhaus;01.02.2020;x;4.1-7"})},
        {"getvarbyname", Params({1, "NIX"}), Params({""})},
        {"getvarbyname", Params({"1", "LAMP"}), Params({""})},
        // lists of indices: a non-number reads 0
        {"getvarbyidx", Params({3, "0;1"}), Params({"0=0[aus&an&];1=12,5"})},
        {"getvarbyidx", Params({1, "99;2"}), Params({"2=\"hallo\""})},
        {"getvarbyidx", Params({1, "x"}), Params({"x=aus"})},
        {"getvarbyidx", Params({1, "99"}), Params({""})},
        // settings
        {"getcfgval", Params({"HISTPATH"}), Params({"hist/"})},
        {"getcfgval", Params({"OTHER"}), XmlRpcValue("")},
    };
    for (const ReadCase& c : cases) {
        // Starts at the failing value, so a Call that left the flag untouched would not pass.
        bool fault = true;
        EXPECT_EQ(Call(c.method, c.params, &fault), c.expected) << c.method << " " << c.params.writeXml();
        EXPECT_FALSE(fault) << c.method;
    }
}

// These methods fault on a wrong type instead of answering a miss. The position matters:
// getvarbyname with "1" as its first parameter answers an empty text in the test above, while a
// number as its second one faults here.
TEST_F(ServedRead, TypedParametersOfAnotherTypeAnswerTheTypeErrorFault) {
    const ReadCase cases[] = {
        {"getvarvali", Params({"0"}), {}},
        {"getcfgval", Params({1}), {}},
        {"getvarbyname", Params({"1", 2}), {}},
        {"setobjvalidx", Params({"5", 0, "an"}), {}},
        {"setobjvalname", Params({5, 0, "an", ""}), {}},
        {"createvarlist", Params({1}), {}},
        {"workfile", XmlRpcValue(), {}},
    };
    for (const ReadCase& c : cases) {
        // Starts false, the opposite of the test above, for the same reason.
        bool fault = false;
        XmlRpcValue answer = Call(c.method, c.params, &fault);
        EXPECT_TRUE(fault) << c.method;
        // A fault arrives as a struct, so only its text is compared; the rows leave expected
        // unset.
        EXPECT_EQ(answer["faultString"], XmlRpcValue("type error")) << c.method;
    }
}

} // namespace
