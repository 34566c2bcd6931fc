// Units, range rows, their order and bound checks, the channel list and the
// module address of the analog sensor editor.

#include "config/hmanalog/rules/AnalogChannels.h"
#include "config/hmanalog/rules/AnalogRanges.h"
#include "config/model/ObjectOperations.h"

#include <gtest/gtest.h>

namespace quintor {

using namespace analogrules;
using namespace Qt::StringLiterals;

namespace {

// Builds a range header as IsRangeHeader expects it: chr(25) at index 2, then SA.
QString header(const QString& from, const QString& to) {
    return u"-"_s + QChar(28) + QChar(25) + u"SA;VW:"_s + from + u";BW:"_s + to;
}

// The last three cases match no table entry: the comparison heeds case, BRIGHTNESS is not listed,
// and an empty type gives an empty unit. ValueLabel is checked on the same unit.
TEST(AnalogRules, UnitsByValueType) {
    const struct {
        const char* type;
        const char* unit;
    } cases[] = {{"TEMPERATURE", "°C"},  {"HUMIDITY", "%"},   {"RAIN_COUNTER", "l/m2"},
                 {"WIND_SPEED", "km/h"}, {"SUNSHINEDURATION", "Stunden"}, {"VOLTAGE", "V"},
                 {"temperature", ""},    {"BRIGHTNESS", ""},  {"", ""}};
    for (const auto& c : cases) {
        const QString unit = UnitOfValueType(QString::fromUtf8(c.type));
        EXPECT_EQ(unit, QString::fromUtf8(c.unit)) << c.type;
        EXPECT_EQ(ValueLabel(unit), unit.isEmpty() ? QString() : u"Werte in "_s) << c.type;
    }
}

TEST(AnalogRules, BoundsAreNumbersWithADecimalComma) {
    const struct {
        const char* text;
        bool number;
        double value;
    } cases[] = {{"10", true, 10},  {"-5,5", true, -5.5}, {" 3,0 ", true, 3}, {",5", true, 0.5},
                 {"1e3", true, 1000}, {"+2,", true, 2},   {"", false, 0},     {"-", false, 0},
                 {"1.5", false, 0}, {"abc", false, 0},    {"1,2,3", false, 0}, {"12a", false, 0}};
    for (const auto& c : cases) {
        const auto value = BoundValue(QString::fromLatin1(c.text));
        ASSERT_EQ(value.has_value(), c.number) << c.text;
        if (c.number) {
            EXPECT_DOUBLE_EQ(*value, c.value) << c.text;
        }
    }
    EXPECT_EQ(BadBoundColumn({u"x"_s, u"1"_s}), 1);
    // The empty bound counts as no number, which is also what keeps the table's empty row out of
    // the macro editor.
    EXPECT_EQ(BadBoundColumn({u"1"_s, u""_s}), 2);
    EXPECT_EQ(BadBoundColumn({u"1"_s, u"2,5"_s}), 0);
    EXPECT_EQ(BadBoundText(1), u"Ungültiges Zahlenformat in Spalte 1"_s);
    EXPECT_EQ(BadBoundText(2), u"Ungültiges Zahlenformat in Spalte 2"_s);
}

TEST(AnalogRules, RangesOfTheMacroSortedByLowerBound) {
    TextList anw;
    anw.add(header(u"20,0"_s, u"30,0"_s));
    anw.add(u"-"_s + QChar(28) + u"Makro aufrufen Licht"_s);
    anw.add(header(u"-10,5"_s, u"0,0"_s));
    anw.add(u"-"_s + QChar(28) + QChar(25) + u"SB;AB"_s); // another block kind
    anw.add(header(u"5,0"_s, u"19,9"_s));
    // RangesOfMacro keeps the macro's order, so 20,0 still comes first here; the plain macro line
    // and the SB block give no row.
    QList<RangeRow> rows = RangesOfMacro(anw);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (RangeRow{u"20,0"_s, u"30,0"_s}));
    // Sorting must leave this row at the end, which ShowChannel relies on when it appends one.
    rows.append(RangeRow{}); // the table's empty last row
    SortRanges(rows);
    EXPECT_EQ(rows, (QList<RangeRow>{{u"-10,5"_s, u"0,0"_s}, {u"5,0"_s, u"19,9"_s}, {u"20,0"_s, u"30,0"_s}, {}}));
}

// The x splits the list: 9 is never compared with 3 or 1, so only the last two rows change places.
TEST(AnalogRules, RowsWithoutANumberKeepTheirPlace) {
    QList<RangeRow> rows{{u"9"_s, u"10"_s}, {u"x"_s, u"1"_s}, {u"3"_s, u"4"_s}, {u"1"_s, u"2"_s}};
    SortRanges(rows);
    EXPECT_EQ(rows, (QList<RangeRow>{{u"9"_s, u"10"_s}, {u"x"_s, u"1"_s}, {u"1"_s, u"2"_s}, {u"3"_s, u"4"_s}}));
    QList<RangeRow> none;
    SortRanges(none);
    EXPECT_TRUE(none.isEmpty());
}

// A module of four channels with objects of kinds N, F, U and N, addresses ABC0001234:1 to :4, and
// the second without a value name. The kinds matter for a whole module, where only N and F are
// listed by value name.
class AnalogChannelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        module = CreateModule(model, u"Wetter"_s);
        const struct {
            const char* name;
            QChar art;
            const char* valueName;
        } channels[] = {{"Temp", u'N', "TEMPERATURE"}, {"Feuchte", u'F', ""}, {"Regen", u'U', "RAIN"},
                        {"Wind", u'N', "WIND_SPEED"}};
        for (const auto& c : channels) {
            PPSObj obj = CreateObj(model, QString::fromLatin1(c.name), true, false);
            obj->ObjArt = c.art;
            PDevice dev = AddDevice(model, module, obj->ObjNam);
            dev->ObjP = obj;
            dev->ValueName = QString::fromLatin1(c.valueName);
            // The device is in DeviceList by now, so the size is its channel number counted from
            // 1.
            dev->AdrS = u"ABC0001234:"_s + QString::number(module->DeviceList.size());
        }
        module->AdrS = u"ABC0001234"_s;
    }
    ProjectModel model;
    PPSModul module;
};

