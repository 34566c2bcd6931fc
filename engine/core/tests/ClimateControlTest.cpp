/*
 * Drives HeatingControl, CoolingControl and ThermostatControl on a small room and checks the
 * heater, cooler and set point they leave behind. Build creates the room with its device record
 * and linked lists; a test then sets the set point and record fields, calls a control function and
 * reads the states back. The record carries values from one call to the next, above all
 * LastSwitchTemp, which holds back an early second switch. Calls within a test therefore depend on
 * their order, and the table-driven tests build a new room for each case.
 */
#include "engine/core/values/ClimateControl.h"

#include "testsupport/engine/ValuesProject.h"

namespace {

using VT = TRtValueType;

// A room with a thermostat record, a temperature variable, a heater and a
// cooler linked by its climate link.
class ClimateControlTest : public ValuesProject {
protected:
    // The device code chooses the record: 10020 sets fht, any other code sets rec. The other
    // pointer is left as it was, so a test may only use the one that fits its code. After
    // FreeEngineTables, Build has to run again before the pointers are used.
    void Build(int devCode = 10010) {
        room = &AddValueObject("Wohnen", VT::rvDouble, devCode);
        TRtDevice& device = AddDevice(*room);
        temp = &AddVar("Temperatur", TRtValue::MakeDouble(20.0), room);
        heater = &AddList("Heizung", 2);
        cooler = &AddList("Kuehlung", 2);
        // The link refers to heater and cooler by object index, so both must exist before it is
        // filled.
        device.ClimateLink = TRtClimateLink{heater->Index, 0, cooler->Index, 0};
        if (devCode == 10020) {
            fht = &AttachRecord<TRtFhtData>(device);
            fht->TempVar = IndexOf(*temp);
        } else {
            rec = &AttachRecord<TRtThermostatData>(device);
            rec->TempVar = IndexOf(*temp);
        }
        // Runs after the objects are added; tests that add season or contact objects later call it
        // again.
        AllocLists();
    }
    // Writes the value directly, without running any control, so a test decides itself when the
    // heater and cooler react.
    void SetPoint(double s) { room->ValueVar->Value = TRtValue::MakeDouble(s); }
    static void Set(TRtObject& o, int item) { o.ValueVar->Value = ListItem(item); }
    // 0 is off and 1 is on for the heater and cooler; for a contact 1 is open.
    static int State(const TRtObject& o) { return o.ValueVar->Value.Int(); }
    // A contact object listed in the room's first &SI entry.
    TRtObject& AddContact(int state) {
        TRtObject& contact = AddList("Fenster" + std::to_string(ObjCount()), 2);
        Set(contact, state);
        // An existing entry is reused, so a second contact joins the first one in the same list.
        if (room->ViewFields.edit().SITable.empty()) room->ViewFields.edit().SITable.emplace_back(TSiEntry{});
        auto& values = room->ViewFields.edit().SITable[0]->Values;
        // Values[0] is the number of contacts and the indices follow it: the first contact raises
        // it from 0 to 1 and is stored in Values[1].
        values[static_cast<std::size_t>(++values[0])] = contact.Index;
        AllocLists();
        return contact;
    }

