/*
 * Checks the helpers that read and change texts made of separated fields, "key=value" lines,
 * padded numbers and quoted parts. Fields and positions count from 1, and a separator inside
 * quotes does not split. Several helpers change the text passed in, so the tests work on local
 * copies and check what is left as well as the result. Unusual results are listed next to the
 * plain ones because callers get exactly these.
 */
#include "common/qt/TextFields.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Results are compared as texts; the label tells which row failed.
struct FieldCase {
    const char* what;
    QString got;
    QString want;
};

TEST(TextFields, ListOperationsGiveTheDocumentedResults) {
    // Setting takes the first place where the key's characters occur, even inside another key:
    // "1Z:" is found within "11Z:", so x is replaced and y stays. GetKeyField, in contrast,
    // accepts a key only at the start of an entry and returns y for the same list.
    QString setKey = u"11Z:x;1Z:y;"_s;
    SetKeyField(u"1Z:"_s, u"q"_s, setKey);
    // The key is not in the list, so the call returns false, yet the semicolons at the end are
    // still removed: "a;b;;" becomes "a;b".
    QString delKey = u"a;b;;"_s;
    const bool delFound = DelKeyField(u"x"_s, delKey);
    EXPECT_FALSE(delFound);

    // Field 0 is read as field 1, and a field past the end is empty. Quoted fields keep their
    // quotes. SetSepField replaces a field only if a semicolon closes it: in "a;b;c" the second
    // can be set, the third cannot. DelLeadingBlanks leaves one blank of a text of blanks, while
    // DelTrailingBlanks empties it.
    const FieldCase cases[] = {
        {"GetSepField 1 of empty", GetSepField(1, u""_s), u""_s},
        {"GetSepField 3 of a;b", GetSepField(3, u"a;b"_s), u""_s},
        {"GetSepField 2 of a;;c", GetSepField(2, u"a;;c"_s), u""_s},
        {"GetSepField 1 of abc", GetSepField(1, u"abc"_s), u"abc"_s},
        {"GetSepField 0 of a;b", GetSepField(0, u"a;b"_s), u"a"_s},
        {"GetSepField quoted", GetSepField(2, u"a;\"x;y\";b"_s), u"\"x;y\""_s},
        {"GetSepField 1 of ;a;b", GetSepField(1, u";a;b"_s), u""_s},
        {"GetSepField 3 past a quoted field", GetSepField(3, u"a;\"x;y\";b"_s), u"b"_s},
        {"GetCharField 1 of |a|b", GetCharField(1, u"|a|b"_s, u'|'), u""_s},
        {"GetCharField 2 of |a|b", GetCharField(2, u"|a|b"_s, u'|'), u"a"_s},
        {"GetDelimField 2 with ','", GetDelimField(2, u"x,y,z"_s, u','), u"y"_s},
        {"GetKeyField at an entry start only", GetKeyField(u"1Z:"_s, u"11Z:x;1Z:y;"_s), u"y"_s},
        {"GetKeyField last entry without ';'", GetKeyField(u"2Z:"_s, u"1Z:Aus;2Z:Ein"_s), u"Ein"_s},
        {"GetKeyField missing", GetKeyField(u"3Z:"_s, u"1Z:Aus;2Z:Ein;"_s), u""_s},
        {"GetKeyFieldSep anywhere", GetKeyFieldSep(u",TYPE:"_s, u"A:1,TYPE:DIM,X:2"_s, u','), u"DIM"_s},
        {"SetKeyField first occurrence", setKey, u"11Z:q;1Z:y;"_s},
        {"DelKeyField trailing ';' go", delKey, u"a;b"_s},
        {"SetSepField 2", SetSepField(2, u"X"_s, u"a;b;c"_s), u"a;X;c"_s},
        {"SetSepField 3 without a closing ';'", SetSepField(3, u"X"_s, u"a;b;c"_s), u"a;b;c"_s},
        {"SetSepField 1", SetSepField(1, u"X"_s, u";a;b;"_s), u"X;a;b;"_s},
        {"SepFieldRest", SepFieldRest(u"a;\"b;c\";d"_s), u"\"b;c\";d"_s},
        {"SepFieldRest without ';'", SepFieldRest(u"abc"_s), u""_s},
        {"Int64ToRadix 255/16", Int64ToRadix(255, 16), u"FF"_s},
        {"Int64ToRadix radix 1", Int64ToRadix(5, 1), u""_s},
        {"Int64ToRadix 0", Int64ToRadix(0, 16), u"0"_s},
        {"Int64ToRadix top bit", Int64ToRadix(0xFFFFFFFFu, 16), u"FFFFFFFF"_s},
        {"IntToRadix 35/36", IntToRadix(35, 36), u"Z"_s},
        {"StripChar two quotes", StripChar(u"\"\""_s, u'"'), u""_s},
        {"StripChar one quote", StripChar(u"\""_s, u'"'), u"\""_s},
        {"StripChar quoted", StripChar(u"\"ab\""_s, u'"'), u"ab"_s},
        {"LeadingZeros", LeadingZeros(u"7"_s, 3), u"007"_s},
        {"LeadingZeros longer", LeadingZeros(u"1234"_s, 3), u"1234"_s},
        {"LeadingBlanks", LeadingBlanks(u"7"_s, 3), u"  7"_s},
        {"DelLeadingBlanks keeps the last", DelLeadingBlanks(u"   "_s), u" "_s},
        {"DelLeadingBlanks", DelLeadingBlanks(u"  ab "_s), u"ab "_s},
        {"DelTrailingBlanks of blanks", DelTrailingBlanks(u"   "_s), u""_s},
        {"GetBetweenChars", GetBetweenChars(u"a\"b c\"d"_s, u'"'), u"b c"_s},
        {"GetBetweenChars none", GetBetweenChars(u"abc"_s, u'"'), u"abc"_s},
        {"GetBetweenChars only last", GetBetweenChars(u"abc\""_s, u'"'), u""_s},
        {"GetBetweenChars unterminated", GetBetweenChars(u"x=\"Wohnzimmer"_s, u'"'), u"Wohnzimmer"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

// On a match the line is replaced by its value, otherwise it stays as it was. Blanks and tabs
// before the key are skipped, but none may stand between key and "=", and case counts. Blanks
// after "=" are kept and those at the end go. A value of just ";" becomes empty, while "1;2;"
// keeps its last semicolon.
TEST(TextFields, KeyLines) {
    struct Case {
        QString key;
        QString line;
        bool match;
        QString after;
    } cases[] = {
        {u"VER"_s, u"VER=1;2;"_s, true, u"1;2;"_s},
        {u"X"_s, u"X=;"_s, true, u""_s},
        {u"X"_s, u"X="_s, true, u""_s},
        {u"X"_s, u"X =1"_s, false, u"X =1"_s},
        {u"X"_s, u"x=1"_s, false, u"x=1"_s},
        {u"X"_s, u" \tX= a b \r"_s, true, u" a b"_s},
        {u"X"_s, u"no key line"_s, false, u"no key line"_s},
    };
    for (auto& c : cases) {
        QString line = c.line;
        EXPECT_EQ(GetKeyValue(c.key, line), c.match) << c.line.toStdString();
        EXPECT_EQ(line, c.after) << c.line.toStdString();
    }
}

TEST(TextFields, CountsPopsAndSearches) {
    // A text of blanks has no fields, but a blank after the last semicolon counts as one more:
    // "a;b;" has 2, "a;b; " has 3.
    EXPECT_EQ(SepFieldCount(u"   "_s), 0);
    EXPECT_EQ(SepFieldCount(u";"_s), 1);
    EXPECT_EQ(SepFieldCount(u"a;b;"_s), 2);
    EXPECT_EQ(SepFieldCount(u"a;b"_s), 2);
    EXPECT_EQ(SepFieldCount(u"a;b; "_s), 3);

    // Each pop moves the first field out of the list together with its semicolon. As the last
    // field "d" has none, the list never runs empty here, so a loop must not wait for that.
    QString list = u"a;\"b;c\";d"_s;
    QString field;
    PopSepField(list, field);
    EXPECT_EQ(field, u"a"_s);
    PopSepField(list, field);
    EXPECT_EQ(field, u"\"b;c\""_s);
    PopSepField(list, field); // a last field without ';' is never popped
    EXPECT_EQ(field, u""_s);
    EXPECT_EQ(list, u"d"_s);

    // Quotes are tracked from the start index and only in texts over 2 characters.
    EXPECT_EQ(PosNoQuotes(u';', u"\"a;b\";c"_s, 1), 6);
    // Starting at 3 skips the opening quote at 1, so the semicolon at 3 counts as unquoted. From 1
    // it is passed over and the one at 6 is found.
    EXPECT_EQ(PosNoQuotes(u';', u"\"a;b\";c"_s, 3), 3);
    EXPECT_EQ(PosNoQuotes(u'"', u"a\"b"_s, 1), 2);
    // With just 2 characters the quote is ignored and the semicolon at 2 is found.
    EXPECT_EQ(PosNoQuotes(u';', u"\";"_s, 1), 2);
    EXPECT_EQ(PosNoQuotes(u';', u"abc"_s, 9), -1);

    EXPECT_EQ(RadixToInt(u"ff"_s, 16), 255);
    EXPECT_EQ(RadixToInt(u""_s, 16), 0);
    // Eight F digits fill all 32 bits, which is -1 as a signed int.
    EXPECT_EQ(RadixToInt(u"FFFFFFFF"_s, 16), -1);
    EXPECT_EQ(RadixToInt64(u"1010"_s, 2), 10);
}

// Uses values of thousands of characters so that a length limit in any of these helpers would show
// as a cut result.
TEST(TextFields, LongValuesAreKeptWhole) {
    const QString longValue(5000, u'x');
    QString line = u"*P="_s + longValue;
    ASSERT_TRUE(GetKeyValue(u"*P"_s, line));
    EXPECT_EQ(line, longValue);

    QString left;
    QString right;
    // The separator itself belongs to neither side: 300 characters go left, 5000 right.
    ASSERT_TRUE(SplitAt(QString(300, u'a') + u'=' + longValue, u'=', left, right));
    EXPECT_EQ(left.size(), 300);
    EXPECT_EQ(right, longValue);

    EXPECT_EQ(DelLeadingBlanks(u"  "_s + longValue), longValue);
    // The long fields on both sides of the replaced one have to come through unchanged.
    const QString list = QString(2000, u'a') + u";b;"_s + longValue;
    EXPECT_EQ(SetSepField(2, u"X"_s, list), QString(2000, u'a') + u";X;"_s + longValue);
}

} // namespace
