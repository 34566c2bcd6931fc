// Statement lines as the editors write them, compiled for HAUS of the table home, against the
// disassembly of the program and the constants it made.
#include "compiler/tests/MacroTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace MacroTest;

// One program and the result it must give. Its lines are compiled together, so a row can show how
// statements work side by side: NOSEND followed by verlassen leaves just "end".
struct Row {
    std::vector<std::string> lines; // typed lines, UTF-8
    std::string assembly;
    // A row that leaves this out demands that the program makes no constant at all, because Check
    // compares the whole text.
    std::string constants = {}; // "v33=text; v34=..." when the program makes constants
};

// Joins the constants in table order, with "; " between entries and none at the ends, so two
// constants read "v33=S; v34=T". Values are held in code page 1252 and turned into UTF-8 here, so
// that they compare with the literals of the rows.
std::string Constants(const compiler::SymbolTable& symbols) {
    std::string out;
    for (const compiler::Constant& c : symbols.constants().all())
        out += (out.empty() ? "" : "; ") + ("v" + std::to_string(c.index) + "=" + Cp1252ToUtf8(c.value));
    return out;
}

// Compiles each row on its own against the same home. Numbering starts again for every row, which
// is why the first constant is v33 throughout: no row sees constants of the row before. Code,
// constants and index ranges are then compared, each failure naming the first typed line.
void Check(const std::vector<Row>& rows) {
    const enginefile::Project home = TableHome();
    for (const Row& row : rows) {
        std::vector<std::string> anw;
        // The compiler gets lines in code page 1252 with a leading "-", so the rows can stay
        // readable UTF-8 without it.
        for (const std::string& l : row.lines)
            anw.push_back("-" + Utf8ToCp1252(l));
        Compiled c = CompileLines(home, "HAUS", anw);
        const std::string first = row.lines.front();
        // A program that does not compile has no code worth comparing, so this leaves Check and
        // the later rows do not run. The mismatches below only report and let the loop go on. The
        // empty test keeps the message from reading a diagnostic that is not there.
        ASSERT_TRUE(c.result.ok()) << first << ": error "
                                   << (c.result.diagnostics.empty() ? 0 : c.result.diagnostics[0].code) << " "
                                   << (c.result.diagnostics.empty() ? "" : c.result.diagnostics[0].exp);
        EXPECT_EQ(Assembly(c.result.code), row.assembly) << first;
        EXPECT_EQ(Constants(c.symbols), row.constants) << first;
        // The program names only variables and objects of the tables.
        const size_t variables = home.variables.size() + c.symbols.constants().all().size();
        // Constants are numbered behind the home's variables in the same range, so one limit
        // serves both. With one constant, v33 passes only if the home has at least 33 variables.
        // Object operands count in a table of their own and get their own limit.
        for (const bytecode::IndexField& f : bytecode::indexFields(c.result.code)) {
            const size_t limit =
                f.kind == bytecode::IndexField::Kind::Object ? home.objects.size() : variables;
            EXPECT_TRUE(f.index >= 0 && size_t(f.index) < limit) << first << ": index " << f.index;
        }
    }
}

