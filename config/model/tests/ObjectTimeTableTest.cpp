/*
 * Checks the time table of an object: whether its page is offered, which values and how many
 * columns it has, which rows are kept and how the matching system variable is written. The fixture
 * loads the state and type tables first, because make() plans objects by type name. Tests that
 * depend on a single value code use a bare TPSObj with its fields set by hand, so the tables have
 * no part in the result.
 */
#include "config/model/ObjectTimeTable.h"

#include "config/model/NewObject.h"
#include "config/model/TypeTables.h"

#include <gtest/gtest.h>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

class ObjectTimeTable : public ::testing::Test {
protected:
    ObjectTimeTable() {
        m.InitGlobalDefs();
        LoadStateInfoList(m);
        LoadTypStrRec(m);
        RebuildTypList(m);
    }
    PPSObj make(const QString& name, const QString& type) {
        return CreateNewObject(m, PlanNewObject(name, type), name);
    }
    ProjectModel m;
};

TEST_F(ObjectTimeTable, WhichObjectsOfferThePage) {
    struct Row {
        const char* type;
        bool offered;
    } rows[] = {{"Zahl", false}, {"Dimmer", true}, {"Schalter", true}, {"Makro", true},
                {"Jalousie", true}, {"Zeichen", false}};
    for (const Row& r : rows) {
        const PPSObj o = make(u"O_"_s + QString::fromUtf8(r.type), QString::fromUtf8(r.type));
        ASSERT_TRUE(o) << r.type;
        EXPECT_EQ(OffersTimeTable(*o), r.offered) << r.type;
    }
    const PPSObj number = make(u"Zaehler"_s, u"Zahl"_s);
    // The type Zahl alone does not offer the page, but one stored row does, so existing entries
    // stay reachable.
    number->timeTable().add(u"5;Täglich;08:00:00;"_s);
    EXPECT_TRUE(OffersTimeTable(*number));
    const PPSObj sensor = make(u"Sensor"_s, u"Schalter"_s);
    // Schalter offers the page in the table above; hardware type 2 takes it away again.
    sensor->HdwTyp = 2;
    EXPECT_FALSE(OffersTimeTable(*sensor));
}

