// The time-table texts of the engine as grid rows and the grid rows as the texts
// the engine takes back.

#include "client/model/TimeTableTexts.h"

#include <gtest/gtest.h>

namespace lumara {

namespace {

// Returns a unique_ptr because PSObjList owns its objects. The engine index is what the engine's
// texts use to name an object, while the texts sent back use its name.
std::unique_ptr<TPSObj> Object(int engineIndex, const QString& name, QChar kind, int valCode,
                               const QString& catalogue = {}) {
    auto obj = std::make_unique<TPSObj>();
    obj->ObjIdxMain = engineIndex;
    obj->ObjNam = name;
    obj->ObjKind = kind;
    obj->ValCode = static_cast<std::uint16_t>(valCode);
    obj->TypInfo = catalogue;
    return obj;
}

TEST(TimeTableMenu, OfferedForStateMacroAndHeatingObjectsOnly) {
    struct Case {
        QChar kind;
        int devCode, hdwTyp;
        bool offered;
    } cases[] = {
        {u'U', 0, 0, true},      {u'M', 0, 0, true},      {u'N', 1200, 0, true},  {u'N', 10000, 0, true},
        {u'N', 10199, 0, true},  {u'N', 10200, 0, false}, {u'N', 1250, 0, false}, {u'T', 0, 0, false},
        {u'U', 0, 2, false},     {u'N', 10020, 2, false},
    };
    for (const Case& c : cases) {
        TPSObj obj;
        obj.ObjKind = c.kind;
        obj.DevCode = static_cast<std::uint16_t>(c.devCode);
        obj.HdwTyp = static_cast<std::uint16_t>(c.hdwTyp);
        EXPECT_EQ(TimeTableMenuOffered(obj), c.offered) << c.kind.toLatin1() << " " << c.devCode << " " << c.hdwTyp;
    }
}

TEST(ObjTimeTable, EngineTextToRowsAndBack) {
    auto lamp = Object(0, QStringLiteral("Licht"), u'U', 0, QStringLiteral("L;1Z:aus;2Z:an;"));
    int index = -1;
    // The text holds the row count, the object's engine index and then rows of mask, time,
    // duration and value. An empty row is kept as four empty cells, so the rows keep their places.
    const auto rows = ObjTimeTableRows(QStringLiteral("3;0;62&25200&0&an;;127&90002&600&aus;"), 0, &index);
    EXPECT_EQ(index, 0);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Cells, (QStringList{"an", "Montag-Freitag", "07:00:00", ""}));
    EXPECT_EQ(rows[1].Cells, (QStringList{"", "", "", ""}));
    EXPECT_EQ(rows[2].Cells, (QStringList{"aus", "Täglich", "Sonnenuntergang", "00:10:00"}));
    // Going back, the value comes first and as its index, and the count is 2 because the empty row
    // is dropped. The last argument decides whether durations are sent: with false the 600 becomes
    // 0. No rows at all still names the object, with a count of 0.
    EXPECT_EQ(ObjTimeTableText(*lamp, rows, true), QStringLiteral("O&Licht&2;1&62&25200&0;0&127&90002&600;"));
    EXPECT_EQ(ObjTimeTableText(*lamp, rows, false), QStringLiteral("O&Licht&2;1&62&25200&0;0&127&90002&0;"));
    EXPECT_EQ(ObjTimeTableText(*lamp, {}, true), QStringLiteral("O&Licht&0"));
}

TEST(ObjTimeTable, TemperaturesShowWithCommaAndGoBackWithDot) {
    auto heating = Object(5, QStringLiteral("Heizung"), u'N', 10020);
    // The second argument is the object's value code; with this one the value is read as a
    // temperature, so "21.50" becomes "21,5".
    const auto rows = ObjTimeTableRows(QStringLiteral("1;5;127&21600&0&21.50;"), 10020);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Cells.at(0), QStringLiteral("21,5"));
    EXPECT_EQ(ObjTimeTableText(*heating, rows, false), QStringLiteral("O&Heizung&1;21.5&127&21600&0;"));
    const QStringList choices = ObjTimeTableValueChoices(*heating);
    // Half degrees from 6 to 30 make 24 * 2 + 1 = 49 choices.
    ASSERT_EQ(choices.size(), 49);
    EXPECT_EQ(choices.first(), QStringLiteral("6,0"));
    EXPECT_EQ(choices.last(), QStringLiteral("30,0"));
}