// The same word compiles by the kind of its target: einschalten gives true for Licht, 100 for
// Dimmer and 1 for Stunde, and umschalten gives "next" for Licht but [1 - v26] for Flag. Durations
// become seconds, so 10 Minuten and "01:00:00" give 600 and 3600. Whole numbers stand in the code
// itself, while 21,5 becomes a constant written with a point. A Geschwindigkeit is accepted but
// leaves no trace in the code.
TEST(StatementTable, SwitchingAndSettingObjects) {
    // The byte \x07 inside a typed text is a line break that the constant holds as "<<". The
    // literal is split after it because "b" is a hex digit and would otherwise be read as part of
    // the escape.
    Check({
        {{"Licht einschalten"}, "set v2 = true"},
        {{"Licht ausschalten"}, "set v2 = false"},
        {{"Flag einschalten"}, "set v26 = true"},
        {{"Haus.Zaehler einschalten"}, "set v32 = true"},
        {{"Dimmer einschalten"}, "set v14 = 100"},
        {{"Dimmer ausschalten"}, "set v14 = 0"},
        {{"Stunde einschalten"}, "set v28 = 1"},
        {{"Licht umschalten"}, "set v2 = next"},
        {{"Flag umschalten"}, "set v26 = [1 - v26]"},
        {{"Licht einschalten für 45 Sekunden"}, "set v2 = true for 45"},
        {{"Licht einschalten für 10 Minuten"}, "set v2 = true for 600"},
        {{"Licht einschalten für \"01:00:00\""}, "set v2 = true for 3600"},
        {{"Rollo öffnen"}, "set v10 = false"},
        {{"Rollo rauffahren"}, "set v10 = false"},
        {{"Rollo schliessen"}, "set v10 = last"},
        {{"Rollo runterfahren"}, "set v10 = last"},
        {{"Tuer entriegeln"}, "set v12 = false"},
        {{"Tuer verriegeln"}, "set v12 = true"},
        {{"Tuer Türöffnen"}, "set v12 = 2"},
        {{"Fenster öffnen"}, "set v20 = 1"},
        {{"Fenster schliessen"}, "set v20 = 0"},
        {{"Rollo fahren auf \"Tür_geöffnet\""}, "set v10 = 2"},
        {{"Rollo fahren auf halb"}, "set v10 = 1"},
        {{"Alarm setzen auf \"Alarm\""}, "set v18 = 1"},
        {{"Dimmer setzen auf 50"}, "set v14 = 50"},
        {{"Dimmer setzen auf 50 Geschwindigkeit 3"}, "set v14 = 50"},
        {{"Dimmer := Dimmer + 10"}, "set v14 = [v14 + 10]"},
        {{"Temp setzen auf 21,5"}, "set v6 = v33", "v33=21.5"},
        {{"Meldung setzen auf \"a\x07"
          "b\""},
         "set v8 = v33",
         "v33=a<<b"},
        {{"Meldung := \"a\" + Uhr"}, "set v8 = [v33 + v0]", "v33=a"},
        {{"Licht gleich wie  Taster"}, "set v2 = v4"},
        {{"Licht ist gleich Taster"}, "set v2 = v4"},
        {{"Uhr:=UHRZEIT"}, "set v0 = tick"},
    });
}

// Statements about an object take its object index, as in "enable o1", where assignments take the
// variable, as in "set v2". Haus.Zaehler is reached as a variable, so Startuhr stamps v32. A wait
// without a unit counts in seconds. NOSEND and "e-mails holen" are accepted and give no code.
TEST(StatementTable, FlowAndObjectStatements) {
    // A mail given as one text is cut in three: the address ends at the comma, the subject at the
    // first \x07, and the rest is the body, in which a further \x07 becomes "<<". Given as three
    // arguments, each part is an operand of its own.
    Check({
        {{"warte 5 Sekunden"}, "wait 5"},
        {{"warte 3 Minuten"}, "wait 180"},
        {{"warte (\"01:00:00\")"}, "wait 3600"},
        {{"warte 10"}, "wait 10"},
        {{"Makro aufrufen Alles_an"}, "call o11"},
        {{"Aufrufen(Alles_an)"}, "call o11"},
        {{"Makro starten Alles_an"}, "start o11"},
        {{"Starte(Alles_an)"}, "start o11"},
        {{"verlassen"}, "end"},
        {{"erledigt"}, "clearchanged o15"},
        {{"aktivieren(Licht)"}, "enable o1"},
        {{"deaktivieren(Licht)"}, "disable o1"},
        {{"sichtbar(Licht)"}, "show o1"},
        {{"unsichtbar(Licht)"}, "hide o1"},
        {{"Startuhr(Licht)"}, "stamp o1"},
        {{"Startuhr(Haus.Zaehler)"}, "stamp v32"},
        {{"Sprachausgabe(\"Hallo\")"}, "say v33", "v33=Hallo"},
        {{"Sprachausgabe(Meldung)"}, "say v8"},
        {{"Wave-Datei abspielen (\"gong.wav\")"}, "play v33", "v33=gong.wav"},
        {{"Starte Windows-Programm (\"calc.exe\")"}, "launch v33", "v33=calc.exe"},
        {{"Anzeigen(Licht)"}, "sendchannels o1"},
        {{"LöscheAnzeige(Licht)"}, "clearchannels o1"},
        {{"e-mail senden (\"a@b.de,Betreff\x07Zeile 2\x07Zeile 3\")"},
         "mail v33, v34, v35",
         "v33=a@b.de; v34=Betreff; v35=Zeile 2<<Zeile 3"},
        {{"e-mail senden(Meldung, \"S\", \"T\")"}, "mail v8, v33, v34", "v33=S; v34=T"},
        {{"NOSEND Licht"}, ""},
        {{"e-mails holen"}, ""},
        {{"NOSEND Licht", "verlassen"}, "end"},
    });
}

