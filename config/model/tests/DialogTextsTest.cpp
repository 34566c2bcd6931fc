// The texts behind the project dialogs: checked numbers, holiday and free-day
// texts, user rights, time-table rows and special-object choices.
#include "config/model/CheckedNumbers.h"
#include "config/model/PublicHolidays.h"
#include "config/model/TimeTableRows.h"
#include "config/model/UserRights.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace quintor {

namespace {

// An entry may use a comma or a point, but just one separator in all. Grouped numbers are refused
// instead of guessed at: "1.5,2" and "1 000" give no value. So do forms that C number parsers
// accept, such as "1e3", "0x10", "nan" and "inf".
TEST(CheckedNumbers, BothSeparatorsAndNothingElse) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {{"8,25", 8.25},   {"8.25", 8.25},   {" -12 ", -12.0}, {",5", 0.5},        {"+3.", 3.0},
                          {"", {}},         {"abc", {}},      {"1,2,3", {}},    {"1.5,2", {}},      {"1e3", {}},
                          {"1 000", {}},    {"-", {}},        {"0x10", {}},     {"nan", {}},        {"inf", {}}};
    for (const Case& c : cases)
        EXPECT_EQ(ParseDecimalEntry(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_EQ(ParseIntegerEntry(QStringLiteral(" 42")), 42);
    EXPECT_EQ(ParseIntegerEntry(QStringLiteral("4,2")), std::nullopt);
    // Beyond the 32-bit maximum of 2147483647: the entry is refused, not clamped or wrapped.
    EXPECT_EQ(ParseIntegerEntry(QStringLiteral("99999999999")), std::nullopt);
    EXPECT_EQ(DecimalEntryText(10.5), QStringLiteral("10,5"));
    EXPECT_EQ(DecimalEntryText(-7), QStringLiteral("-7"));
}

TEST(PublicHolidays, IsoDatesWhateverTheLocale) {
    // A US default locale would write such dates month first if the code used it. It is set back
    // to C before the remaining checks.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // With the flag false the end date is ignored; with true both dates are joined by an arrow.
    EXPECT_EQ(FreeDayEntry(QDate(2026, 3, 4), QDate(2026, 3, 9), false), QStringLiteral("2026-03-04"));
    EXPECT_EQ(FreeDayEntry(QDate(2026, 3, 4), QDate(2026, 3, 9), true), QStringLiteral("2026-03-04 -> 2026-03-09"));
    QLocale::setDefault(QLocale::c());
    // Of the five fields, "x" is left out and so is the valid date behind the empty field.
    EXPECT_EQ(FreeDaysEntries(QStringLiteral("2026-01-01;x;2026-02-02;;2026-03-03;")),
              (QStringList{QStringLiteral("2026-01-01"), QStringLiteral("2026-02-02")}));
    EXPECT_EQ(CollectFreeDays({QStringLiteral("a1"), QStringLiteral("b2")}), QStringLiteral("a1;b2;"));
    // The codes come out in a fixed order, whatever order they were chosen in.
    EXPECT_EQ(CollectHolidays({QStringLiteral("OM"), QStringLiteral("NJ"), QStringLiteral("KF")}),
              QStringLiteral("NJ;KF;OM;"));
    EXPECT_EQ(HolidayCodes().size(), 19u);
}

TEST(UserRights, ParseAndCompose) {
    // C stands behind an empty entry and is not taken, so two rights remain.
    const std::vector<ViewRight> rights = ParseUserViews(QStringLiteral("A:1&B:0&&C:1&"));
    ASSERT_EQ(rights.size(), 2u);
    EXPECT_EQ(rights[0], (ViewRight{QStringLiteral("A"), true}));
    EXPECT_EQ(rights[1], (ViewRight{QStringLiteral("B"), false}));
    EXPECT_EQ(ComposeUserViews(rights), QStringLiteral("A:1&B:0&"));
    EXPECT_TRUE(ParseUserViews(QString()).empty());
    // An empty text means the name is accepted. "Alt" clashes with "alt", as case does not count,
    // and a '#' is refused even with no other users.
    EXPECT_TRUE(UserNameRefusal(QStringLiteral("neu"), {QStringLiteral("alt")}).isEmpty());
    EXPECT_FALSE(UserNameRefusal(QStringLiteral("Alt"), {QStringLiteral("alt")}).isEmpty());
    EXPECT_FALSE(UserNameRefusal(QStringLiteral("a#b"), {}).isEmpty());
}

TEST(TimeTableRows, SunTimesAndKeptRows) {
    EXPECT_EQ(SunTimeForEntry(QStringLiteral("Sonnenaufgang")), QStringLiteral("SA"));
    // "SU" is recognised in front of a blank time mask; a real time passes through unchanged.
    EXPECT_EQ(SunTimeFromEntry(QStringLiteral("SU:  :  ")), QStringLiteral("Sonnenuntergang"));
    EXPECT_EQ(SunTimeFromEntry(QStringLiteral("12:00:00")), QStringLiteral("12:00:00"));
    // A row needs both its time and its macro: the second lacks the time, the third the macro, so
    // one is kept.
    const std::vector<QStringList> macroRows = {{QStringLiteral("Montag"), QStringLiteral("07:00:00"), QStringLiteral("M")},
                                                {QStringLiteral("Montag"), QString(), QStringLiteral("M")},
                                                {QStringLiteral("Montag"), QStringLiteral("07:00:00"), QString()}};
    EXPECT_EQ(CollectMacroTimes(macroRows), QStringList{QStringLiteral("Montag;07:00:00;M")});
    // The second row is dropped for its empty fifth field. In the kept row empty fields hold their
    // place, which keeps all seven positions.
    const std::vector<QStringList> presence = {
        {QStringLiteral("Täglich"), QStringLiteral("10:00:00"), QString(), QStringLiteral("L"), QStringLiteral("an"),
         QString(), QString()},
        {QStringLiteral("Täglich"), QStringLiteral("10:00:00"), QString(), QStringLiteral("L"), QString(), QString(),
         QString()}};
    EXPECT_EQ(CollectPresenceRows(presence), QStringList{QStringLiteral("Täglich;10:00:00;;L;an;;")});
}

} // namespace

} // namespace quintor
