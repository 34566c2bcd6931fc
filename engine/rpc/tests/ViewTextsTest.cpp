// The object records of the client texts by device code and optional field,
// on a project built in the tables.
#include "engine/rpc/served/ViewTexts.h"

#include <gtest/gtest.h>

#include "engine/core/ViewTable.h"
#include "testsupport/engine/ValuesProject.h"

namespace {

using T = TRtValueType;

class ViewTextsTest : public ValuesProject {
protected:
    // The record of the only object, as the 1020 reply carries it.
    static std::string Record() {
        const std::string all = AllObjectsText("X");
        return all.substr(2, all.size() - 3);
    }
    // An int variable of the value v, returned by index.
    static int IntVar(int v) { return IndexOf(AddVar("I" + std::to_string(v), TRtValue::MakeInt(v))); }
};

TEST_F(ViewTextsTest, ValuePartByDeviceCode) {
    const struct {
        const char* name;
        int devCode;
        bool device;
        std::vector<int> sv; // SV= values, each an int variable
        std::string part;    // the record after the BI= number
    } cases[] = {
        {"list item", 0, false, {}, "&2&1"},
        {"1301 with SV 1", 1301, true, {5}, "&2&1"}, // a list item is its number first
        {"1260 without SV", 1260, true, {}, "&2&1"},
        {"1260 with SV 2 and 3", 1260, true, {4, 5, 6}, "&2&1%5%6"},
        {"1405 takes SV 2 to 6", 1405, true, {1, 2, 3, 4, 5, 6, 7}, "&2&1%2%3%4%5%6"},
        {"1250 without device", 1250, false, {4, 5}, "&2&0"},
    };
    for (const auto& c : cases) {
        FreeEngineTables();
        TRtObject& o = AddList("L", 2, c.devCode);
        o.ValueVar->Value = ListItem(1);
        for (int v : c.sv)
            o.ViewFields.edit().SV.push_back(IntVar(v));
        if (c.device) AddDevice(o);
        EXPECT_EQ(Record(), "[0&L& &S&0&0&" + std::to_string(c.devCode) + "&0&0&0;0" + c.part + "]")
            << c.name;
    }
}

TEST_F(ViewTextsTest, ThermostatPartsAndOptionalFields) {
    TRtObject& o = AddValueObject("RAUM", T::rvDouble, 10020);
    o.ValueVar->Value = TRtValue::MakeDouble(21.5);
    o.Kind = 'N';
    o.MinValue = 5;
    o.MaxValue = 30;
    o.Unit = "Grad";
    o.ViewFields.edit().VM = "vm";
    o.ViewFields.edit().SI = "si";
    o.BI = 3;
    o.VI = 1;
    o.ViewFields.edit().VILines = {"V1;a", "V2;b"};
    TRtDevice& d = AddDevice(o);
    TRtFhtData& fht = AttachRecord<TRtFhtData>(d);
    fht.TempVar = IntVar(19);
    fht.WindowVar = IntVar(0);
    fht.ModeVar = -1;
    fht.KOffer = 42;
    d.StatusBits = 200;
    EXPECT_EQ(Record(),
              "[0&RAUM& &N&0&0&10020&0&1&0;3&4&21.50%19%0%%42&SI=[si]&BI=[3]&OU=[Grad]&VI=[V1;a]&VM=vm"
              "&MI=5&MA=30&DS=200]");
    d.Extra.reset();
    EXPECT_EQ(Record(), "[0&RAUM& &N&0&0&10020&0&1&0;3&4&0&SI=[si]&BI=[3]&OU=[Grad]&VI=[V1;a]&VM=vm"
                        "&MI=5&MA=30&DS=200]");
}

TEST_F(ViewTextsTest, TextValueAndObjectWithoutValue) {
    TRtObject& note = AddValueObject("NOTE", T::rvText);
    note.ValueVar->Value = Text("Hallo");
    note.Description = "Notiz";
    auto bare = std::make_unique<TRtObject>();
    bare->Index = 1;
    bare->Name = "BARE";
    bare->Kind = 'S';
    bare->MinValue = 9;
    ObjTable.push_back(std::move(bare));
    EXPECT_EQ(AllObjectsText("ALL"),
              "ALL=[0&NOTE&Notiz&S&0&0&0&0&0&0;0&5&'Hallo'][1&BARE& &S&0&0&0&0&0&0;0&0&0]]");
    EXPECT_EQ(ViewListText(), "(2);");
    EXPECT_EQ(ViewObjectsText("NOTE"), "View not found");
    EXPECT_EQ(ViewValuesText(0), "");
}

} // namespace