// Operands that the typed line leaves out are filled in by the compiler. Webaufruf takes port 80
// for http and 443 for https unless a port is given, and DateiSchreiben ends in 1 without a third
// argument. SetzeKlasse and SetzeGruppe share one instruction and differ in the text constant put
// first, "D" or "G".
TEST(StatementTable, FurtherStatementWords) {
    Check({
        {{"Senden(Licht)"}, "resend o1"},
        {{"Lesen(Licht)"}, "readback o1"},
        {{"AbfrageStarten(Licht)"}, "poll o1"},
        {{"Stopp(Rollo)"}, "sendstop o5"},
        {{"WarteAbbrechen(Licht)"}, "stopwait o1"},
        {{"Zeittabelle(Licht)"}, "timetable o1"},
        {{"Datenpunkt(Licht, \"LEVEL\", 5)"}, "setdatapoint o1, v33, 5", "v33=LEVEL"},
        {{"SetzeKlasse(1300, 0)"}, "setall v33, 1300, 0", "v33=D"},
        {{"SetzeGruppe(\"Keller\", 0)"}, "setall v33, v34, 0", "v33=G; v34=Keller"},
        {{"Befehl(\"x\")"}, "command v33", "v33=x"},
        {{"ProgrammStarten(\"p\")"}, "exec v33", "v33=p"},
        {{"DateiSchreiben(\"f.txt\", Meldung)"}, "writeline v33, v8, 1", "v33=f.txt"},
        {{"DateiSchreiben(\"f.txt\", Meldung, 2)"}, "writeline v33, v8, 2", "v33=f.txt"},
        {{"DateiLöschen(\"f\")"}, "deletefile v33", "v33=f"},
        {{"DateiSchliessen"}, "closefile"},
        {{"WerteLesen(\"f\")"}, "readvalues v33", "v33=f"},
        {{"WerteSpeichern"}, "savestate"},
        {{"Fenstersollwert(Temp, 21)"}, "setpoint o3, 21"},
        {{"Saisonwerte"}, "seasondefaults"},
        {{"Totband(\"TEMP\", 2)"}, "deadband v33, 2", "v33=TEMP"},
        {{"Webaufruf(\"http://h/x\")"}, "http v33, 80", "v33=http://h/x"},
        {{"Webaufruf(\"https://h/x\")"}, "http v33, 443", "v33=https://h/x"},
        {{"Webaufruf(\"http://h\", 8080, Meldung)"}, "http v33, 8080, v8", "v33=http://h"},
        {{"SMSsenden(\"0170\", Meldung)"}, "sms v33, v8", "v33=0170"},
        {{"CCUsetzen(\"a\", 1)"}, "setsysvar v33, 1", "v33=a"},
        {{"CCUlesen(\"a\", Meldung)"}, "getsysvar v33, v8", "v33=a"},
    });
}

