// The macro page's rules: interval codes, kept and typed lines, the keyword
// check, the pick list and the variables. (The compiler's ROW against the memo
// line is tried with the real compiler in config/editor's run tests.)
#include "config/macro/ObjectMacro.h"

#include "testsupport/config/MacroProject.h"
#include "config/macro/MacroLines.h"

#include <gtest/gtest.h>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

TEST(ObjectMacro, IntervalCodesMapToTheirRowsAndBack) {
    // code goes into intervalIndex, index is the row expected, and stored is what intervalCode
    // makes of that row. The way back need not give the same code: 3 and 4 share row 3, which is
    // stored as 4, and a code without a row, such as 12345, ends as 0.
    struct Row {
        int code, index, stored;
    };
    // 8192 is not in the table; 0..3 keep their own index.
    for (const Row& r : {Row{0, 0, 0}, Row{1, 1, 1}, Row{3, 3, 4}, Row{4, 3, 4}, Row{16, 5, 16},
                         Row{4096, 13, 4096}, Row{8192, 0, 0}, Row{16384, 14, 16384}, Row{12345, 0, 0}}) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(objectmacro::intervalIndex(r.code), r.index);
        EXPECT_EQ(objectmacro::intervalCode(r.index), r.stored);
    }
    const QStringList texts = objectmacro::intervalTexts();
    // ASSERT stops the test on a wrong size, since texts[14] below needs all fifteen entries.
    ASSERT_EQ(texts.size(), 15);
    EXPECT_EQ(texts[0], QString());
    EXPECT_EQ(texts[3], u"4 x je Sekunde"_s);
    EXPECT_EQ(texts[14], u"bei Tageswechsel"_s);
    // Both sides just outside the rows 0 to 14 are tried; an index without a row gives code 0.
    EXPECT_EQ(objectmacro::intervalCode(-1), 0);
    EXPECT_EQ(objectmacro::intervalCode(15), 0);
}

TEST(ObjectMacro, MenuAndBlockLinesAreKeptAheadOfTheTypedOnes) {
    // Typed, menu, block and typed lines are mixed on purpose, so that the sorting into groups
    // shows.
    TextList anw;
    const QString menu = macrolines::menuLine(u"Licht einschalten"_s);
    const QString header = macrolines::markerLine(u"SB;AB"_s);
    anw.add(u"-erste Zeile"_s);
    anw.add(menu);
    anw.add(header);
    anw.add(u"-"_s + QChar(167) + u"Bedingung"_s);
    // A menu statement goes two ways: unchanged into kept, ready to be stored again, and as plain
    // text into listed. The block header goes into kept only, and typed lines lose their dash.
    const objectmacro::PageLines lines = objectmacro::loadLines(anw);
    EXPECT_EQ(lines.kept, QStringList({menu, header}));
    EXPECT_EQ(lines.listed, QStringList({u"Licht einschalten"_s}));
    EXPECT_EQ(lines.typed, QStringList({u"erste Zeile"_s, QChar(23) + u"Bedingung"_s}));
    EXPECT_TRUE(lines.blockFound);
    // Stored back: the kept lines first, trailing blanks gone, 23 written as 167.
    EXPECT_EQ(
        objectmacro::storeLines(lines.kept, {u"erste Zeile  "_s, QString(), QChar(23) + u"Bedingung"_s}),
        QStringList({menu, header, u"-erste Zeile"_s, u"-"_s, u"-"_s + QChar(167) + u"Bedingung"_s}));
    // The listed menu statements come first and the lines passed in follow. The typed lines held
    // in the loaded page are not used: "erste Zeile" is missing from the result.
    EXPECT_EQ(objectmacro::manualLines(lines, {u"x"_s}), QStringList({u"Licht einschalten"_s, u"x"_s}));
    // A long line comes back whole.
    TextList longMacro;
    // Loading and storing must neither cut nor wrap a line; this one has over 3000 characters.
    const QString longLine = u"Meldung := \""_s + QString(3000, u'x') + u'"';
    longMacro.add(u"-"_s + longLine);
    EXPECT_EQ(objectmacro::storeLines({}, objectmacro::loadLines(longMacro).typed),
              QStringList({u"-"_s + longLine}));
    // The references window names AnwList lines; the editor shows memo lines.
    for (const auto& [index, line] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{2, 0}, std::pair{3, 2},
                                      std::pair{4, 0}, std::pair{-1, 0}})
        EXPECT_EQ(objectmacro::memoLineOf(anw, index), line) << index;
}

TEST(ObjectMacro, OpenAndCloseWordsAreRefusedForALockOnly) {
    ProjectModel m;
    macrotest::FillMacroProject(m); // Tuer has device code 1190
    // name is the object found in the line. It is filled for an accepted line as well and is empty
    // only when the keyword does not occur.
    struct Row {
        const char16_t* line;
        objectmacro::KeywordCheck result;
        const char16_t* name;
    };
    using objectmacro::KeywordCheck;
    // The object may stand before or after the keyword. The keyword itself must match exactly,
    // including upper and lower case, so "Öffnen" is not found.
    for (const Row& r : {Row{u"Tuer öffnen", KeywordCheck::Refused, u"Tuer"},
                         Row{u"Licht öffnen", KeywordCheck::Accepted, u"Licht"},
                         Row{u"öffnen Tuer", KeywordCheck::Refused, u"Tuer"},
                         Row{u"Tuer entriegeln", KeywordCheck::NotFound, u""},
                         Row{u"Tuer Öffnen", KeywordCheck::NotFound, u""}}) {
        SCOPED_TRACE(QString::fromUtf16(r.line).toStdString());
        QString name;
        EXPECT_EQ(objectmacro::checkKeyword(m, QString::fromUtf16(r.line), u"öffnen"_s, name), r.result);
        EXPECT_EQ(name, QString::fromUtf16(r.name));
    }
    // Leading blanks, as an indented statement has them, do not hide the object, and the message
    // names the first refused line's object and word.
    EXPECT_EQ(objectmacro::refusedKeywordMessage(m, {u"Licht einschalten"_s, u"  Tuer schliessen"_s}),
              u"Für das Objekt Tuer wird das falsche Schlüsselwort \"schliessen\" verwendet."_s);
    EXPECT_EQ(objectmacro::refusedKeywordMessage(m, {u"Licht öffnen"_s, u"Rollo schliessen"_s}), QString());
}