// One rule for the three tables: a state label is its index whatever the
// object's kind (the demo's lights are of kind 'S', a sensor switch's states run
// "an" before "aus").
TEST(ObjTimeTable, ValuesAsTheEngineTakesThem) {
    auto number = Object(1, QStringLiteral("Zahl"), u'N', 0);
    auto state = Object(2, QStringLiteral("Status"), u'U', 0, QStringLiteral("1Z:zu;2Z:auf"));
    auto light = Object(3, QStringLiteral("Licht"), u'S', 0, QStringLiteral("L;1Z:aus;2Z:an;"));
    // The catalogue mixes "V" entries in with the labels. Only "Z" entries count, so "B1" is no
    // state and gives 0, while "aus" is 1 from its number 2.
    auto sensor = Object(4, QStringLiteral("Sensor"), u'U', 2,
                         QStringLiteral("Sensorschalter;1Z:an;1V:B0;2Z:aus;2V:B1"));
    struct Case {
        TPSObj* obj;
        QString cell, sent;
    } cases[] = {
        {number.get(), "WAHR", "1"},     {number.get(), "FALSCH", "0"}, {number.get(), "12", "12"},
        {number.get(), "abc", "0"},      {number.get(), "", "0"},       {number.get(), "7,25", "7.25"},
        {number.get(), "7.25", "7.25"},  {state.get(), "auf", "1"},     {state.get(), "fremd", "0"},
        {state.get(), "WAHR", "1"},      {light.get(), "an", "1"},      {light.get(), "aus", "0"},
        {sensor.get(), "an", "0"},       {sensor.get(), "aus", "1"},    {sensor.get(), "B1", "0"},
    };
    for (const Case& c : cases) {
        // WAHR and FALSCH are taken even where the catalogue doesn't list them, and what can't be
        // read becomes "0". EntryValue has to give the same answer in each case, or the tables
        // would send different values for one cell.
        EXPECT_EQ(ObjTimeTableValue(*c.obj, c.cell), c.sent) << c.obj->ObjNam.toStdString() << " " << c.cell.toStdString();
        EXPECT_EQ(EntryValue(*c.obj, c.cell), c.sent);
    }
}

TEST(ObjTimeTable, RowsWithoutDayOrTimeAreDropped) {
    auto number = Object(1, QStringLiteral("Zahl"), u'N', 0);
    std::vector<TimeTableRow> rows(3);
    // The first row has no day and the last only a blank for its time, so both go. The middle one
    // lacks just its value, which is sent as 0.
    rows[0].Cells = {"5", "", "07:00:00", ""};
    rows[1].Cells = {"", "Montag", "Sonnenaufgang", ""};
    rows[2].Cells = {"5", "Samstag", " ", ""};
    EXPECT_EQ(ObjTimeTableText(*number, rows, true), QStringLiteral("O&Zahl&1;0&32&90001&0;"));
}

TEST(ObjTimeTable, ValueChoicesByValueCode) {
    // Here the value code itself gives the range, 0 to 3. With code 40 the range comes from
    // maxVal, where 2.6 is rounded to 3.
    auto counter = Object(1, QStringLiteral("Z"), u'N', 40003);
    EXPECT_EQ(ObjTimeTableValueChoices(*counter), (QStringList{"0", "1", "2", "3"}));
    auto rounded = Object(1, QStringLiteral("Z"), u'N', 40);
    rounded->maxVal = 2.6;
    EXPECT_EQ(ObjTimeTableValueChoices(*rounded), (QStringList{"0", "1", "2", "3"}));
    // Value code 5 leaves out the third label. A choice's position in this list is therefore not
    // its state.
    auto five = Object(1, QStringLiteral("S"), u'U', 5, QStringLiteral("1Z:a;2Z:b;3Z:c;4Z:d"));
    EXPECT_EQ(ObjTimeTableValueChoices(*five), (QStringList{"a", "b", "d"}));
}

TEST(PresenceTable, RowsNameTheirObjectsAndGoBackInTheEnginesOrder) {
    PSObjList objects;
    objects.push_back(Object(3, QStringLiteral("Lampe"), u'U', 0, QStringLiteral("1Z:aus;2Z:an;")));
    objects.push_back(Object(4, QStringLiteral("Zahl"), u'N', 0));
    // Each row is object index, mask, start, end, two durations and value, with -1 for "none". -1
    // shows as an empty cell.
    const QString text = QStringLiteral("4;3&127&90002&-1&600&-1&an;4&62&25200&28800&60&120&7;"
                                        "9&1&0&0&0&0&1;4&65&3600&-1&0&-1&xyz;");
    const auto rows = PresenceRows(text, objects);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].Cells,
              (QStringList{"Täglich", "Sonnenuntergang", "", "Lampe", "an", "00:10:00", ""}));
    EXPECT_EQ(rows[1].Cells,
              (QStringList{"Montag-Freitag", "07:00:00", "08:00:00", "Zahl", "7", "00:01:00", "00:02:00"}));
    EXPECT_EQ(rows[2].Cells, QStringList(7, QString())); // object 9 is not in the list
    // The row of the unknown object is dropped, so the count is 3. Objects now go by name, "xyz"
    // becomes 0, and an empty cell becomes -1 again for the end and the second duration, but 0 for
    // the first duration.
    EXPECT_EQ(PresenceText(rows, objects),
              QStringLiteral("3;127&90002&-1&Lampe&1&600&-1;62&25200&28800&Zahl&7&60&120;"
                             "65&3600&-1&Zahl&0&0&-1;"));
    // No rows give an empty text here, not a count of 0 as for a single object's table.
    EXPECT_EQ(PresenceText({}, objects), QString());
    EXPECT_TRUE(PresenceRows(QStringLiteral("0;"), objects).empty());
}