// A single function stands bare on the right side, while arithmetic is put in brackets. The minus
// sign has three forms: -5 stays a number, a leading -Dimmer becomes 0 - v14, and after an
// operator it needs its own parentheses, since 2 * 0 - v14 would be a different value.
TEST(StatementTable, Functions) {
    // Names of the home come into play as well: Stunde gives the variable v28, although Minute and
    // Sekunde give functions. Tag and Wochentag both mean the weekday, whereas Monatstag is the
    // day's number.
    Check({
        {{"Uhr := Systemzeit"}, "set v0 = time"},
        {{"Uhr := Sonnenaufgang"}, "set v0 = sunrise"},
        {{"Uhr := Sonnenuntergang"}, "set v0 = sunset"},
        {{"Uhr := Datum"}, "set v0 = today"},
        {{"Uhr := Jetzt"}, "set v0 = now"},
        {{"Dimmer := Monatstag + Monat + Jahr"}, "set v14 = [day + month + year]"},
        {{"Dimmer := Minute * 60 + Sekunde + Jahrestag"}, "set v14 = [minute * 60 + second + yearday]"},
        {{"Meldung := Wochentag"}, "set v8 = weekday"},
        {{"Meldung := Tag"}, "set v8 = weekday"},
        {{"Dimmer := Schaltdauer(Licht)"}, "set v14 = changeage(o1)"},
        {{"Dimmer := Stoppuhr(Licht)"}, "set v14 = age(o1)"},
        {{"Dimmer := Stoppuhr(Haus.Zaehler)"}, "set v14 = age(v32)"},
        {{"warte Zufall(60)"}, "wait random([60])"},
        {{"Flag := Feiertag"}, "set v26 = holiday"},
        {{"Dimmer := Quelle(Licht)"}, "set v14 = origin(o1)"},
        {{"Temp := Taupunkt(Temp, 50)"}, "set v6 = dewpoint(v6, 50)"},
        {{"Dimmer := Position(Meldung, \"a\")"}, "set v14 = pos(v8, v33)", "v33=a"},
        {{"Dimmer := Länge(Meldung)"}, "set v14 = len(v8)"},
        {{"Meldung := Links(Meldung, 3) + Rechts(Meldung, 1)"}, "set v8 = [left(v8, 3) + right(v8, 1)]"},
        {{"Meldung := Teil(Meldung, 2, 3)"}, "set v8 = mid(v8, 2, 3)"},
        {{"Meldung := Gross(Feld(Meldung, 2, \";\"))"}, "set v8 = upper(field(v8, 2, v33))", "v33=;"},
        {{"Meldung := Name(Licht) + Beschreibung(Licht)"}, "set v8 = [name(o1) + description(o1)]"},
        {{"Flag := geschaltet(Licht)"}, "set v26 = changed(o1)"},
        {{"Flag := aktiviert(Licht)"}, "set v26 = autostart(o1)"},
        {{"Flag := Batterieleer(Licht)"}, "set v26 = lowbattery(o1)"},
        {{"Flag := Verbindungsfehler(Licht)"}, "set v26 = commerror(o1)"},
        {{"Flag := DateiVorhanden(\"f\")"}, "set v26 = fileexists(v33)", "v33=f"},
        {{"Dimmer := Öffne(\"f\")"}, "set v14 = open(v33)", "v33=f"},
        {{"Temp := wurzel(Temp) + abs(-2)"}, "set v6 = [sqrt(v6) + abs(-2)]"},
        {{"Temp := sin(Temp) * cos(1.5)"}, "set v6 = [sin(v6) * cos(v33)]", "v33=1.5"},
        {{"Dimmer := -Dimmer + 2"}, "set v14 = [0 - v14 + 2]"},
        {{"Dimmer := 2 * -Dimmer"}, "set v14 = [2 * (0 - v14)]"},
        {{"Dimmer := -5"}, "set v14 = -5"},
        {{"Dimmer := Stunde"}, "set v14 = v28"},
    });
}