TEST(ObjectMacro, PickListHoldsUsedObjectsAndEveryObjectsVariables) {
    ProjectModel m;
    m.InitGlobalDefs();
    TPSObj& used = macrotest::AddObject(m, u"Licht"_s, u'U', u"Licht"_s, 2);
    // Entries are separated by ';' and the name ends at the first '&', so this string yields the
    // names Zeittabelle and Zaehler.
    used.SysVars = u"Zeittabelle&4&1&0&1&;Zaehler&3;"_s;
    TPSObj& spare = macrotest::AddObject(m, u"Reserve"_s, u'N', u"Zahl"_s, 50);
    // An unused object loses its own entry in the pick list but not those of its variables:
    // "Reserve" is absent while "Reserve.Stand" is present.
    spare.Used = false;
    spare.VarList.add(u"Stand;Zahl;0;"_s);
    EXPECT_EQ(objectmacro::pickEntries(m),
              QStringList({u"Licht"_s, u"Licht.Zeittabelle"_s, u"Licht.Zaehler"_s, u"Reserve.Stand"_s}));
}

TEST(ObjectMacro, VariablesStoreWithoutEmptyRowsAndTheTimeTableOnce) {
    ProjectModel m;
    macrotest::FillMacroProject(m);
    TPSObj& o = macrotest::AddObject(m, u"Uhr"_s, u'M', u"Makro"_s, 0);
    // An entry holds name, type and start value, each followed by ';'. The blanks around them are
    // trimmed on reading.
    o.VarList.add(u" Alt ; Zahl ; 1 ;"_s);
    const QList<objectmacro::Variable> rows = objectmacro::variables(o);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].name, u"Alt"_s);
    EXPECT_EQ(rows[0].start, u"1"_s);
    // The second row has a type and a start value but only blanks as its name, which is enough to
    // drop it.
    const QList<objectmacro::Variable> edited = {{u"Zaehler"_s, u"Zahl"_s, u"0"_s},
                                                 {u"  "_s, u"Zahl"_s, u"5"_s},
                                                 {u"Zeittabelle"_s, {}, {}},
                                                 {u"Zustand"_s, u"Licht"_s, u"an"_s}};
    objectmacro::storeVariables(o, edited);
    // Storing a second time must change nothing. VarList is replaced rather than extended, which
    // also removes "Alt", and the time table entry is not added to SysVars again.
    objectmacro::storeVariables(o, edited);
    EXPECT_EQ(o.VarList.texts(), QStringList({u"Zaehler;Zahl;0;"_s, u"Zustand;Licht;an;"_s}));
    // "Zeittabelle" is not stored in VarList with the others; it becomes a system variable with a
    // fixed text.
    EXPECT_EQ(o.SysVars, u"Zeittabelle&4&1&0&1&"_s);
    EXPECT_EQ(objectmacro::untypedVariable(edited), 2); // "Zeittabelle" too needs a type
    // The result is the index of the first row without a type, and a type made only of blanks
    // counts as none.
    EXPECT_EQ(objectmacro::untypedVariable({{u"a"_s, u"Zahl"_s, {}}, {u"b"_s, u" "_s, {}}}), 1);
    EXPECT_EQ(objectmacro::variableStates(m, u"Licht"_s), QStringList({u"aus"_s, u"an"_s}));
    EXPECT_TRUE(objectmacro::variableStates(m, u"Zahl"_s).isEmpty());
    EXPECT_TRUE(objectmacro::variableTypes(m).endsWith(u"Zeit"_s));
}

// A system variable before it without a closing ';' (as a device's entries may
// end): the "Zeittabelle" entry stays an entry of its own, in the text and in the
// memo's pick list.
TEST(ObjectMacro, TheTimeTableEntryStaysApartFromTheSystemVariableBeforeIt) {
    ProjectModel m;
    macrotest::FillMacroProject(m);
    TPSObj& o = macrotest::AddObject(m, u"Markise"_s, u'N', u"Jalousie"_s, 0);
    // This entry ends with '&' and has no ';' behind it.
    o.SysVars = u"Lamellen&-1&0&46&30&"_s;
    // A ';' has to be put in before the new entry. Joined directly, "Zeittabelle" would read as
    // one more field of "Lamellen" and vanish from the pick list.
    objectmacro::storeVariables(o, {{u"Zeittabelle"_s, u"Zahl"_s, {}}});
    EXPECT_EQ(o.SysVars, u"Lamellen&-1&0&46&30&;Zeittabelle&4&1&0&1&"_s);
    const QStringList picks = objectmacro::pickEntries(m);
    EXPECT_TRUE(picks.contains(u"Markise.Lamellen"_s)) << picks.join(u' ').toStdString();
    EXPECT_TRUE(picks.contains(u"Markise.Zeittabelle"_s)) << picks.join(u' ').toStdString();
}

} // namespace

} // namespace quintor
