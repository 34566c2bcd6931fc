/*
 * Checks the German number, date and time forms and the tables that turn weekday and time texts of
 * macros into numbers. Most tests run a table of texts against the expected result. Input that
 * cannot be read raises no error: it comes back as a default or a marker value, so the tables mix
 * good and bad texts to pin down both.
 */
#include "common/qt/FormatSettings.h"
#include "common/qt/MacroTables.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(FormatSettings, GermanFormsWhateverTheProcessLocale) {
    EXPECT_EQ(ProgFormatSettings().DecimalSeparator, u',');
    EXPECT_EQ(ProgFormatSettings().ShortDateFormat, u"dd.MM.yyyy"_s);
    EXPECT_EQ(ProgFormatSettings().LongTimeFormat, u"HH:mm:ss"_s);

    // Comma and point both serve as the decimal mark, but not together: "1.234,5" is refused, not
    // read as 1234.5. Outer blanks are dropped, any other leftover refuses the whole text.
    const struct {
        QString text;
        double want;
    } floats[] = {
        {u"2,5"_s, 2.5},  {u"2.5"_s, 2.5},    {u"1.234,5"_s, 0.0}, {u"-0,25"_s, -0.25},
        {u" 3 "_s, 3.0},  {u"1,5E2"_s, 150.0}, {u""_s, 0.0},       {u"abc"_s, 0.0},
        {u"2,5x"_s, 0.0}, {u","_s, 0.0},
    };
    for (const auto& c : floats)
        EXPECT_DOUBLE_EQ(ToFloatDef(c.text), c.want) << c.text.toStdString();

    // The default is -1 so that a refusal differs from a real 0. The smallest int is written as a
    // subtraction because 2147483648 does not fit an int before the minus is applied.
    const struct {
        QString text;
        int want;
    } ints[] = {
        {u"42"_s, 42},         {u" -7 "_s, -7},       {u"+3"_s, 3},         {u"1,0"_s, -1},
        {u""_s, -1},           {u"12a"_s, -1},        {u"2147483647"_s, 2147483647},
        {u"-2147483648"_s, -2147483647 - 1}, {u"2147483648"_s, -1},
    };
    for (const auto& c : ints)
        EXPECT_EQ(ToIntDef(c.text, -1), c.want) << c.text.toStdString();
}

// Sunday is 64, Monday 32, and so on down to Saturday at 1, so Monday to Friday is 32+16+8+4+2 =
// 62 and the weekend 64+1 = 65. An unknown name, also one in the wrong case, gives 128, outside
// the seven day bits.
TEST(MacroTables, WeekdayMasks) {
    const struct {
        QString day;
        int mask;
    } cases[] = {
        {u"Montag-Freitag"_s, 62}, {u"Samstag/Sonntag"_s, 65}, {u"Täglich"_s, 127},
        {u"Samstag"_s, 1},         {u"Montag"_s, 32},          {u"Sonntag"_s, 64},
        {u"montag"_s, 128},        {u"   "_s, 0},              {u"Feiertag"_s, 128},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WeekdayMask(c.day), c.mask) << c.day.toStdString();
}

// A lone number is hours: "7" is 7*3600 = 25200. Fractions of a second are dropped, and a refused
// text gives 0, the same as midnight.
TEST(MacroTables, TimeToSeconds) {
    const struct {
        QString time;
        int seconds;
    } cases[] = {
        {u"01:02:03"_s, 3723}, {u"25:00:00"_s, 0},  {u""_s, 0},         {u"7"_s, 25200},
        {u"7:30"_s, 27000},    {u"23:59:59"_s, 86399}, {u"12:60"_s, 0},  {u"12:00:00,5"_s, 43200},
        {u" 08:15 "_s, 29700}, {u"8.15"_s, 0},      {u"08:15:"_s, 0},   {u"-1:00"_s, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeToSeconds(c.time), c.seconds) << c.time.toStdString();
}

TEST(MacroTables, DayChoicesAndKeywords) {
    const QStringList days = DayChoices();
    ASSERT_EQ(days.size(), 10);
    EXPECT_EQ(days.first(), u"Sonntag"_s);
    EXPECT_EQ(days.last(), u"Samstag/Sonntag"_s);
    const auto& words = MakroWords();
    EXPECT_EQ(words[1], u" einschalten für \"00:01:00\""_s);
    EXPECT_EQ(words[21], u"wenn "_s);
    EXPECT_EQ(words[22], u" dann"_s);
    EXPECT_EQ(words[25], u" aktiviert("_s);
    EXPECT_EQ(words[44], u" verriegelt "_s);
}