// The condition of a block, as the IF statement's tokens.
std::string ConditionOf(const std::string& line) {
    // A condition cannot be compiled alone, so the line gets an end word and forms an empty block.
    const enginefile::Project home = TableHome();
    Compiled c = CompileLines(home, "HAUS", {"-" + Utf8ToCp1252(line), "-endewenn"});
    // An error is returned as text instead of asserted, because a gtest ASSERT works only in a
    // function returning void. The comparison in the test then shows the code and the expression.
    if (!c.result.ok())
        return "error " + std::to_string(c.result.diagnostics[0].code) + " " + c.result.diagnostics[0].exp;
    const std::string text = Assembly(c.result.code);
    // The code starts like "if v2 istrue then L19 else L27", so the text between "if " and the
    // first " then " is the condition, here "v2 istrue".
    const size_t from = text.find("if ") + 3, to = text.find(" then ");
    std::string constants;
    // Each constant is led by "; ", as it follows the condition: "v6 > v33; v33=21.5".
    for (const compiler::Constant& k : c.symbols.constants().all())
        constants += "; v" + std::to_string(k.index) + "=" + Cp1252ToUtf8(k.value);
    return text.substr(from, to - from) + constants;
}

// Case, doubled spaces, ö typed as oe and the choice between words and signs make no difference to
// the code. State words depend on the object, so geöffnet is 1 for Fenster and 0 for Rollo. Times
// turn into seconds, "07:00:00" being 7 * 3600 = 25200, and dates into days since 1 January 1970,
// so 24.12.2026 and 24.12.26 both give 20811.
TEST(StatementTable, Conditions) {
    // One weekday is compared by name, but a range or list becomes a mask of seven digits starting
    // with Sunday: Montag-Freitag is 0111110 and Samstag/Sonntag is 1000001. Negation follows the
    // form, "!=" for a name and a leading "not" for a mask. In ZWISCHEN, 10,0 is whole and stays
    // in the code, while 20,5 needs a constant.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"wenn Licht eingeschaltet dann", "v2 istrue"},
        {"WENN LICHT EINGESCHALTET DANN", "v2 istrue"},
        {"wenn Licht ausgeschaltet dann", "v2 isfalse"},
        {"wenn Fenster  geöffnet  dann", "v20 == 1"},
        {"wenn Fenster geschlossen dann", "v20 == 0"},
        {"wenn Rollo geöffnet dann", "v10 == 0"},
        {"wenn Rollo geschlossen dann", "v10 islast"},
        {"wenn Tuer verriegelt dann", "v12 == 0"},
        {"wenn Tuer entriegelt dann", "v12 == 1"},
        {"wenn Temp ist gleich 20 dann", "v6 == 20"},
        {"wenn Temp = 20 dann", "v6 == 20"},
        {"wenn Temp ist ungleich 20 dann", "v6 != 20"},
        {"wenn Temp <> 20 dann", "v6 != 20"},
        {"wenn Temp groesser 21,5 dann", "v6 > v33; v33=21.5"},
        {"wenn Temp größer 21.5 dann", "v6 > v33; v33=21.5"},
        {"wenn Temp kleiner 20 dann", "v6 < 20"},
        {"wenn Temp <= 20 dann", "v6 <= 20"},
        {"wenn Temp >= 20 dann", "v6 >= 20"},
        {"wenn Alarm ist gleich \"Alarm\" dann", "v18 == 1"},
        {"wenn Licht ist gleich Taster dann", "v2 == v4"},
        {"WENN X ZWISCHEN 10,0 UND 20,5 DANN", "v16 between 10, v33; v33=20.5"},
        {"wenn Wochentag ist \"Montag\" dann", "weekday == v33; v33=Montag"},
        {"wenn Wochentag ist nicht \"Montag\" dann", "weekday != v33; v33=Montag"},
        {"wenn Wochentag ist \"Montag-Freitag\" dann", "weekday daymask v33; v33=0111110"},
        {"wenn Tag ist \"Täglich\" dann", "weekday daymask v33; v33=1111111"},
        {"wenn Wochentag ist nicht \"Samstag/Sonntag\" dann", "not weekday daymask v33; v33=1000001"},
        {"wenn Wochentag ist \"Montag\" und Uhrzeit groesser \"07:00:00\" dann",
         "weekday == v33 and tick > 25200; v33=Montag"},
        {"wenn Uhrzeit groesser Sonnenaufgang dann", "tick > sunrise"},
        {"wenn Datum ist gleich \"24.12.2026\" dann", "today == 20811"},
        {"wenn Licht eingeschaltet oder Datum ist gleich \"24.12.26\" dann", "v2 istrue or today == 20811"},
        {"wenn Schaltdauer(Licht) groesser \"00:10:00\" dann", "changeage(o1) > 600"},
        {"wenn geschaltet(Licht) dann", "changed(o1)"},
        {"wenn Feiertag dann", "holiday"},
        {"wenn nicht (Licht eingeschaltet oder Taster eingeschaltet) und Temp > 20 dann",
         "not (v2 istrue or v4 istrue) and v6 > 20"},
        {"wenn Dimmer + 2 > 25 dann", "[v14 + 2] > 25"},
        {"wenn (Dimmer + 2) * 3 > 25 dann", "[(v14 + 2) * 3] > 25"},
        {"wenn (geschaltet(Licht)) dann", "changed(o1)"},
        {"wenn Meldung ist gleich offen dann", "v8 == v33; v33=offen"},
    };
    for (const auto& [line, want] : rows)
        EXPECT_EQ(ConditionOf(line), want) << line;
}

