// One faulty macro per error code, each giving its exact listing line.
#include "compiler/Listing.h"
#include "compiler/tests/MacroTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace MacroTest;

// The listing of HAUS's lines.
compiler::Listing ListingOf(const std::vector<std::string>& anw) {
    // Every call compiles in a newly built project, so neither symbols nor constants of one case
    // reach the next.
    Compiled c = CompileLines(TableHome(), "HAUS", anw);
    compiler::Listing listing;
    for (const compiler::Diagnostic& d : c.result.diagnostics)
        listing.macro("HAUS", d);
    return listing;
}

// The prefix covers both forms, "SYNTAX ERROR 201" and "SYNTAX ERROR:209". Lines that start with
// plain "ERROR" are passed over, and a listing without a match gives a text that no expected line
// equals.
std::string FirstError(const std::vector<std::string>& anw) {
    compiler::Listing listing = ListingOf(anw);
    for (const std::string& line : listing.lines())
        if (line.rfind("SYNTAX ERROR", 0) == 0) return line;
    return "<no error>";
}

// Nested("(", "1", ")", 2) gives "((1))"; the limit tests use it to hit an exact depth.
std::string Nested(const std::string& open, const std::string& inner, const std::string& close, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += open;
    s += inner;
    for (int i = 0; i < n; ++i)
        s += close;
    return s;
}

