// Statement and condition texts built from the dialogs' fields and taken apart again.
#include "config/macro/StatementTexts.h"
#include "config/macro/ConditionTexts.h"
#include "config/macro/ObjectOffers.h"

#include "testsupport/config/MacroProject.h"

#include <gtest/gtest.h>

namespace quintor {

using namespace Qt::StringLiterals;
using namespace statements;

namespace {

// Joins the lines of a longer text inside one statement, since a statement takes up a single line:
// "a" and "b" become a, this character, b.
const QChar kBellChar = QChar(7);

// A duration field always reads hours, minutes, seconds. Each entry is turned into its statement
// and the statement back into the same entry.
TEST(StatementTexts, DurationsAndWaitsBothWays) {
    struct Case {
        QString entry;
        QString wait;
    };
    // Seconds alone and whole minutes are written as words. As soon as hours are involved, or
    // minutes and seconds together as in 00:01:30, the full time is written in quotes and
    // parentheses.
    const Case cases[] = {
        {u"00:00:05"_s, u"warte 5 Sekunden"_s},     {u"00:00:45"_s, u"warte 45 Sekunden"_s},
        {u"00:03:00"_s, u"warte 3 Minuten"_s},      {u"00:10:00"_s, u"warte 10 Minuten"_s},
        {u"01:00:00"_s, u"warte (\"01:00:00\")"_s}, {u"00:01:30"_s, u"warte (\"00:01:30\")"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(waitStatement(c.entry), c.wait);
        EXPECT_EQ(parseWait(c.wait), c.entry) << c.wait.toStdString();
    }
    // A wait of zero is no statement. The untouched field on the next line, only blanks and
    // colons, counts as zero as well.
    EXPECT_EQ(waitStatement(u"00:00:00"_s), QString());
    EXPECT_EQ(waitStatement(u"  :  :  "_s), QString());
    EXPECT_EQ(durationText(u"00: 0:45"_s), u"45 Sekunden"_s); // blanks count as '0'
}

TEST(StatementTexts, FilesMailsAndMacroChoicesBothWays) {
    EXPECT_EQ(fileStatement(FileMode::Sound, u"/home/klang.wav"_s),
              u"Wave-Datei abspielen (\"/home/klang.wav\")"_s);
    // The parser is not told the file mode; it takes the path from between the quotes whatever
    // words stand in front.
    EXPECT_EQ(parseFile(u"Starte Windows-Programm (\"/usr/bin/xterm\")"_s), u"/usr/bin/xterm"_s);

    const Mail two{u"a@b.de"_s, {u"Zeile 1"_s, u"Zeile 2"_s}};
    // The first comma separates the address from the text, and the bell character separates the
    // lines of the text.
    const QString twoText = u"e-mail senden (\"a@b.de,Zeile 1"_s + kBellChar + u"Zeile 2\")"_s;
    EXPECT_EQ(mailStatement(two), twoText);
    EXPECT_EQ(parseMail(twoText), two);
    // A mail without text is written without the comma, so reading it back must cope with an
    // address alone.
    const Mail bare{u"a@b.de"_s, {}};
    EXPECT_EQ(mailStatement(bare), u"e-mail senden (\"a@b.de\")"_s);
    EXPECT_EQ(parseMail(u"e-mail senden (\"a@b.de\")"_s), bare); // the address stays the address
    EXPECT_EQ(mailStatement(Mail{}), QString());
    // A double quote inside the text would end it early.
    EXPECT_EQ(mailStatement(Mail{u"a@b.de"_s, {u"sag \"hallo\""_s}}),
              u"e-mail senden (\"a@b.de,sag ´hallo´\")"_s);
    // A long text is cut so that everything up to the end of the text has 1019 characters. The
    // closing quote and parenthesis are added after the cut, which keeps the statement well formed
    // at 1021.
    EXPECT_EQ(mailStatement(Mail{u"a@b.de"_s, {QString(2000, u'x')}}).size(), 1019 + 2);

    // Blanks in a macro name become underscores. The way back keeps them, so the parser returns
    // "Licht_aus" and not the name first passed in.
    EXPECT_EQ(macroStatement(MacroChoice::Call, u"Licht aus"_s), u"Makro aufrufen Licht_aus"_s);
    EXPECT_EQ(parseMacroChoice(MacroChoice::Call, u"Makro aufrufen Licht_aus"_s), u"Licht_aus"_s);
    EXPECT_EQ(macroStatement(MacroChoice::Start, u"Abend"_s), u"Makro starten Abend"_s);
    EXPECT_EQ(macroStatement(MacroChoice::NoSend, u"Licht"_s), u"NOSEND Licht"_s);
    // This choice writes the bare name with no keyword before it.
    EXPECT_EQ(macroStatement(MacroChoice::SwitchTime, u"Licht"_s), u"Licht"_s);
    // Without a name there is no statement at all, not a keyword with nothing behind it.
    EXPECT_EQ(macroStatement(MacroChoice::Call, QString()), QString());
}

class ObjectStatements : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so every test starts from a freshly filled
    // project and may change its objects.
    ObjectStatements() { macrotest::FillMacroProject(m); }
    // The result of find is dereferenced at once, so tests may only ask for names that the filled
    // project holds.
    TPSObj& obj(const QString& name) { return *m.ObjList.find(name); }
    ProjectModel m;
};

TEST_F(ObjectStatements, EachKindBuildsItsTextAndReadsItBack) {
    using offers::ObjStatement;
    using offers::OfferKind;
    struct Case {
        QString object;
        OfferKind kind;
        // Fields in order: object, action, duration, value and memo lines. The action keeps its
        // blanks because the text is put together by plain joining: " gleich wie " brings its own
        // trailing blank, which leaves two before "Lampe".
        ObjStatement st;
        QString text;
    };
    // The text depends on the kind of offer. The entry "Meldung 2" is shortened to 2 in the
    // statement and has to be found again from that number. A duration of an hour stands in quotes
    // but, unlike in a wait statement, without parentheses.
    const Case cases[] = {
        {u"Licht"_s, OfferKind::Actions, {u"Licht"_s, u" einschalten"_s, {}, {}, {}}, u"Licht einschalten"_s},
        {u"Licht"_s,
         OfferKind::Actions,
         {u"Licht"_s, u" einschalten"_s, u"00:00:45"_s, {}, {}},
         u"Licht einschalten für 45 Sekunden"_s},
        {u"Licht"_s,
         OfferKind::Actions,
         {u"Licht"_s, u" einschalten"_s, u"00:10:00"_s, {}, {}},
         u"Licht einschalten für 10 Minuten"_s},
        {u"Licht"_s,
         OfferKind::Actions,
         {u"Licht"_s, u" einschalten"_s, u"01:00:00"_s, {}, {}},
         u"Licht einschalten für \"01:00:00\""_s},
        {u"Licht"_s, OfferKind::Actions, {u"Licht"_s, u" ausschalten"_s, {}, {}, {}}, u"Licht ausschalten"_s},
        {u"Licht"_s, OfferKind::Actions, {u"Licht"_s, u" umschalten"_s, {}, {}, {}}, u"Licht umschalten"_s},
        {u"Licht"_s,
         OfferKind::Actions,
         {u"Licht"_s, u" gleich wie "_s, {}, u"Lampe"_s, {}},
         u"Licht gleich wie  Lampe"_s},
        {u"Tuer"_s, OfferKind::Actions, {u"Tuer"_s, u" Türöffnen"_s, {}, {}, {}}, u"Tuer Türöffnen"_s},
        {u"Rollo"_s, OfferKind::Actions, {u"Rollo"_s, u" schliessen"_s, {}, {}, {}}, u"Rollo schliessen"_s},
        {u"Rollo"_s,
         OfferKind::Actions,
         {u"Rollo"_s, u" fahren auf"_s, {}, u"\"halb_offen\""_s, {}},
         u"Rollo fahren auf \"halb_offen\""_s},
        {u"Modus"_s,
         OfferKind::StateList,
         {u"Modus"_s, {}, {}, u"\"Manuell\""_s, {}},
         u"Modus setzen auf \"Manuell\""_s},
        {u"Dimmer"_s, OfferKind::NumberList, {u"Dimmer"_s, {}, {}, u"50"_s, {}}, u"Dimmer setzen auf 50"_s},
        {u"Thermostat"_s,
         OfferKind::NumberList,
         {u"Thermostat"_s, {}, {}, u"21,5"_s, {}},
         u"Thermostat setzen auf 21,5"_s},
        {u"Anzeige"_s,
         OfferKind::NumberList,
         {u"Anzeige"_s, {}, {}, u"Meldung 2"_s, {}},
         u"Anzeige setzen auf 2"_s},
        {u"Temperatur"_s,
         OfferKind::FreeValue,
         {u"Temperatur"_s, {}, {}, u"19,5"_s, {}},
         u"Temperatur setzen auf 19,5"_s},
        {u"Meldung"_s,
         OfferKind::Memo,
         {u"Meldung"_s, u" setzen auf"_s, {}, {}, {u"a"_s, u"b"_s}},
         u"Meldung setzen auf \"a"_s + kBellChar + u"b\""_s},
    };
    for (const Case& c : cases) {
        // The offer is worked out once per object, and both directions use it. ASSERT guards its
        // kind because text and parser depend on it.
        const offers::ActionOffer offer = offers::actionOffer(m, obj(c.object));
        ASSERT_EQ(offer.kind, c.kind) << c.text.toStdString();
        // Starts as true so that the check below proves the call resets the flag.
        bool incomplete = true;
        EXPECT_EQ(offers::objStatementText(obj(c.object), offer, c.st, &incomplete), c.text);
        EXPECT_FALSE(incomplete);
        // The whole structure is compared, so a field the parser fills by mistake fails the case
        // just like one it leaves out.
        EXPECT_EQ(offers::parseObjStatement(obj(c.object), offer, c.object, c.text), c.st)
            << c.text.toStdString();
    }
}

TEST_F(ObjectStatements, MissingValuesAndEmptyListsGiveNoStatement) {
    bool incomplete = false;
    const offers::ActionOffer light = offers::actionOffer(m, obj(u"Licht"_s));
    // "gleich wie" needs a second object. An action begun without its value gives no text and sets
    // the flag.
    EXPECT_EQ(offers::objStatementText(obj(u"Licht"_s), light, {u"Licht"_s, u" gleich wie "_s, {}, {}, {}},
                                       &incomplete),
              QString());
    EXPECT_TRUE(incomplete);
    // With no action chosen the text is empty too, but the flag goes back to false. A caller can
    // thus tell nothing chosen from something missing.
    EXPECT_EQ(offers::objStatementText(obj(u"Licht"_s), light, {u"Licht"_s, {}, {}, {}, {}}, &incomplete),
              QString());
    EXPECT_FALSE(incomplete);
    // Never a statement without an object name.
    EXPECT_EQ(offers::objStatementText(obj(u"Licht"_s), light, {QString(), u" einschalten"_s, {}, {}, {}},
                                       &incomplete),
              QString());
    // A number object without its range gets a typed value, not a list of a billion entries.
    TPSObj& dimmer = obj(u"Dimmer"_s);
    // The same object offers a number list in the test above; only the huge upper limit turns it
    // into a free value.
    dimmer.maxVal = 999999999.0;
    EXPECT_EQ(offers::actionOffer(m, dimmer).kind, offers::OfferKind::FreeValue);
    // The objects to compare with come in alphabetical order, and Licht itself is not among them.
    EXPECT_EQ(offers::actionValues(m, obj(u"Licht"_s), u" gleich wie "_s),
              QStringList({u"Lampe"_s, u"Modus"_s, u"Rollo"_s, u"Tuer"_s}));
    // Positions are already quoted, ready to go into the statement, and they are not sorted by
    // name.
    EXPECT_EQ(offers::actionValues(m, obj(u"Rollo"_s), u" fahren auf"_s),
              QStringList({u"\"offen\""_s, u"\"halb offen\""_s, u"\"zu\""_s}));
}

// Adds nothing to the fixture; it only gives the condition tests a suite name of their own on the
// same project.
class Conditions : public ObjectStatements {};

TEST_F(Conditions, BuiltConditionsReadBackIntoTheSameRows) {
    using conditions::Condition;
    using conditions::Row;
    using conditions::RowKind;
    const QDate christmas(2026, 12, 24);
    struct Case {
        // A condition is a first row, a link word and a second row; with one row the last two stay
        // empty. A row holds entry, kind, comparison, time, date and value, and the kind decides
        // which of the last three is used.
        Condition c;
        QString text;
    };
    // The short time entry SA is written out as Sonnenaufgang without quotes. The same date is
    // written with four year digits in the first row and two in the second, and both read back as
    // 2026. The comparison " geöffnet " keeps its own blanks, hence the double ones in the text.
    const Case cases[] = {
        {{{u"Licht"_s, RowKind::Switch, u"eingeschaltet"_s, {}, {}, {}}, {}, {}},
         u"wenn Licht eingeschaltet dann"_s},
        {{{u"Licht"_s, RowKind::Switch, u"ist gleich"_s, {}, {}, u"\"an\""_s}, {}, {}},
         u"wenn Licht ist gleich \"an\" dann"_s},
        {{{u"Temperatur"_s, RowKind::Free, u"groesser"_s, {}, {}, u"21,5"_s}, {}, {}},
         u"wenn Temperatur groesser 21,5 dann"_s},
        {{{u"Uhrzeit"_s, RowKind::Time, u"groesser"_s, u"07:00:00"_s, {}, {}}, {}, {}},
         u"wenn Uhrzeit groesser \"07:00:00\" dann"_s},
        {{{u"Uhrzeit"_s, RowKind::Time, u">="_s, u"SA"_s, {}, {}}, {}, {}},
         u"wenn Uhrzeit >= Sonnenaufgang dann"_s},
        {{{u"Wochentag"_s, RowKind::Weekday, u"ist"_s, {}, {}, u"Montag"_s},
          u"und"_s,
          {u"Uhrzeit"_s, RowKind::Time, u"groesser"_s, u"07:00:00"_s, {}, {}}},
         u"wenn Wochentag ist \"Montag\" und Uhrzeit groesser \"07:00:00\" dann"_s},
        {{{u"Datum"_s, RowKind::Date, u"ist gleich"_s, {}, christmas, {}},
          u"oder"_s,
          {u"Datum"_s, RowKind::Date, u"ist gleich"_s, {}, christmas, {}}},
         u"wenn Datum ist gleich \"24.12.2026\" oder Datum ist gleich \"24.12.26\" dann"_s},
        {{{u"Schaltdauer(Licht)"_s, RowKind::Time, u"groesser"_s, u"00:10:00"_s, {}, {}}, {}, {}},
         u"wenn Schaltdauer(Licht) groesser \"00:10:00\" dann"_s},
        {{{u"Rollo"_s, RowKind::DriveCompare, u"ist gleich"_s, {}, {}, u"\"halb offen\""_s},
          u"und"_s,
          {u"Rollo"_s, RowKind::DriveState, u" geöffnet "_s, {}, {}, {}}},
         u"wenn Rollo ist gleich \"halb offen\" und Rollo  geöffnet  dann"_s},
        {{{u"Modus"_s, RowKind::StateObject, u"ist ungleich"_s, {}, {}, u"\"Auto\""_s}, {}, {}},
         u"wenn Modus ist ungleich \"Auto\" dann"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(conditions::conditionText(c.c), c.text);
        // Loading needs the project as well as the text, because the kind of a row comes from the
        // object named in it.
        EXPECT_EQ(offers::loadCondition(m, c.text), c.c) << c.text.toStdString();
    }
}

TEST_F(Conditions, IncompleteConditionsGiveNoText) {
    using conditions::Condition;
    using conditions::Row;
    using conditions::RowKind;
    // Complete on its own, so the cases built on it fail only because of their link or second row.
    const Row light{u"Licht"_s, RowKind::Switch, u"eingeschaltet"_s, {}, {}, {}};
    // A link word and a second row are valid only together. "Schaltdauer" without an object in
    // parentheses gives no text although comparison and time are filled in.
    const Condition cases[] = {
        {light, u"und"_s, {}},                                                      // link, empty second row
        {light, {}, {u"Licht"_s, RowKind::Switch, u"ausgeschaltet"_s, {}, {}, {}}}, // second row, no link
        {{u"Licht"_s, RowKind::Switch, u"ist gleich"_s, {}, {}, {}}, {}, {}},       // value missing
        {{u"Schaltdauer"_s, RowKind::SwitchTimeOpen, u"groesser"_s, u"00:10:00"_s, {}, {}}, {}, {}},
        {{u"Uhrzeit"_s, RowKind::Time, u"groesser"_s, {}, {}, {}}, {}, {}},
        {{}, {}, {}},
    };
    for (const Condition& c : cases)
        EXPECT_EQ(conditions::conditionText(c), QString()) << c.first.entry.toStdString();
}

TEST_F(Conditions, LoadingFindsTheLinkWordOnlyAsAWord) {
    // "Stunde" holds "und" but is no link word; a quoted " und " neither.
    const conditions::ParsedCondition p = conditions::parseCondition(u"wenn Stunde groesser 5 dann"_s);
    EXPECT_EQ(p.link, QString());
    // The frame of "wenn" and "dann" is removed and the rest falls into entry, comparison and
    // value.
    EXPECT_EQ(p.first, (conditions::RowParts{u"Stunde"_s, u"groesser"_s, u"5"_s}));
    const conditions::ParsedCondition q =
        conditions::parseCondition(u"wenn Meldung ist gleich \"a und b\" dann"_s);
    EXPECT_EQ(q.link, QString());
    // The quotes stay part of the value, in the same form the rows hold it when a text is built.
    EXPECT_EQ(q.first.value, u"\"a und b\""_s);
    // An object the list does not hold leaves its row empty.
    EXPECT_EQ(offers::loadCondition(m, u"wenn Fehlt eingeschaltet dann"_s).first, conditions::Row{});
    // The object alone does not settle the kind for a drive. The flag chooses between comparing
    // with a position, as in "ist gleich", and asking for a state such as " geöffnet ".
    EXPECT_EQ(offers::rowKind(m, u"Rollo"_s, false), conditions::RowKind::DriveCompare);
    EXPECT_EQ(offers::rowKind(m, u"Rollo"_s, true), conditions::RowKind::DriveState);
    // Two year digits must land in this century, while Qt's own two-digit year format counts from
    // 1900 by default.
    EXPECT_EQ(conditions::parseDate(u"24.12.26"_s), QDate(2026, 12, 24));
}

} // namespace

} // namespace quintor