// The end of a block may be ENDEWENN or wenn-Block-Ende, in either case and with or without a
// leading control byte, and must give the same code each time.
TEST(StatementTable, BlocksCloseWithEveryEndWord) {
    const enginefile::Project home = TableHome();
    // The literals are split after \x17 because the E of ENDEWENN is a hex digit and would extend
    // the escape.
    for (const std::string end : {"-\x17"
                                  "ENDEWENN",
                                  "-\x1C"
                                  "wenn-Block-Ende",
                                  "-endewenn"}) {
        Compiled c = CompileLines(home, "HAUS",
                                  {"-wenn Licht eingeschaltet dann", "-Meldung setzen auf \"an\"", "-sonst",
                                   "-Meldung setzen auf \"aus\"", end});
        ASSERT_TRUE(c.result.ok()) << end;
        // Label numbers are byte offsets. The first branch runs from 19 to 39 and ends in a jump
        // over the sonst branch to 53; without that jump both texts would be set.
        EXPECT_EQ(Assembly(c.result.code),
                  "if v2 istrue then L19 else L39 / L19: / set v8 = v33 / jumprel L53 / "
                  "L39: / set v8 = v34 / L53:")
            << end;
    }
    // Nested blocks and a menu block with its markers.
    Compiled c = CompileLines(home, "HAUS",
                              {"-\x1C\x19SA;VW:10,0;BW:20,5", "-\x17WENN X ZWISCHEN 10,0 UND 20,5 DANN",
                               "-\x1C  wenn Licht eingeschaltet dann", "-\x1C    Licht ausschalten",
                               "-\x1C  wenn-Block-Ende",
                               "-\x17"
                               "ENDEWENN",
                               "-\x1C\x19"
                               "E"});
    ASSERT_TRUE(c.result.ok());
    // The two menu marker lines add no code. Nothing follows the inner block, so both conditions
    // go to L55 when they fail.
    EXPECT_EQ(Assembly(c.result.code), "if v16 between 10, v33 then L28 else L55 / L28: / "
                                       "if v2 istrue then L47 else L55 / L47: / set v2 = false / L55:");
}

// Warnings leave the result ok and the code usable, so Check does not notice them. Here the rows
// matter: they count from 1 over the typed lines, and the endewenn in row 4 adds nothing.
TEST(StatementTable, WarningsGoWithTheirRows) {
    const enginefile::Project home = TableHome();
    Compiled c = CompileLines(home, "HAUS",
                              Typed({"NOSEND Licht", "Dimmer setzen auf 5 Geschwindigkeit 2",
                                     "wenn Meldung ist gleich offen dann", "endewenn", "Dimmer := Stunde"}));
    ASSERT_TRUE(c.result.ok());
    std::vector<std::pair<int, int>> got;
    for (const compiler::Diagnostic& d : c.result.diagnostics)
        got.push_back({d.code, d.row});
    // Code 920 marks the parts that give no code (NOSEND and Geschwindigkeit), 922 the text typed
    // without quotes, and 921 the use of Stunde. The order must match too.
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{920, 1}, {920, 2}, {922, 3}, {921, 5}}));
}

} // namespace