TEST_F(ObjectTimeTable, ValueChoicesByValueCode) {
    const PPSObj shutter = make(u"Jalousie_1"_s, u"Jalousie"_s);
    const QStringList shutterValues = TimeTableValues(*shutter);
    ASSERT_EQ(shutterValues.size(), 101);
    EXPECT_EQ(shutterValues.front(), u"0"_s);
    EXPECT_EQ(shutterValues.back(), u"100"_s);

    TPSObj thermostat;
    // This code gives 6,0 to 30,0 in steps of 0,5, so (30 - 6) / 0.5 + 1 = 49 entries, written
    // with a decimal comma.
    thermostat.ValCode = 10010;
    const QStringList temps = TimeTableValues(thermostat);
    ASSERT_EQ(temps.size(), 49);
    EXPECT_EQ(temps.front(), u"6,0"_s);
    EXPECT_EQ(temps[1], u"6,5"_s);
    EXPECT_EQ(temps.back(), u"30,0"_s);

    TPSObj dimmer;
    dimmer.ValCode = 40;
    // The upper end is rounded: 3.6 becomes 4 and the list runs from 0 to 4. A negative maximum,
    // further down, gives an empty list.
    dimmer.maxVal = 3.6;
    EXPECT_EQ(TimeTableValues(dimmer), (QStringList{u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    // maxVal is still 3.6 here, yet the list ends at 2: with this code the maximum does not set
    // the end.
    dimmer.ValCode = 40002;
    EXPECT_EQ(TimeTableValues(dimmer), (QStringList{u"0"_s, u"1"_s, u"2"_s}));
    dimmer.ValCode = 40;
    dimmer.maxVal = -1;
    EXPECT_TRUE(TimeTableValues(dimmer).isEmpty());

    const PPSObj lamp = make(u"Lampe"_s, u"Licht"_s);
    EXPECT_EQ(TimeTableValues(*lamp), (QStringList{u"aus"_s, u"an"_s}));
    TPSObj three;
    three.TypInfo = u"X;1Z:a;2Z:b;3Z:c;4Z:d"_s;
    // With this device code the third of the four names, "c", is left out.
    three.DevCode = 1190;
    EXPECT_EQ(TimeTableValues(three), (QStringList{u"a"_s, u"b"_s, u"d"_s}));
    // Value code 2 brings a fourth column. The lamp gets its code from the type tables, so the
    // expected count follows whatever code it has.
    EXPECT_EQ(TimeTableColumns(*lamp), lamp->ValCode == 2 ? 4 : 3);
    TPSObj plain;
    plain.ValCode = 2;
    EXPECT_EQ(TimeTableColumns(plain), 4);
}

// A number object that no value code gives choices (a radio dimmer's level, value
// code 101) offers the whole levels of its range; a range too wide, none.
TEST_F(ObjectTimeTable, NumberObjectsWithoutNamesOfferTheLevelsOfTheirRange) {
    // Both ends are rounded before counting: -2.4 to 2.6 becomes -2 to 3, six values. Equal ends
    // give one value, a reversed range none, and kind 'U' gets no levels although its range is
    // valid.
    const struct {
        char kind;
        const char* typInfo;
        double min, max;
        int count;
        const char *first, *last;
    } rows[] = {
        {'N', "", 0, 100, 101, "0", "100"},
        {'N', "", -2.4, 2.6, 6, "-2", "3"},
        {'N', "", 5, 5, 1, "5", "5"},
        {'N', "", 0, 999999999, 0, "", ""}, // no range of its own
        {'N', "", 10, 0, 0, "", ""},
        {'N', "1Z:aus;2Z:an", 0, 100, 2, "aus", "an"}, // names come first
        {'U', "", 0, 100, 0, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.kind << ' ' << row.min << ".." << row.max);
        TPSObj level;
        level.ObjArt = QChar::fromLatin1(row.kind);
        level.ValCode = 101;
        level.TypInfo = QString::fromLatin1(row.typInfo);
        level.minVal = row.min;
        level.maxVal = row.max;
        const QStringList values = TimeTableValues(level);
        ASSERT_EQ(values.size(), row.count);
        // front() and back() need a list that is not empty.
        if (row.count == 0) continue;
        EXPECT_EQ(values.front(), QString::fromLatin1(row.first));
        EXPECT_EQ(values.back(), QString::fromLatin1(row.last));
    }
}

TEST_F(ObjectTimeTable, RowsKeptOnOkAndTheSystemVariable) {
    const std::vector<QStringList> rows = {
        {u"an"_s, u"Montag-Freitag"_s, u"07:00:00"_s, u"00:30:00"_s},
        {u"aus"_s, u"Täglich"_s, u""_s, u""_s},          // no time
        {u""_s, u"Samstag/Sonntag"_s, u"Sonnenuntergang"_s}, // macro row: no value
        {u"an"_s, u""_s, u"08:00:00"_s, u""_s},           // no day
    };
    // A row needs a day and a time to be kept. The macro row has no value, so a single blank
    // stands in its place, and its missing fourth cell becomes an empty field: "
    // ;Samstag/Sonntag;Sonnenuntergang;".
    EXPECT_EQ(CollectTimeTable(rows), (QStringList{u"an;Montag-Freitag;07:00:00;00:30:00"_s,
                                                   u" ;Samstag/Sonntag;Sonnenuntergang;"_s}));
    TPSObj o;
    o.SysVars = u"Sabotage&-6&0&20&2&"_s;
    // Storing no rows still creates the list, empty but not null, and still adds the system
    // variable. The ";" in front of it separates it from the existing entry; a fresh object below
    // gets none.
    StoreTimeTable(o, {});
    ASSERT_TRUE(o.TimeTabList);
    EXPECT_TRUE(o.TimeTabList->isEmpty());
    EXPECT_EQ(o.SysVars, u"Sabotage&-6&0&20&2&;Zeittabelle&4&1&0&1&"_s);
    // The second store must find the variable already there and not append it again.
    StoreTimeTable(o, rows);
    EXPECT_EQ(o.TimeTabList->count(), 2);
    EXPECT_EQ(o.SysVars.count(u"Zeittabelle"_s), 1);
    TPSObj fresh;
    AddTimeTableSysVar(fresh);
    EXPECT_EQ(fresh.SysVars, u"Zeittabelle&4&1&0&1&"_s);
}

} // namespace

} // namespace quintor
