/*
 * Pins down the edge behaviour of the text helpers: searching, cutting, replacing, trimming,
 * picking fields, reading key=value lists and finding numbered entries. The tests are independent
 * and share no state. Where many inputs exercise one rule, a local Case table pairs them with the
 * expected results and a single loop checks the rows. Positions count from 0, fields from 1, and a
 * search without a hit gives -1.
 */
#include "common/TextUtils.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(TextUtils, Searching) {
    EXPECT_EQ(CStrFindChar("a;b;c", ';', 0), 1);
    // The start position itself is searched too, and hits are counted from the beginning of the
    // text: from 2 (the 'b') the next ';' is at 3. A negative start counts as 0, one behind the
    // end finds nothing.
    EXPECT_EQ(CStrFindChar("a;b;c", ';', 2), 3);
    EXPECT_EQ(CStrFindChar("a;b;c", ';', 4), -1);
    EXPECT_EQ(CStrFindChar("a;b", ';', -5), 1);
    EXPECT_EQ(CStrFindChar("a;b", ';', 99), -1);
    EXPECT_EQ(CStrFind("aaab", "aab"), 1); // resumes after a failed partial match
    EXPECT_EQ(CStrFindFrom(2, "abcabc", "abc"), 3);
    EXPECT_EQ(CStrFindFrom(4, "abcabc", "abc"), -1);
    EXPECT_EQ(CStrFind("abc", "x"), -1);
    // Only the three characters from position 2 are compared, "ABC" on both sides; the differing
    // text before and after them does not matter.
    EXPECT_TRUE(CStrEqualAt("xxABCy", "zzABCq", 2, 3));
    EXPECT_FALSE(CStrEqualAt("xxABCy", "zzABDq", 2, 3));
    EXPECT_FALSE(CStrEqualAt("xxAB", "zzAB", 2, 3)); // shorter than pos + count
    EXPECT_FALSE(CStrEqualAt("abc", "abc", -1, 1));
    EXPECT_EQ(CStrCountChar("a;b;;c", ';'), 3);
    EXPECT_EQ(CStrCountChar("", ';'), 0);
}

TEST(TextUtils, Cutting) {
    EXPECT_EQ(CStrLeft("abc", 0), "");
    EXPECT_EQ(CStrLeft("abc", 2), "ab");
    EXPECT_EQ(CStrLeft("abc", 10), "abc");
    EXPECT_EQ(CStrRight("abc", 2), "bc");
    EXPECT_EQ(CStrRight("abc", 10), "abc");
    EXPECT_EQ(CStrMid("abc", 3, 1), "");
    EXPECT_EQ(CStrMid("abcdef", 2, 3), "cde");
    // A negative start is moved to 0 without shortening the count, so -4 with 2 still gives two
    // characters. A count reaching past the end is cut there.
    EXPECT_EQ(CStrMid("abcdef", -4, 2), "ab");
    EXPECT_EQ(CStrMid("abcdef", 4, 10), "ef");

    // The buffer needs room for the terminating zero: four characters would take five bytes, so
    // nothing is written and the 'x' bytes stay. Three characters just fit.
    std::array<char, 4> buf{'x', 'x', 'x', 'x'};
    EXPECT_EQ(CStrMidToBuf(buf, "abcdef", 0, 4), 0); // piece as long as the buffer
    EXPECT_EQ(std::string(buf.data(), 4), "xxxx");
    EXPECT_EQ(CStrMidToBuf(buf, "abcdef", 1, 3), 3);
    EXPECT_STREQ(buf.data(), "bcd");
    EXPECT_EQ(CStrMidToBuf(buf, "abcdef", 6, 1), 0);
    EXPECT_EQ(CStrMidToBuf(std::span<char>(), "abc", 0, 1), 0);

    // Copying into a caller's string grows it instead of writing past a buffer.
    std::string out = "old";
    CStrMidInto(std::string(300, 'z'), out, 10, 200);
    EXPECT_EQ(out, std::string(200, 'z'));
    // A start behind the end empties the target, so no text of the previous call remains in it.
    CStrMidInto("abc", out, 5, 2);
    EXPECT_EQ(out, "");
}

