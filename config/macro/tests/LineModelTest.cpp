// The statement lines of an object: whole-macro and block editing, indentation,
// and the edits that keep condition blocks whole.
#include "config/macro/MacroLines.h"
#include "config/macro/StatementList.h"

#include <gtest/gtest.h>

namespace quintor {

using namespace Qt::StringLiterals;
using namespace macrolines;

namespace {

// Adds the strings in the order given, so a position in the QStringList is also the index the
// tests later pass to text().
TextList Lines(const QStringList& lines) {
    TextList out;
    for (const QString& l : lines)
        out.add(l);
    return out;
}

QStringList Texts(const TextList& list) {
    return list.texts();
}

// Stored lines start with a dash, and the character after it decides the kind. This is the prefix
// of a statement built from the menu.
const QString M = u"-"_s + kMenuMark;
const QString G = u"-"_s + kGeneratedMark;
// A block marker carries the menu mark and then the block mark, so it also starts with everything
// in M. Code that tells the two apart has to look at the second character after the dash before it
// settles on a menu statement.
const QString B = u"-"_s + kMenuMark + kBlockMark;

TEST(MacroLines, KindsFollowTheCharacterAfterTheDash) {
    struct Case {
        QString line;
        LineKind kind;
    };
    // A leading delete mark does not change the kind, because it stands in front of the dash and
    // is skipped. A line without a dash belongs to no kind and comes back as Other.
    const Case cases[] = {
        {M + u"Licht einschalten"_s, LineKind::MenuStatement},
        {G + u"ENDEWENN"_s, LineKind::Generated},
        {B + u"SB;AB"_s, LineKind::BlockMarker},
        {u"-Licht:=1"_s, LineKind::ManualStatement},
        {kDeleteMark + M + u"x"_s, LineKind::MenuStatement},
        {u"ohne Strich"_s, LineKind::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kindOf(c.line), c.kind) << c.line.toStdString();
    // A typed line beginning with 23 is stored with 167 and shown with 23 again.
    const QString typed = typedLine(QString(kGeneratedMark) + u"x"_s);
    // Without the swap the stored line would be the dash followed by the generated mark, which is
    // exactly the prefix G, and the typed line would be taken for a generated one.
    EXPECT_EQ(kindOf(typed), LineKind::ManualStatement);
    EXPECT_EQ(typedText(typed), QString(kGeneratedMark) + u"x"_s);
}

// Splits a macro into editable statements and lines kept aside, then joins both again. The order
// changes on the way: statements first, everything kept aside after them.
TEST(MacroLines, WholeMacroKeepsTypedLinesAndBlocksAfterTheStatements) {
    // Index 0 and 7 are free menu statements, 1 is typed, and 2 to 6 form one block from its
    // marker to its end marker.
    const TextList anw = Lines({M + u"Licht einschalten"_s, u"-Licht:=1"_s, B + u"SB;AB"_s,
                                G + u"WENN Rauch EINGESCHALTET DANN"_s, M + u"Sirene einschalten"_s,
                                G + u"ENDEWENN"_s, B + u"E"_s, M + u"warte 5 Sekunden"_s});
    const EditorLines e = splitWholeMacro(anw);
    // "Sirene einschalten" has the same menu mark as the two statements returned, but it lies
    // between the block markers and so stays with the kept lines.
    EXPECT_EQ(e.statements, QStringList({u"Licht einschalten"_s, u"warte 5 Sekunden"_s}));
    EXPECT_TRUE(e.blockFound);
    // The empty string and the one of blanks are dropped, so five entries give three menu lines.
    // The six kept lines follow in their old order, nine in all; "warte 5 Sekunden", once behind
    // the block, now stands ahead of it.
    const QStringList written =
        joinWholeMacro(e.statements + QStringList{u"Licht ausschalten"_s, QString(), u"  "_s}, e.keptAside);
    EXPECT_EQ(written,
              QStringList({M + u"Licht einschalten"_s, M + u"warte 5 Sekunden"_s, M + u"Licht ausschalten"_s,
                           u"-Licht:=1"_s, B + u"SB;AB"_s, G + u"WENN Rauch EINGESCHALTET DANN"_s,
                           M + u"Sirene einschalten"_s, G + u"ENDEWENN"_s, B + u"E"_s}));
}

TEST(MacroLines, RangeBlockIsNormalisedAndAppendedAfterAllOtherLines) {
    TextList anw = Lines({M + u"Licht einschalten"_s, u"-typed"_s});
    // The status code stays empty for a range; the two limits identify the block. Both are
    // normalised first, because the marker and the condition text carry them in this form: "10"
    // gains ",0" and "20.5" gets a comma.
    BlockKey key{BlockMode::Range, {}, normalizeRangeValue(u"10"_s), normalizeRangeValue(u"20.5"_s)};
    EXPECT_EQ(key.from, u"10,0"_s);
    EXPECT_EQ(key.to, u"20,5"_s);
    // At most eight characters are kept here: nine digits lose the last one, and no ",0" is added.
    EXPECT_EQ(normalizeRangeValue(u"123456789"_s), u"12345678"_s);
    // No block has this key yet, so nothing is marked for deletion and the write that follows only
    // appends.
    EXPECT_FALSE(markBlock(anw, key).blockFound);
    // One statement grows to five lines: marker, WENN line, statement, ENDEWENN and end marker.
    // With the two lines already there the list holds seven.
    writeBlock(anw, key, u"Sensor"_s, {u"Licht einschalten"_s});
    EXPECT_EQ(Texts(anw), QStringList({M + u"Licht einschalten"_s, u"-typed"_s, B + u"SA;VW:10,0;BW:20,5"_s,
                                       G + u"WENN Sensor ZWISCHEN 10,0 UND 20,5 DANN"_s,
                                       M + u"Licht einschalten"_s, G + u"ENDEWENN"_s, B + u"E"_s}));
}

// An edit runs in two steps. markBlock puts a delete mark on the old block and hands out its
// statements; then either unmarkAll takes the marks back or writeBlock removes the marked lines
// and adds the new block.
TEST(MacroLines, BlockEditFindsMarksConfirmsAndCancels) {
    const BlockKey alarm{BlockMode::Status, u"AB"_s, {}, {}};
    const QStringList block = blockLines(alarm, u"Rauch"_s, {u"Sirene einschalten"_s, u"warte 5 Sekunden"_s});
    EXPECT_EQ(block.at(1), G + u"WENN Rauch EINGESCHALTET DANN"_s);
    // The block has six lines, so it fills index 1 to 6, with one foreign line before it at 0 and
    // one after it at 7.
    const QStringList before = QStringList{M + u"a"_s} + block + QStringList{u"-typed"_s};

    TextList anw = Lines(before);
    const EditorLines e = markBlock(anw, alarm);
    // Only the statements reach the editor; the markers and the WENN and ENDEWENN lines are left
    // out, since blockLines builds them again from the key.
    EXPECT_EQ(e.statements, QStringList({u"Sirene einschalten"_s, u"warte 5 Sekunden"_s}));
    EXPECT_FALSE(anw.text(0).startsWith(kDeleteMark));
    // The markers and the generated lines are marked along with the statements. If one were
    // missed, a fragment of the old block would survive the write.
    for (int i = 1; i <= block.size(); ++i)
        EXPECT_TRUE(anw.text(i).startsWith(kDeleteMark)) << i;
    EXPECT_FALSE(anw.text(anw.count() - 1).startsWith(kDeleteMark));
    unmarkAll(anw); // cancel: the block stays where it was
    EXPECT_EQ(Texts(anw), before);

    // The cancel took all marks away, so the block has to be marked again before the write can
    // replace it.
    markBlock(anw, alarm);
    writeBlock(anw, alarm, u"Rauch"_s, {}); // an empty list removes the block
    EXPECT_EQ(Texts(anw), QStringList({M + u"a"_s, u"-typed"_s}));

    // A status block whose code has no condition gets no end line either.
    const QStringList other = blockLines(BlockKey{BlockMode::Status, u"XY"_s, {}, {}}, u"R"_s, {u"s"_s});
    // The WENN and ENDEWENN lines come as a pair or not at all: one statement gives three lines
    // here instead of five.
    EXPECT_EQ(other, QStringList({B + u"SB;XY"_s, M + u"s"_s, B + u"E"_s}));
}

StatementList List(const QStringList& lines) {
    StatementList l;
    l.setLines(lines);
    return l;
}

// Each open condition adds two blanks. "sonst" and the end line stand at the level of their own
// condition, so x inside three conditions gets six blanks and the "sonst" of the third gets four.
TEST(StatementList, NestedConditionsAreIndentedByTwoFourAndSix) {
    // One end line comes in with three blanks and leaves with none: blanks already present are
    // dropped and the indentation is worked out afresh from the nesting.
    StatementList l = List({u"wenn A eingeschaltet dann"_s, u"wenn B eingeschaltet dann"_s,
                            u"wenn C eingeschaltet dann"_s, u"x"_s, u"sonst"_s, u"y"_s, u"wenn-Block-Ende"_s,
                            u"wenn-Block-Ende"_s, u"   wenn-Block-Ende"_s, u"z"_s});
    EXPECT_EQ(l.lines(),
              QStringList({u"wenn A eingeschaltet dann"_s, u"  wenn B eingeschaltet dann"_s,
                           u"    wenn C eingeschaltet dann"_s, u"      x"_s, u"    sonst"_s, u"      y"_s,
                           u"    wenn-Block-Ende"_s, u"  wenn-Block-Ende"_s, u"wenn-Block-Ende"_s, u"z"_s}));
    // A fourth level around x is refused; a third around z is not.
    l.clearSelection();
    l.select(3);
    EXPECT_EQ(l.checkConditionDepth(), ListRefusal::DepthReached);
    l.clearSelection();
    l.select(2); // the innermost block with its end: its body would reach level 4
    l.select(6);
    EXPECT_EQ(l.checkConditionDepth(), ListRefusal::DepthReached);
    l.clearSelection();
    // z stands outside every block, so a new condition would only bring it to level 1.
    l.select(9);
    EXPECT_EQ(l.checkConditionDepth(), ListRefusal::None);
}

TEST(StatementList, PlacingAndWrappingStatements) {
    // The list starts empty, and each placed statement goes behind the caret and takes the caret
    // with it, so three calls leave it on index 2.
    StatementList l;
    l.placeStatement(u"Licht einschalten"_s);
    l.placeStatement(u"warte 5 Sekunden"_s);
    l.placeStatement(u"Licht ausschalten"_s);
    EXPECT_EQ(l.caret(), 2);
    l.selectCurrentOnly();
    // The depth is asked before the wrap. ASSERT ends the test on a refusal, because all later
    // indexes count on the wrapped block being there.
    ASSERT_EQ(l.checkConditionDepth(), ListRefusal::None);
    // The selected line is enclosed: the condition goes in before it, the end line after it, and
    // the line itself moves in by two blanks.
    l.wrapInCondition(u"wenn Temperatur groesser 21,5 dann"_s);
    EXPECT_EQ(l.lines(), QStringList({u"Licht einschalten"_s, u"warte 5 Sekunden"_s,
                                      u"wenn Temperatur groesser 21,5 dann"_s, u"  Licht ausschalten"_s,
                                      u"wenn-Block-Ende"_s}));
    // The caret follows its statement, which the inserted condition line pushed from index 2 to 3.
    EXPECT_EQ(l.caret(), 3);
    // The caret in the middle: a new statement goes after it.
    l.setCaret(0);
    l.placeStatement(u"Rollo schliessen"_s);
    EXPECT_EQ(l.line(1), u"Rollo schliessen"_s);
    EXPECT_EQ(l.caret(), 1);
    // An empty caret line receives the statement.
    l.insertEmptyLine();
    // The empty line goes in at index 1, where the caret was, and pushes "Rollo schliessen" down
    // to 2.
    EXPECT_EQ(l.line(1), QString());
    l.placeStatement(u"Tuer verriegeln"_s);
    EXPECT_EQ(l.line(1), u"Tuer verriegeln"_s);
    // Five lines after the wrap, one placed statement and one empty line make seven. Filling the
    // empty line adds no eighth.
    EXPECT_EQ(l.count(), 7);
    // An empty list wraps nothing but still gets a whole block.
    StatementList empty;
    empty.wrapInCondition(u"wenn A eingeschaltet dann"_s);
    EXPECT_EQ(empty.lines(), QStringList({u"wenn A eingeschaltet dann"_s, u"wenn-Block-Ende"_s}));
}

TEST(StatementList, DeletingALoneConditionLineIsRefusedWithItsPartnerAsked) {
    StatementList l = List({u"a"_s, u"wenn A eingeschaltet dann"_s, u"b"_s, u"wenn-Block-Ende"_s, u"c"_s});
    l.clearSelection();
    l.select(1);
    // The argument true stands for a confirmed deletion. Even then a condition without its end
    // line is refused, and all five lines stay.
    EXPECT_EQ(l.deleteSelected(true), ListRefusal::IncompleteBlocks);
    EXPECT_EQ(l.count(), 5);
    // A click on the condition line selects its end line too.
    l.setCaret(1);
    // The order matters: the selection is first reduced to the caret line, and the partner is then
    // looked up from it and added, giving 1 and 3.
    l.selectCurrentOnly();
    l.selectBlockPartner();
    EXPECT_EQ(l.selection(), (std::set<int>{1, 3}));
    bool ask = false;
    // An unconfirmed call returns None as a successful one does; only the ask flag tells the
    // caller that nothing was deleted and a question is due.
    EXPECT_EQ(l.deleteSelected(false, &ask), ListRefusal::None);
    EXPECT_TRUE(ask);
    EXPECT_EQ(l.count(), 5); // nothing until confirmed
    EXPECT_EQ(l.deleteSelected(true, &ask), ListRefusal::None);
    // With its condition gone, b returns to level 0 and loses its two blanks.
    EXPECT_EQ(l.lines(), QStringList({u"a"_s, u"b"_s, u"c"_s}));
}

// A move swaps lines and then indents again, so a statement enters or leaves a block simply by
// passing its condition or end line. A move that would put an end line ahead of its condition is
// refused.
TEST(StatementList, MovesTakeStatementsInAndOutButNeverCrossBlockBoundaries) {
    struct Case {
        const char* name;
        QStringList lines;
        std::set<int> selected;
        bool down;
        ListRefusal refusal;
        QStringList after;
    };
    const QStringList block = {u"wenn A eingeschaltet dann"_s, u"  b"_s, u"wenn-Block-Ende"_s, u"c"_s};
    // In the last case x alone could pass the end line, but the condition line above it would have
    // to follow and would land behind its own end. The whole move is refused and x stays where it
    // was, so a move is done completely or not at all.
    const Case cases[] = {
        {"condition line down over a statement takes it out",
         block,
         {0},
         true,
         ListRefusal::None,
         {u"b"_s, u"wenn A eingeschaltet dann"_s, u"wenn-Block-Ende"_s, u"c"_s}},
        {"statement below moves into the block",
         block,
         {3},
         false,
         ListRefusal::None,
         {u"wenn A eingeschaltet dann"_s, u"  b"_s, u"  c"_s, u"wenn-Block-Ende"_s}},
        {"condition line onto its end line",
         {u"wenn A eingeschaltet dann"_s, u"wenn-Block-Ende"_s},
         {0},
         true,
         ListRefusal::BlocksInterleave,
         {u"wenn A eingeschaltet dann"_s, u"wenn-Block-Ende"_s}},
        {"a range stopped half-way moves nothing",
         {u"wenn A eingeschaltet dann"_s, u"x"_s, u"wenn-Block-Ende"_s},
         {0, 1},
         true,
         ListRefusal::BlocksInterleave,
         {u"wenn A eingeschaltet dann"_s, u"  x"_s, u"wenn-Block-Ende"_s}},
    };
    for (const Case& c : cases) {
        StatementList l = List(c.lines);
        l.clearSelection();
        for (int i : c.selected)
            l.select(i);
        // std::set is sorted, so this is the topmost selected line. Each case needs at least one
        // selected index, because begin() of an empty set must not be dereferenced.
        l.setCaret(*c.selected.begin());
        EXPECT_EQ(c.down ? l.moveDown() : l.moveUp(), c.refusal) << c.name;
        // Compared after refusals too, where the list must equal its input apart from the
        // indentation added by setLines.
        EXPECT_EQ(l.lines(), c.after) << c.name;
    }
}

} // namespace

} // namespace quintor
