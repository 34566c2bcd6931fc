// The listing's lines as the message list shows them.
#include "config/run/ListingText.h"

#include <gtest/gtest.h>

namespace quintor {

namespace {

// Feeds literal listing lines to the listing functions and compares what comes back, with no
// files, controller or state shared between the tests. DisplayListingLine is checked on all three
// of its results: the German display text, the appended message and the line in its original
// keywords. The remaining tests cover the marker cut, the splitting of an error line into its
// fields and the recognition of a success line.
TEST(ListingText, LinesShowTheirMessageWords) {
    struct Case {
        const char16_t* line;
        const char16_t* display;
        // Expected with its leading " - ", and also where the display has lost it; empty when the
        // line gets no message.
        const char16_t* message;
    };
    // The number decides how the head is reworded, not the colon alone: "ERROR:252" becomes
    // "Fehler 252" and "ERROR:999" becomes "Fehler - 999", but "ERROR:209" stays as it is and
    // still gets its message.
    const Case cases[] = {
        {u"ERROR:252;OBJECT:X;ROW:4;TEXT:y;EXP:z",
         u"Fehler 252;Objekt:X;Zeile :4;Text:y;Ausdruck:z - dann fehlt in Wenn-Bedingung",
         u" - dann fehlt in Wenn-Bedingung"},
        {u"SYNTAX ERROR 100;OBJECT:FLUR;ROW:3;TEXT:x:=1;EXP:x;",
         u"SYNTAX ERROR 100;Objekt:FLUR;Zeile :3;Text:x:=1;Ausdruck:x; - Fehlendes Hochkomma",
         u" - Fehlendes Hochkomma"},
        {u"SYNTAX ERROR:250;OBJECT:A;ROW:1;TEXT:wenn a dann;EXP:;",
         u"SYNTAX Fehler 250;Objekt:A;Zeile :1;Text:wenn a dann;Ausdruck:; - endewenn fehlt", u" - endewenn fehlt"},
        // 261, 262, 265: the display is cut before "Ausdruck:", which drops the appended message.
        {u"SYNTAX ERROR:261;OBJECT:A;ROW:2;TEXT:endewenn;EXP:e;", u"SYNTAX Fehler 261;Objekt:A;Zeile :2;Text:endewenn;",
         u" - endewenn ohne zugehöriges wenn"},
        {u"SYNTAX ERROR:265;OBJECT:A;ROW:2;TEXT:sonst;EXP:s;", u"SYNTAX Fehler 265;Objekt:A;Zeile :2;Text:sonst;",
         u" - sonst ohne zugehöriges wenn"},
        {u"SYNTAX ERROR:999;OBJECT:A;ROW:2;TEXT:t;EXP:;", u"SYNTAX Fehler - 999;Objekt:A;Zeile :2;Text:t;Ausdruck:; - Zuwenig Speicher",
         u" - Zuwenig Speicher"},
        {u"SYNTAX ERROR:209;OBJECT:A;ROW:1;TEXT:t;EXP:e;",
         u"SYNTAX ERROR:209;Objekt:A;Zeile :1;Text:t;Ausdruck:e; - Falscher Objekttyp", u" - Falscher Objekttyp"},
        {u"SYNTAX ERROR 201;OBJECT:A;ROW:1;TEXT:t;EXP:e;",
         u"SYNTAX ERROR 201;Objekt:A;Zeile :1;Text:t;Ausdruck:e; - Objektname nicht gefunden",
         u" - Objektname nicht gefunden"},
        {u"SYNTAX ERROR 230;OBJECT:A;ROW:1;TEXT:t;EXP:e;",
         u"SYNTAX ERROR 230;Objekt:A;Zeile :1;Text:t;Ausdruck:e; - Konstante ist hier unzulässig",
         u" - Konstante ist hier unzulässig"},
        {u"SUCCESS", u"Compilieren erfolgreich", u""},
        {u" SUCCESS ", u"Compilieren erfolgreich", u""},
        {u"INFO;TEXT:Objekt LICHT wird nicht verwendet;", u"Hinweis: Objekt LICHT wird nicht verwendet", u""},
        {u"ERROR 901;TEXT:Datei ist leer;", u"ERROR 901;Text:Datei ist leer;", u""},
    };
    for (const Case& c : cases) {
        const QString line = QString::fromUtf16(c.line);
        // Names the input line in a failure, since all cases fail at the same source lines.
        SCOPED_TRACE(line.toStdString());
        const ListingLineText shown = DisplayListingLine(line);
        EXPECT_EQ(shown.display, QString::fromUtf16(c.display));
        // Checked apart from the display because for 261 and 265 the display no longer contains
        // the message.
        EXPECT_EQ(shown.message, QString::fromUtf16(c.message));
    }
}

TEST(ListingText, BlockErrorsCutTheLineBeforeItsExpression) {
    EXPECT_EQ(DisplayListingLine(QStringLiteral("SYNTAX ERROR:262;OBJECT:A;ROW:2;TEXT:sonst;EXP:s;")).line,
              QStringLiteral("SYNTAX ERROR:262;OBJECT:A;ROW:2;TEXT:sonst;"));
    // The counterpart: 252 is no block error, so its expression stays in the line.
    EXPECT_EQ(DisplayListingLine(QStringLiteral("SYNTAX ERROR:252;OBJECT:A;ROW:2;TEXT:t;EXP:s;")).line,
              QStringLiteral("SYNTAX ERROR:252;OBJECT:A;ROW:2;TEXT:t;EXP:s;"));
}

TEST(ListingText, CutAtMarkerLeavesATextWithoutIt) {
    QString t = QStringLiteral("abc;EXP:x");
    CutAtMarker(QStringLiteral("EXP:"), t);
    EXPECT_EQ(t, QStringLiteral("abc;"));
    // The marker is gone now, so a second cut must change nothing rather than empty the text.
    CutAtMarker(QStringLiteral("EXP:"), t);
    EXPECT_EQ(t, QStringLiteral("abc;"));
}

TEST(ListingText, FieldsOfAnErrorLine) {
    // The text field holds a colon itself: "TEXT:x:=1;" must give "x:=1", so a value runs to the
    // semicolon.
    const ListingErrorPlace p = ListingErrorFields(QStringLiteral("SYNTAX ERROR 100;OBJECT:FLUR;ROW:3;TEXT:x:=1;EXP:y;"));
    EXPECT_EQ(p.object, QStringLiteral("FLUR"));
    EXPECT_EQ(p.row, 3);
    EXPECT_EQ(p.text, QStringLiteral("x:=1"));
    EXPECT_EQ(p.exp, QStringLiteral("y"));
    // A row that is not a number gives -1, also when the line ends before TEXT and EXP.
    EXPECT_EQ(ListingErrorFields(QStringLiteral("SYNTAX ERROR 100;OBJECT:A;ROW:x;")).row, -1);
}

TEST(ListingText, OnlyTheFirstLineSaysSuccess) {
    // Blanks around the word are ignored, but "SUCCESSFUL" below shows that a mere prefix is not
    // enough.
    EXPECT_TRUE(ListingReportsSuccess(QStringLiteral("  SUCCESS  ")));
    EXPECT_FALSE(ListingReportsSuccess(QStringLiteral("FEHLER: 1 Fehler")));
    EXPECT_FALSE(ListingReportsSuccess(QStringLiteral("SUCCESSFUL")));
}

} // namespace

} // namespace quintor