TEST(TextUtils, ReplaceAll) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* result;
    };
    // In "aaa" each 'a' becomes "ba"; scanning the inserted 'a' again would never end. An empty
    // search text leaves the input as it is.
    for (const Case& c : std::initializer_list<Case>{
             {"a.b.c", ".", "..", "a..b..c"}, // inserted text is not scanned again
             {"aaa", "a", "ba", "bababa"},
             {"abc", "", "x", "abc"},
             {"x=1;x=2", "x=", "", "1;2"},
         }) {
        EXPECT_EQ(CStrReplaceAll(c.text, c.from, c.to), c.result) << c.text;
        // The variant that changes its argument in place must agree with the one that returns a
        // new string.
        std::string s = c.text;
        StrReplaceAll(s, c.from, c.to);
        EXPECT_EQ(s, c.result) << c.text;
    }
}

TEST(TextUtils, CaseReplaceTrim) {
    // The texts are single-byte Latin-1, not UTF-8: E4, F6, FC and E9 become C4, D6, DC and C9.
    // DF, the sharp s, has no capital in that set and stays.
    std::string s = "abc \xE4\xF6\xFC\xDF \xE9";
    EXPECT_EQ(CStrUpper(s), "ABC \xC4\xD6\xDC\xDF \xC9");
    std::string l = "ABC \xC4";
    EXPECT_EQ(CStrLower(l), "abc \xC4"); // no umlaut mapping
    EXPECT_EQ(StrUpperDe("gr\xFCn"), "GR\xDCN");
    std::string r = "a-b-c";
    EXPECT_EQ(CStrReplaceChar(r, '-', '+'), "a+b+c");
    EXPECT_EQ(StrReplaceChar("a-b", '-', '.'), "a.b");
    std::string v = "abc";
    // Reverses in place and returns the length.
    EXPECT_EQ(CStrReverse(v), 3);
    EXPECT_EQ(v, "cba");

    struct Case {
        const char* text;
        const char* left;
        const char* right;
        const char* both;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"a   ", "a   ", "a", "a"},
             {"   ", "", "", ""},
             {"  a b ", "a b ", "  a b", "a b"},
             {"\ta\t", "\ta\t", "\ta\t", "\ta\t"}, // only the space is a blank
             {"", "", "", ""},
         }) {
        EXPECT_EQ(StrTrimLeft(c.text), c.left);
        EXPECT_EQ(StrTrimRight(c.text), c.right);
        EXPECT_EQ(StrTrim(c.text), c.both);
        std::string t = c.text;
        EXPECT_EQ(CStrTrim(t), c.both);
    }
}

TEST(TextUtils, Fields) {
    struct Case {
        const char* text;
        int n;
        const char* field;
    };
    // Field 0 is the same as field 1 here. Neighbouring separators enclose an empty field that
    // still counts, and a number past the last field gives an empty text.
    for (const Case& c : std::initializer_list<Case>{
             {"a;b;c", 1, "a"},
             {"a;b;c", 2, "b"},
             {"a;b;c", 3, "c"},
             {"a;;c", 2, ""},
             {"a;b", 3, ""},
             {"a;b", 0, "a"},
             {"abc", 1, "abc"},
             {"a;b;", 3, ""},
         }) {
        EXPECT_EQ(StrField(c.text, c.n, ';'), c.field) << c.text << " " << c.n;
    }

    std::string out;
    // The result is the length of the copied field, and the 7 is the limit for it. A field over
    // the limit gives its negated length, -6 for "123456" with limit 3, and empties the target; a
    // field that does not exist gives 0.
    EXPECT_EQ(CStrField(out, 7, 2, "12%300%7", '%'), 3);
    EXPECT_EQ(out, "300");
    EXPECT_EQ(CStrField(out, 7, 3, "12%300%7", '%'), 1);
    EXPECT_EQ(out, "7");
    EXPECT_EQ(CStrField(out, 3, 1, "123456%1", '%'), -6); // too long: nothing copied
    EXPECT_EQ(out, "");
    EXPECT_EQ(CStrField(out, 7, 4, "1%2", '%'), 0);
    // Number 0 asks for the whole text with its separators, unlike StrField, where it means the
    // first field.
    EXPECT_EQ(CStrField(out, 7, 0, "1%2", '%'), 3);
    EXPECT_EQ(out, "1%2");

    // The first ';' stays at the front of the result, yet when nothing follows it the result is
    // empty and not ";".
    EXPECT_EQ(StrFromSemicolon("Licht;1Z:aus;"), ";1Z:aus;");
    EXPECT_EQ(StrFromSemicolon("Licht;"), "");
    EXPECT_EQ(StrFromSemicolon("Licht"), "");
}