TEST(ErrorTable, EachCodeGivesItsListingLine) {
    // The two prefixes differ only in the character before the code, a blank or a colon. Which one
    // a code has is part of the expected line.
    const std::string L = "SYNTAX ERROR ";
    const std::string C = "SYNTAX ERROR:";
    // Only the first error of each macro is compared. Typed lines count from ROW:1, while lines
    // with a control byte after the dash give ROW:0 and lose that byte in TEXT. A block left open
    // is reported at its "wenn", not at the end of the macro. Literals are split after \xF6 where
    // an f follows, because f would be read as a further hex digit of the escape.
    const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
        {{"-Meldung setzen auf \"offen"},
         L + "100;OBJECT:HAUS;ROW:1;TEXT:Meldung setzen auf \"offen;EXP:\"offen;"},
        {{"-Lampe einschalten"}, L + "201;OBJECT:HAUS;ROW:1;TEXT:Lampe einschalten;EXP:Lampe;"},
        {{"-Licht.Farbe := 3"}, L + "201;OBJECT:HAUS;ROW:1;TEXT:Licht.Farbe := 3;EXP:Licht.Farbe;"},
        {{"-Dimmer := Unbekannt + 1"},
         L + "201;OBJECT:HAUS;ROW:1;TEXT:Dimmer := Unbekannt + 1;EXP:Unbekannt;"},
        {{"-Knopf einschalten"}, C + "209;OBJECT:HAUS;ROW:1;TEXT:Knopf einschalten;EXP:Knopf einschalten;"},
        {{"-Meldung einschalten"},
         C + "209;OBJECT:HAUS;ROW:1;TEXT:Meldung einschalten;EXP:Meldung einschalten;"},
        {{"-Alarm setzen auf \"Sturm\""},
         C + "209;OBJECT:HAUS;ROW:1;TEXT:Alarm setzen auf \"Sturm\";EXP:\"Sturm\";"},
        {{"-Alarm \xF6"
          "ffnen"},
         C + "209;OBJECT:HAUS;ROW:1;TEXT:Alarm \xF6"
             "ffnen;EXP:Alarm \xF6"
             "ffnen;"},
        {{"-Meldung := Links(Meldung 3)"},
         L + "216;OBJECT:HAUS;ROW:1;TEXT:Meldung := Links(Meldung 3);EXP:3;"},
        {{"-Datenpunkt(Licht, \"LEVEL\")"},
         L + "216;OBJECT:HAUS;ROW:1;TEXT:Datenpunkt(Licht, \"LEVEL\");EXP:Datenpunkt(Licht, \"LEVEL\");"},
        {{"-Dimmer := 5 +"}, L + "220;OBJECT:HAUS;ROW:1;TEXT:Dimmer := 5 +;EXP:Dimmer := 5 +;"},
        {{"-Dimmer := 5 5"}, L + "221;OBJECT:HAUS;ROW:1;TEXT:Dimmer := 5 5;EXP:5;"},
        {{"-Dimmer := (5 + 2"}, L + "222;OBJECT:HAUS;ROW:1;TEXT:Dimmer := (5 + 2;EXP:(5 + 2;"},
        {{"-aktivieren Licht"}, L + "225;OBJECT:HAUS;ROW:1;TEXT:aktivieren Licht;EXP:Licht;"},
        {{"-aktivieren(Licht"}, L + "227;OBJECT:HAUS;ROW:1;TEXT:aktivieren(Licht;EXP:aktivieren(Licht;"},
        {{"-Makro aufrufen \"Licht\""},
         L + "230;OBJECT:HAUS;ROW:1;TEXT:Makro aufrufen \"Licht\";EXP:\"Licht\";"},
        {{"-Licht einschalten sofort"},
         L + "240;OBJECT:HAUS;ROW:1;TEXT:Licht einschalten sofort;EXP:sofort;"},
        {{"-Quatsch(1)"}, L + "240;OBJECT:HAUS;ROW:1;TEXT:Quatsch(1);EXP:Quatsch(1);"},
        {{"-Licht einschalten !"}, L + "240;OBJECT:HAUS;ROW:1;TEXT:Licht einschalten !;EXP:!;"},
        {{"-wenn Licht eingeschaltet dann", "-verlassen"},
         C + "250;OBJECT:HAUS;ROW:1;TEXT:wenn Licht eingeschaltet dann;EXP:wenn Licht eingeschaltet dann;"},
        {{"-endewenn"}, C + "251;OBJECT:HAUS;ROW:1;TEXT:endewenn;EXP:endewenn;"},
        {{"-wenn Licht eingeschaltet", "-endewenn"},
         C + "252;OBJECT:HAUS;ROW:1;TEXT:wenn Licht eingeschaltet;EXP:wenn Licht eingeschaltet;"},
        {{"-wenn Licht Taster dann", "-endewenn"},
         L + "256;OBJECT:HAUS;ROW:1;TEXT:wenn Licht Taster dann;EXP:Taster dann;"},
        {{"-\x17"
          "ENDEWENN"},
         C + "261;OBJECT:HAUS;ROW:0;TEXT:ENDEWENN;EXP:ENDEWENN;"},
        {{"-sonst"}, C + "262;OBJECT:HAUS;ROW:1;TEXT:sonst;EXP:sonst;"},
        {{"-\x17WENN X ZWISCHEN 1 UND 2", "-\x17"
                                          "ENDEWENN"},
         C + "263;OBJECT:HAUS;ROW:0;TEXT:WENN X ZWISCHEN 1 UND 2;EXP:WENN X ZWISCHEN 1 UND 2;"},
        {{"-\x1Cwenn Licht eingeschaltet", "-\x1Cwenn-Block-Ende"},
         C + "264;OBJECT:HAUS;ROW:0;TEXT:wenn Licht eingeschaltet;EXP:wenn Licht eingeschaltet;"},
        {{"-wenn Feiertag dann", "-sonst", "-sonst", "-endewenn"},
         C + "265;OBJECT:HAUS;ROW:3;TEXT:sonst;EXP:sonst;"},
        {{"-\x1Cwenn-Block-Ende"}, C + "266;OBJECT:HAUS;ROW:0;TEXT:wenn-Block-Ende;EXP:wenn-Block-Ende;"},
    };
    for (const auto& [lines, want] : rows)
        EXPECT_EQ(FirstError(lines), want) << lines.front();
}