// A row the user left goes back with the engine's parts, also where the grid's
// texts would change them (mask 255 shows as "Täglich", which is 127; a time past
// midnight shows as its time of day); an edited row is read from its cells.
TEST(PresenceTable, UntouchedRowsGoBackAsTheEngineGaveThem) {
    PSObjList objects;
    objects.push_back(Object(3, QStringLiteral("Lampe"), u'S', 0, QStringLiteral("L;1Z:aus;2Z:an;")));
    objects.push_back(Object(6, QStringLiteral("Szene"), u'M', 0));
    // 90000 seconds is 25 hours and shows as 01:00:00, so reading the cell back gives 3600. It
    // lies just below 90001, the number for sunrise.
    auto rows = PresenceRows(QStringLiteral("1;3&255&90000&-1&600&-1&an;"), objects);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Cells.at(0), QStringLiteral("Täglich"));
    EXPECT_EQ(PresenceText(rows, objects), QStringLiteral("1;127&3600&-1&Lampe&1&600&-1;"));
    rows[0].Untouched = true;
    // Mask and time are now the engine's own, but the object still goes by name and the value by
    // its index.
    EXPECT_EQ(PresenceText(rows, objects), QStringLiteral("1;255&90000&-1&Lampe&1&600&-1;"));
    auto macros = MacroTimeRows(QStringLiteral("1;6&255&3600;"), objects);
    ASSERT_EQ(macros.size(), 1u);
    EXPECT_EQ(MacroTimesText(macros), QStringLiteral("1;127&3600&Szene;"));
    macros[0].Untouched = true;
    EXPECT_EQ(MacroTimesText(macros), QStringLiteral("1;255&3600&Szene;"));
}

TEST(MacroTimes, RowsNameTheMacrosAndGoBackByName) {
    PSObjList objects;
    objects.push_back(Object(6, QStringLiteral("Szene"), u'M', 0));
    const auto rows = MacroTimeRows(QStringLiteral("3;6&127&3600;7&1&0;6&65&90001;"), objects);
    // Index 7 is not in the list, so its row is empty and isn't sent. One macro may stand in
    // several rows.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Cells, (QStringList{"Szene", "Täglich", "01:00:00"}));
    EXPECT_EQ(rows[1].Cells, QStringList(3, QString()));
    EXPECT_EQ(rows[2].Cells, (QStringList{"Szene", "Samstag/Sonntag", "Sonnenaufgang"}));
    EXPECT_EQ(MacroTimesText(rows), QStringLiteral("2;127&3600&Szene;65&90001&Szene;"));
    EXPECT_EQ(MacroTimesText({}), QString());
}

TEST(TimeCells, SunTimesAndTheEmptyMask) {
    EXPECT_EQ(TimeCellText(90001), QStringLiteral("Sonnenaufgang"));
    EXPECT_EQ(TimeCellText(90002), QStringLiteral("Sonnenuntergang"));
    EXPECT_EQ(TimeCellText(3661), QStringLiteral("01:01:01"));
    EXPECT_EQ(TimeCellEditText(QStringLiteral("Sonnenaufgang")), QStringLiteral("SA"));
    EXPECT_EQ(TimeCellEditText(QStringLiteral("Sonnenuntergang")), QStringLiteral("SU"));
    // The edit field has an input mask whose blanks and colons come along with the text. The two
    // letters for a sun time are recognised in spite of them, and a mask with nothing typed in is
    // an empty cell, not midnight.
    EXPECT_EQ(TimeCellFromEdit(QStringLiteral("SA:  :  ")), QStringLiteral("Sonnenaufgang"));
    EXPECT_EQ(TimeCellFromEdit(QStringLiteral("SU:  :  ")), QStringLiteral("Sonnenuntergang"));
    EXPECT_EQ(TimeCellFromEdit(QStringLiteral("  :  :  ")), QString());
    EXPECT_EQ(TimeCellFromEdit(QStringLiteral("07:00:00")), QStringLiteral("07:00:00"));
}

} // namespace

} // namespace lumara