TEST(TextUtils, KeyValue) {
    struct Case {
        const char* key;
        const char* list;
        char end;
        const char* value;
    };
    // A key counts only where an entry begins, so the "HIST=" inside "XHIST=1" is passed over and
    // the search goes on to the later one. The value runs to the end character or to the end of
    // the text. An empty value and a missing key look alike to the caller.
    for (const Case& c : std::initializer_list<Case>{
             {"HIST=", "XHIST=1;HIST=2;", ';', "2"},
             {"HIST=", "HIST=5;", ';', "5"},
             {"HIST=", "HIST=5", ';', "5"},
             {"HIST=", "XHIST=1;", ';', ""}, // only the tail of another key
             {"MA=", "NA=x;OK=S;", ';', ""},
             {"AF=", "X=1]AF=test.qvp]", ']', "test.qvp"},
             {"A=", "A=;B=2", ';', ""},
         }) {
        EXPECT_EQ(StrKeyValue(c.key, c.list, c.end), c.value) << c.key << " in " << c.list;
    }
}

TEST(TextUtils, ExtractKeyValue) {
    struct Case {
        const char* key;
        const char* list;
        const char* value;
        const char* rest;
    };
    // The key goes together with its value and the one separator behind it. The last entry has
    // none behind it, so "A=1,B=2" without B keeps its comma: "A=1,". A blank before the key also
    // marks the beginning of an entry.
    for (const Case& c : std::initializer_list<Case>{
             {"B=", "A=1,B=2,C=3", "2", "A=1,C=3"},
             {"B=", "A=1,B=2", "2", "A=1,"},
             {"A=", "A=1,B=2", "1", "B=2"},
             {"B=", "A=1 B=2,C=3", "2", "A=1 C=3"},
             {"B=", "A=1,XB=2", "", "A=1,XB=2"}, // inside another key
             {"D=", "A=1,B=2", "", "A=1,B=2"},
         }) {
        std::string list = c.list;
        // The list is changed in place, hence the copy; without a hit it must stay untouched.
        EXPECT_EQ(StrExtractKeyValue(c.key, list, ","), c.value) << c.key << " in " << c.list;
        EXPECT_EQ(list, c.rest) << c.key << " in " << c.list;
    }
}

TEST(TextUtils, EngineHelpers) {
    EXPECT_EQ(BoolText(true), "WAHR");
    EXPECT_EQ(BoolText(false), "FALSCH");
    EXPECT_TRUE(IsTrueText("WAHR"));
    // The comparison is exact: other case or a trailing blank makes the text false.
    EXPECT_FALSE(IsTrueText("wahr"));
    EXPECT_FALSE(IsTrueText("WAHR "));
    // Days count from 0 for Sunday to 6 for Saturday; numbers outside give an empty name.
    EXPECT_EQ(WeekdayName(0), "Sonntag");
    EXPECT_EQ(WeekdayName(6), "Samstag");
    EXPECT_EQ(WeekdayName(7), "");
    EXPECT_EQ(WeekdayName(-1), "");
    EXPECT_TRUE(PathExists(HA_SOURCE_DIR));
    EXPECT_FALSE(PathExists(std::string(HA_SOURCE_DIR) + "/no/such/file"));
    EXPECT_FALSE(PathExists(""));
}

TEST(TextUtils, ListItemNames) {
    struct Case {
        const char* list;
        const char* names;
    };
    // Items are looked up as 1, 2, 3 and so on, and each name needs its closing ';'. A gap ends
    // the list, so with 1, 2 and 11 present only two names come out.
    for (const Case& c : std::initializer_list<Case>{
             {"Licht;1Z:aus;1V:B0;2Z:an;2V:B1;", "aus;an;"},
             {";1Z:a;2Z:b;3Z:c", "a;b;"}, // last entry without ';'
             {"L;1Z:a;3Z:c;", "a;"},      // stops at the first missing item
             {"L;1Z:a;2Z:b;11Z:k;", "a;b;"},
             {"L;11Z:k;", ""}, // "1Z:" inside "11Z:" is no entry
             {"", ""},
         }) {
        EXPECT_EQ(ListItemNames(c.list), c.names) << c.list;
    }
    // The result is the position just behind the marker: "1V:B" begins at 7 and is four long, so
    // the value "30" begins at 11.
    EXPECT_EQ(FindListEntry("L;1Z:a;1V:B30;", 1, "V:B"), 11);
    EXPECT_EQ(FindListEntry("L;21Z:a;", 1, "Z:"), -1);
}

} // namespace
