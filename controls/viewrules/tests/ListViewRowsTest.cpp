/*
 * Follows list rows through encoding and back, using one system-variable list and a lookup that
 * stands for the project's objects. The rows are encoded, the first result is parsed again, and
 * its codes are turned into texts with the same list. Further tests cover the name and field
 * helpers and the reading of screen sizes.
 */
#include "controls/viewrules/ListViewRows.h"

#include <gtest/gtest.h>

namespace {

// The codes are Batt 1, Rssi 2 and Pegel 3. Flags 128 and 129 have bit 0x80 set, so Rssi is no
// choice in ListValueChoices, though its name can still be looked up.
const QString kSysVars = u"Batt&x&y&128;Rssi&x&y&0;Pegel&x&y&129;"_qs;

// "Lampe" exists; group "Licht" has a member, group "Leer" none.
std::optional<QString> Lookup(const ListRow& row) {
    if (row.group) return row.name == u"Licht" ? std::optional<QString>(kSysVars) : std::nullopt;
    return row.name == u"Lampe" ? std::optional<QString>(kSysVars) : std::nullopt;
}

} // namespace

TEST(ListRows, CodesWithoutGapsAndRowsThatResolve) {
    // The blank name, "Fehlt" and "Leer" drop out, which leaves three entries of six rows. "Weg"
    // is not in the list and is stored as code 0.
    const std::vector<ListRow> rows{
        {false, u"Lampe"_qs, {u"Objektwert"_qs, u""_qs, u"Pegel"_qs}},
        {false, u"  "_qs, {u"Objektwert"_qs}},
        {false, u"Fehlt"_qs, {u"Objektwert"_qs}},
        {true, u"Licht"_qs, {u""_qs, u"Batt"_qs}},
        {true, u"Leer"_qs, {u"Objektwert"_qs}},
        {false, u"Lampe"_qs, {u"Weg"_qs}},
    };
    const QStringList out = EncodeListRows(rows, Lookup);
    EXPECT_EQ(out, (QStringList{u"O;Lampe;2;0;3;"_qs, u"G;Licht;1;1;"_qs, u"O;Lampe;1;0;"_qs}));

    // Reloaded, the value from the third column is in the second.
    const ListEntry e = ParseListEntry(out[0]);
    EXPECT_FALSE(e.group);
    EXPECT_EQ(e.name, u"Lampe"_qs);
    // Stops here on a wrong count, as the next lines index the vector.
    ASSERT_EQ(e.codes.size(), 2u);
    EXPECT_EQ(ListValueText(kSysVars, e.codes[0]), u"Objektwert"_qs);
    EXPECT_EQ(ListValueText(kSysVars, e.codes[1]), u"Pegel"_qs);
    EXPECT_TRUE(ParseListEntry(out[1]).group);
}

TEST(ListRows, SystemVariables) {
    EXPECT_EQ(SysVarIndexByName(kSysVars, u"Rssi"_qs), 2);
    EXPECT_EQ(SysVarIndexByName(kSysVars, u"rssi"_qs), 0);
    EXPECT_EQ(SysVarIndexByName(u"A&1;;B&2"_qs, u"B"_qs), 0); // stops at the empty entry
    EXPECT_EQ(ListValueChoices(kSysVars), (QStringList{u"Objektwert"_qs, u"Batt"_qs, u"Pegel"_qs}));
    EXPECT_EQ(SysVarName(kSysVars, 9), QString());
    EXPECT_EQ(JoinListFields({u"a"_qs, u"b"_qs}), u"a;b;"_qs);
    EXPECT_EQ(ListField(u"a;b;"_qs, 2), u"b"_qs);
    EXPECT_EQ(ListField(u"a;b;"_qs, 5), QString());
}

TEST(ScreenSize, EntriesAndChoices) {
    const QStringList entries = ScreenSizeEntries();
    EXPECT_EQ(entries.size(), 10);
    EXPECT_TRUE(entries.contains(ScreenSizeText(1280, 1024)));
    EXPECT_FALSE(entries.contains(ScreenSizeText(1281, 1024)));
    const struct {
        const char16_t* entry;
        int x, y;
    } cases[] = {{u"", 0, 0}, {u"1680 x 1050", 1680, 1050}, {u"abc x 5", 7, 8}, {u"9 x abc", 9, 8}};
    for (const auto& c : cases) {
        // Values no case expects by chance, so an untouched x or y shows: "abc x 5" leaves both,
        // "9 x abc" leaves y at 8.
        int x = 7, y = 8;
        ReadScreenSizeEntry(QString::fromUtf16(c.entry), x, y);
        EXPECT_EQ(x, c.x) << QString::fromUtf16(c.entry).toStdString();
        EXPECT_EQ(y, c.y) << QString::fromUtf16(c.entry).toStdString();
    }
}