    TRtObject* room = nullptr;
    TRtVariable* temp = nullptr;
    TRtObject* heater = nullptr;
    TRtObject* cooler = nullptr;
    TRtThermostatData* rec = nullptr;
    TRtFhtData* fht = nullptr;
};

// t is the current temperature and p the previous one; a p of 0.0 means that the previous one is
// unknown.
struct HeatingCase {
    const char* name;
    int heaterBefore;
    double t;
    double p;
    int heaterAfter;
};

TEST_F(ClimateControlTest, TwoPointHeatingWithTheBuiltInPair) {
    // With the set point 21.0 the band runs from 20.8 to 21.2. Below it the heater goes on and
    // above it off. Inside it the direction decides: 20.85 rising from 20.6 ends the heating,
    // while 21.1 falling from 21.3 lets it run on.
    const HeatingCase cases[] = {
        {"off, falling to 20.7", 0, 20.7, 20.9, 1},
        {"off, rising but below S-0.2", 0, 20.7, 20.5, 1},
        {"off, rising at 20.9", 0, 20.9, 20.5, 0},
        {"off, falling above S+0.2", 0, 21.3, 21.5, 0},
        {"on, rising past S-0.2", 1, 20.85, 20.6, 0},
        {"on, falling at 21.1", 1, 21.1, 21.3, 1},
        {"on, above S+0.2", 1, 21.25, 21.3, 0},
        {"on, unknown previous counts as rising", 1, 21.1, 0.0, 0},
    };
    for (const auto& c : cases) {
        // A new record per case starts with LastSwitchTemp at 0.0; a value left by the case before
        // could lock the switch under test.
        FreeEngineTables();
        Build();
        SetPoint(21.0);
        Set(*heater, c.heaterBefore);
        HeatingControl(*room, *rec, c.t, c.p);
        EXPECT_EQ(State(*heater), c.heaterAfter) << c.name;
        // Only a real change of the heater records its temperature; a call that leaves the state
        // alone leaves the 0.0 too.
        EXPECT_EQ(rec->LastSwitchTemp, c.heaterAfter != c.heaterBefore ? c.t : 0.0) << c.name;
        EXPECT_EQ(State(*cooler), 0) << c.name;
    }
}

TEST_F(ClimateControlTest, NoSecondSwitchWithinTheBand) {
    Build();
    SetPoint(21.0);
    // This switch stores 20.7 as LastSwitchTemp, the value the next two temperatures are measured
    // against: 20.85 is 0.15 away and 20.95 is 0.25 away.
    HeatingControl(*room, *rec, 20.7, 20.9);
    ASSERT_EQ(State(*heater), 1);
    HeatingControl(*room, *rec, 20.85, 20.7); // would switch off, but only 0.15 away from 20.7
    EXPECT_EQ(State(*heater), 1);
    HeatingControl(*room, *rec, 20.95, 20.85); // more than 0.2 away: the rule applies again
    EXPECT_EQ(State(*heater), 0);
    // The heater is written with the number 10, seen both in the changed list and in LastOrigin.
    EXPECT_TRUE(InChangedList(*heater, 10));
    EXPECT_EQ(heater->LastOrigin, 10);
}

TEST_F(ClimateControlTest, ProfilesAndLowSetPoints) {
    Build();
    // Profile numbers in the link count from 1, so profile 2 is element 1. With 0.5 for both
    // values the single threshold is 21.5, and 21.4 turns the heating on although it is rising;
    // the built-in pair would have it off above 21.2.
    HeatProfiles[1] = {0.5, 0.5}; // pair 2: high <= low
    room->Device->ClimateLink->HeatProfile = 2;
    SetPoint(21.0);
    HeatingControl(*room, *rec, 21.4, 21.0); // T <= S + high: on
    EXPECT_EQ(State(*heater), 1);
    // Clears the lock left by switching at 21.4; 21.5 is only 0.1 away and would otherwise be
    // ignored.
    rec->LastSwitchTemp = 0.0;
    HeatingControl(*room, *rec, 21.5, 21.4); // S + low <= T: off
    EXPECT_EQ(State(*heater), 0);

    // Both are turned on by hand so that the off states below can only come from the call.
    Set(*heater, 1);
    Set(*cooler, 1);
    SetPoint(5.0); // below 6.0: everything off
    HeatingControl(*room, *rec, 15.0, 0.0);
    EXPECT_EQ(State(*heater), 0);
    EXPECT_EQ(State(*cooler), 0);
}

TEST_F(ClimateControlTest, SeasonsAndEnableVariables) {
    // The previous temperature is always 0.0, so T and the permissions decide. 18.0 calls for
    // heat, and 26.0 and 30.0 are above the cooling threshold 21.2. Without a heating season
    // object heating counts as allowed, and that rules out cooling, which is why the cooler stays
    // off at 30.0.
    struct {
        const char* name;
        int heatSeason; // -1: no season object
        int coolSeason;
        int coolEnable; // -1: none
        double t;
        int heater;
        int cooler;
    } const cases[] = {
        {"no seasons, no enables: heating only", -1, -1, -1, 30.0, 0, 0},
        {"no seasons, cold", -1, -1, -1, 18.0, 1, 0},
        {"heating season off", 0, -1, -1, 18.0, 0, 0},
        {"cooling season on", 0, 1, -1, 26.0, 0, 1},
        {"cooling enabled by its variable", -1, -1, 1, 26.0, 0, 0}, // heating allowed, so no cooling
    };
    for (const auto& c : cases) {
        FreeEngineTables();
        Build();
        SetPoint(21.0);
        rec->ReportedSetPoint = 21.0; // the cooling reference
        // A season object with the value 0 differs from no object: at 18.0 the heater stays off
        // with the former and goes on with the latter.
        if (c.heatSeason >= 0) {
            TRtObject& s = AddValueObject("Heizperiode", VT::rvInt);
            s.ValueVar->Value = TRtValue::MakeInt(c.heatSeason);
            SpecialObjects.Set(SpecialObject::HeatingSeason, s.Index);
        }
        if (c.coolSeason >= 0) {
            TRtObject& s = AddValueObject("Kuehlperiode", VT::rvInt);
            s.ValueVar->Value = TRtValue::MakeInt(c.coolSeason);
            SpecialObjects.Set(SpecialObject::CoolingSeason, s.Index);
        }
        if (c.coolEnable >= 0)
            rec->CoolEnableVar = IndexOf(AddVar("KuehlFrei", TRtValue::MakeInt(c.coolEnable)));
        AllocLists();
        HeatingControl(*room, *rec, c.t, 0.0);
        EXPECT_EQ(State(*heater), c.heater) << c.name;
        EXPECT_EQ(State(*cooler), c.cooler) << c.name;
    }
}

TEST_F(ClimateControlTest, CoolingFollowsTheHighestSetPoint) {
    Build();
    TRtObject& season = AddValueObject("Kuehlperiode", VT::rvInt);
    season.ValueVar->Value = TRtValue::MakeInt(1);
    SpecialObjects.Set(SpecialObject::CoolingSeason, season.Index);
    // An enable variable of 0 takes heating out of play, so that cooling is possible and the
    // cooler's state shows the cooling rule alone.
    TRtVariable& heatEnable = AddVar("HeizFrei", TRtValue::MakeInt(0));
    rec->HeatEnableVar = IndexOf(heatEnable);
    AllocLists();
    // The reference starts below the set point and is raised to it by the first call. From then on
    // the cooler goes on above 24.2 and off at 23.8 or less.
    rec->ReportedSetPoint = 20.0;
    rec->OpenWindowCount = 0;
    SetPoint(24.0);
    HeatingControl(*room, *rec, 24.1, 0.0); // the reference rises to 24.0; 24.1 is not above 24.2
    EXPECT_EQ(rec->ReportedSetPoint, 24.0);
    EXPECT_EQ(State(*cooler), 0);
    HeatingControl(*room, *rec, 24.3, 0.0);
    EXPECT_EQ(State(*cooler), 1);
    HeatingControl(*room, *rec, 23.7, 0.0); // at or below reference - 0.2
    EXPECT_EQ(State(*cooler), 0);

    // 24.5 is above 24.2, so the reference alone would start the cooler; the limit of 25.0 is what
    // holds it off.
    CcMinT = 25.0;
    rec->LastMode = 1;                      // set at the device
    HeatingControl(*room, *rec, 24.5, 0.0); // not above CCMINT= while manual: stays off
    EXPECT_EQ(State(*cooler), 0);
    Set(*cooler, 1);
    HeatingControl(*room, *rec, 24.5, 0.0); // and a running cooler goes off
    EXPECT_EQ(State(*cooler), 0);
    // 30.0 is above both 24.2 and 25.0, which leaves the open contact as the only reason for
    // switching off.
    rec->OpenWindowCount = 1;
    Set(*cooler, 1);
    HeatingControl(*room, *rec, 30.0, 0.0); // a contact is open
    EXPECT_EQ(State(*cooler), 0);
}

// Neither rule decides here. Heating is locked because 21.05 is only 0.05 from the last switch,
// and for cooling 21.05 lies between 20.8 and 21.2. Heater and cooler must still not run together,
// so both go off.
TEST_F(ClimateControlTest, BothOnAfterNoDecisionSwitchesBothOff) {
    Build();
    TRtObject& season = AddValueObject("Kuehlperiode", VT::rvInt);
    season.ValueVar->Value = TRtValue::MakeInt(1);
    SpecialObjects.Set(SpecialObject::CoolingSeason, season.Index);
    AllocLists();
    SetPoint(21.0);
    rec->ReportedSetPoint = 21.0;
    rec->OpenWindowCount = 0;
    Set(*heater, 1);
    Set(*cooler, 1);
    rec->LastSwitchTemp = 21.0; // heating locked
    HeatingControl(*room, *rec, 21.05, 21.0);
    EXPECT_EQ(State(*heater), 0);
    EXPECT_EQ(State(*cooler), 0);
}

TEST_F(ClimateControlTest, MinimumSetPoints) {
    // The lowest set point depends on the device code: a request of 3.0 is raised to 5.0, 4.5 or
    // 6.0. A request above the minimum, such as 19.5, is stored unchanged.
    struct {
        int devCode;
        double requested;
        double stored;
    } const cases[] = {{10012, 3.0, 5.0}, {10011, 3.0, 4.5}, {10010, 3.0, 6.0}, {10011, 19.5, 19.5}};
    for (const auto& c : cases) {
        FreeEngineTables();
        Build(c.devCode);
        // Even an empty entry is enough for ThermostatControl to act; the last part of this test
        // shows that without one the request is dropped.
        room->ViewFields.edit().SITable.emplace_back(TSiEntry{});
        SetPoint(20.0);
        // The third argument is the requested set point and the fourth the one for open contacts,
        // where -1.0 means not given. The last one is the mode, and 1 takes the temperature from
        // the room's variable.
        ThermostatControl(1, *room, c.requested, -1.0, 0.0, 0, 1);
        EXPECT_EQ(room->ValueVar->Value.Double(), c.stored) << c.devCode;
        EXPECT_EQ(room->LastOrigin, 6) << c.devCode;
    }
    FreeEngineTables();
    Build();
    SetPoint(20.0);
    ThermostatControl(1, *room, 3.0, -1.0, 0.0, 0, 1); // without &SI entries: nothing
    EXPECT_EQ(room->ValueVar->Value.Double(), 20.0);
}

// The steps build on each other: each call finds the contact state, the set point and the record
// as the step before left them.
TEST_F(ClimateControlTest, OpenContactsAndTheStoredSetPoint) {
    Build();
    SetPoint(21.0);
    TRtObject& window = AddContact(0);
    ThermostatControl(1, *room, 21.0, -1.0, 0.0, 0, 1);
    EXPECT_EQ(rec->OpenWindowCount, 0);

    Set(window, 1); // opened; no contact set point given or stored: the set point stays
    ThermostatControl(1, *room, -1.0, -1.0, 0.0, 0, 1);
    EXPECT_EQ(room->ValueVar->Value.Double(), 21.0);
    EXPECT_EQ(rec->OpenWindowCount, 1);

    // 16.0 is below 21.0, so it takes over while the window is open, and 21.0 moves to
    // SavedSetPoint, from which closing the window restores it.
    rec->LoweredSetPoint = 16.0; // a stored contact set point below the set point
    ThermostatControl(1, *room, -1.0, -1.0, 0.0, 0, 1);
    EXPECT_EQ(room->ValueVar->Value.Double(), 16.0);
    EXPECT_EQ(rec->SavedSetPoint, 21.0);
    EXPECT_TRUE(InChangedList(*room, 1)); // an open contact writes as a program, forced

    Set(window, 0); // closed: the stored set point comes back
    ThermostatControl(1, *room, -1.0, -1.0, 0.0, 0, 1);
    EXPECT_EQ(room->ValueVar->Value.Double(), 21.0);

    Set(window, 1);
    // The given 12.0 takes precedence over the stored 16.0 and replaces it in LoweredSetPoint for
    // later calls.
    ThermostatControl(1, *room, -1.0, 12.0, 0.0, 0, 1); // a given contact set point
    EXPECT_EQ(room->ValueVar->Value.Double(), 12.0);
    EXPECT_EQ(rec->LoweredSetPoint, 12.0);
}

TEST_F(ClimateControlTest, ThermostatControlRunsTheHeating) {
    Build();
    room->ViewFields.edit().SITable.emplace_back(TSiEntry{});
    SetPoint(18.0);
    temp->Value = TRtValue::MakeDouble(20.0);
    // The new set point is stored before the heating rule runs: 20.0 is below 22.0 - 0.2, so the
    // same call turns the heater on.
    ThermostatControl(1, *room, 22.0, -1.0, 0.0, 0, 1); // mode 1: T from the variable, P unknown
    EXPECT_EQ(room->ValueVar->Value.Double(), 22.0);
    EXPECT_EQ(State(*heater), 1);
    Set(*heater, 0);
    rec->LastSwitchTemp = 0.0;
    // 21.9 lies inside the band from 21.8 to 22.2 and rises from the variable's 20.0, so the
    // heater is not turned on. The -1.0 for the request keeps the 22.0.
    ThermostatControl(1, *room, -1.0, -1.0, 21.9, 0, 0); // mode 0: the given T, P from the variable (rising)
    EXPECT_EQ(State(*heater), 0);
}

TEST_F(ClimateControlTest, FhtRoomCoolingControl) {
    Build(10020);
    SetPoint(21.0);
    // An FHT room heats by plain comparison with the set point, without a band: 21.05 is already
    // enough to switch off at 21.0.
    CoolingControl(*room, *fht, 20.5, 0.0); // T < S: heater on
    EXPECT_EQ(State(*heater), 1);
    CoolingControl(*room, *fht, 21.05, 0.0); // S < T: off
    EXPECT_EQ(State(*heater), 0);

    // The cooler works from this reference, not from the set point 21.0: it goes on above 22.2 and
    // off at 22.1 or less.
    fht->ReportedSetPoint = 22.0;
    fht->OpenWindowCount = 0;
    CoolingControl(*room, *fht, 22.3, 22.4); // above reference + 0.2: cooler on, heater stays off
    EXPECT_EQ(State(*cooler), 1);
    EXPECT_EQ(State(*heater), 0);
    CoolingControl(*room, *fht, 22.05, 22.3); // at or below reference + 0.1
    EXPECT_EQ(State(*cooler), 0);

    // ThermostatControl of an FHT room writes set points above 6.0 only.
    room->ViewFields.edit().SITable.emplace_back(TSiEntry{});
    // A request that is too low is ignored here and the 21.0 stays, whereas the thermostat rooms
    // above raise it to their minimum.
    ThermostatControl(1, *room, 5.5, -1.0, 0.0, 0, 1);
    EXPECT_EQ(room->ValueVar->Value.Double(), 21.0);
    ThermostatControl(1, *room, 19.0, -1.0, 0.0, 0, 1);
    EXPECT_EQ(room->ValueVar->Value.Double(), 19.0);
}

} // namespace