TEST(ErrorTable, EngineLimitsGive999) {
    // Each line is one level beyond what still compiles: 15 brackets in an expression, 17 nested
    // calls and 32 brackets in a condition. The second list below has the same lines at 14, 16 and
    // 31, so the pair pins each limit from both sides.
    const std::vector<std::string> faulty = {
        "-Dimmer := " + Nested("(", "1", ")", 15),
        "-Dimmer := " + Nested("L\xE4nge(", "Meldung", ")", 17),
        "-wenn " + Nested("(", "Licht eingeschaltet", ")", 32) + " dann",
    };
    // The first 17 characters end with the semicolon after 999, so the rest of these long lines is
    // not compared.
    for (const std::string& line : faulty)
        EXPECT_EQ(FirstError({line}).substr(0, 17), "SYNTAX ERROR:999;") << line;
    const std::vector<std::string> fine = {
        "-Dimmer := " + Nested("(", "1", ")", 14),
        "-Dimmer := " + Nested("L\xE4nge(", "Meldung", ")", 16),
        "-wenn " + Nested("(", "Licht eingeschaltet", ")", 31) + " dann",
    };
    // The character after the dash tells the cases apart. A "wenn" needs its "endewenn", or the
    // open block would give error 250; the assignments just get a harmless second line.
    for (const std::string& line : fine)
        EXPECT_EQ(FirstError({line, line[1] == 'w' ? "-endewenn" : "-verlassen"}), "<no error>") << line;
}

TEST(ErrorTable, TypedErrorAfterMenuLinesCarriesItsMemoRow) {
    // The three lines with \x1C do not count as rows. The typed line, the empty one, the \xA7 line
    // and the faulty one do, which puts the error in row 4 although it is the seventh line.
    compiler::Listing listing =
        ListingOf({"-\x1CLicht einschalten", "-\x1C\x19SB;AB", "-\x1CLicht ausschalten", "-Licht einschalten",
                   "-", "-\xA7verlassen", "-Lampe setzen auf \"a;b\""});
    ASSERT_EQ(listing.errorCount(), 1);
    // The semicolon inside the quoted text comes out as a comma, since semicolons separate the
    // fields of a listing line.
    EXPECT_EQ(listing.lines()[0],
              "SYNTAX ERROR 201;OBJECT:HAUS;ROW:4;TEXT:Lampe setzen auf \"a,b\";EXP:Lampe;");
    EXPECT_EQ(listing.text().substr(0, 18), "FEHLER: 1 Fehler\r\n");
}

TEST(ErrorTable, EveryFaultyLineIsReportedAndTheCountIsBounded) {
    std::vector<std::string> lines;
    // A different name in each line makes 250 separate unknown objects.
    for (int i = 0; i < 250; ++i)
        lines.push_back("-Lampe" + std::to_string(i) + " einschalten");
    compiler::Listing listing = ListingOf(lines);
    EXPECT_EQ(listing.errorCount(), 250);
    // The listing keeps 200 error lines and adds one closing line that says more were suppressed.
    // The count in the heading still gives all 250.
    ASSERT_EQ(listing.lines().size(), 201u);
    EXPECT_EQ(listing.lines().back(), "ERROR 998;TEXT:weitere Fehler unterdr\xFC"
                                      "ckt;");
    EXPECT_EQ(listing.text().substr(0, 20), "FEHLER: 250 Fehler\r\n");
}

TEST(ErrorTable, StrayInputGivesErrorLinesNeverACrash) {
    // Very deep nesting, very long names and bytes outside normal text. A parser that recursed
    // once per bracket without a limit could run out of stack here. The length 5 is given with the
    // raw bytes so that exactly those are taken.
    const std::vector<std::string> lines = {
        "-" + std::string(100000, '('),
        "-wenn " + std::string(50000, '(') + " dann",
        "-Dimmer := " + std::string(200000, '-') + "1",
        "-" + std::string("\x01\x02\xFF\x80\"", 5),
        "-Licht" + std::string(300000, 'x') + " einschalten",
        "-Dimmer := " + Nested("abs(", "1", ")", 5000),
    };
    // Only the refusal is checked, not which error is given. The message is cut to 40 characters
    // because the lines run to hundreds of thousands.
    for (const std::string& line : lines) {
        Compiled c = CompileLines(TableHome(), "HAUS", {line});
        EXPECT_FALSE(c.result.ok()) << line.substr(0, 40);
    }
}

} // namespace