// Feuchte is a number but has no value name; Regen has one but is no number. Both fall back to the
// object's name.
TEST_F(AnalogChannelsTest, WholeModuleListsValueNamesOfNumbersOnly) {
    EXPECT_EQ(ChannelEntries(*module, -1, -1),
              (QList<ChannelEntry>{{u"TEMPERATURE"_s, 0, false}, {u"Feuchte"_s, 1, true}, {u"Regen"_s, 2, true},
                                   {u"WIND_SPEED"_s, 3, false}}));
    // A range lists value names whatever the object's kind, and stops at the module's end.
    EXPECT_EQ(ChannelEntries(*module, 2, 9), (QList<ChannelEntry>{{u"RAIN"_s, 2, false}, {u"WIND_SPEED"_s, 3, false}}));
    // Both ends lie past the last index 3, so the loop never starts.
    EXPECT_TRUE(ChannelEntries(*module, 7, 8).isEmpty());
}

TEST_F(AnalogChannelsTest, ChannelAddressMovesTheModule) {
    EXPECT_FALSE(MoveModuleAddress(*module, u"ABC0001234:1"_s)); // same module address
    EXPECT_FALSE(MoveModuleAddress(*module, u"XYZ"_s));          // no ':'
    EXPECT_FALSE(MoveModuleAddress(*module, u":3"_s));           // nothing before it
    EXPECT_EQ(module->AdrS, u"ABC0001234"_s);
    // Eight characters after the ':' show the cut: four of them are left after the move.
    module->DeviceList[3]->AdrS = u"ABC0001234:12345678"_s;
    EXPECT_TRUE(MoveModuleAddress(*module, u"NEW0000001:2"_s));
    EXPECT_EQ(module->AdrS, u"NEW0000001"_s);
    EXPECT_EQ(module->DeviceList[0]->AdrS, u"NEW0000001:1"_s);
    EXPECT_EQ(module->DeviceList[3]->AdrS, u"NEW0000001:1234"_s);
}

// Index 4 matters only for the address without ':', where it gives channel number 5; the other
// keeps its ':' and 123 of 12345.
TEST(AnalogRules, ChangedChannelAddress) {
    EXPECT_EQ(ChangedChannelAddress(u"NEU"_s, u"ALT:12345"_s, 4), u"NEU:123"_s);
    EXPECT_EQ(ChangedChannelAddress(u"NEU"_s, u"ALT"_s, 4), u"NEU:5"_s);
}

} // namespace

} // namespace quintor
