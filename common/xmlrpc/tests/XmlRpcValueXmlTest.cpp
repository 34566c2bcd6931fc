/*
 * Checks the XML side of XmlRpcValue: reading, writing, the two together, the nesting limit, and
 * the tag and entity functions in XmlRpcTools. Reading works on a text and an offset; success
 * moves the offset past the value, failure leaves it where it was. Tables hold the single forms,
 * and the helpers array, dateTime and bytes build the values they expect. Many tests therefore
 * check the offset as well as the result.
 */
#include "common/xmlrpc/XmlRpcTools.h"
#include "common/xmlrpc/XmlRpcValue.h"

#include <gtest/gtest.h>

using XmlRpc::XmlRpcValue;
using XmlRpc::XmlRpcValueType;
namespace Tools = XmlRpc::XmlRpcTools;

namespace {

// Builds an expected array. ensureArraySize(0) gives the value its array type even when the list
// is empty; without it array({}) would stay an invalid value and not match an empty array that was
// read. Elements are appended through asArray(), so invalid ones can be put in too, which the
// writing test needs.
XmlRpcValue array(std::initializer_list<XmlRpcValue> elements) {
    XmlRpcValue a;
    a.ensureArraySize(0);
    for (const auto& e : elements)
        a.asArray().push_back(e);
    return a;
}

XmlRpcValue dateTime(int year, int month, int day, int hour, int minute, int second) {
    return XmlRpcValue(XmlRpc::XmlRpcDateTime{year, month, day, hour, minute, second});
}

XmlRpcValue bytes(std::string_view b) {
    return XmlRpcValue(XmlRpcValue::BinaryData(b.begin(), b.end()));
}

// One text to read. expected is compared only when ok is true, so failing rows leave it as {}.
struct ReadCase {
    const char* what;
    std::string xml;
    bool ok;
    XmlRpcValue expected;
};

TEST(XmlRpcValueXml, ReadsEachTypeAndItsEdges) {
    // Expected results for two struct rows below: n holds 1 because the first of two equal names
    // wins, and the second name holds a plain '&' because names are decoded.
    XmlRpcValue duplicate;
    duplicate["n"] = 1;
    XmlRpcValue entityName;
    entityName["a&b"] = "x";
    // Text directly inside a value is a string and keeps its blanks. An i4 stops at the first
    // character that is no digit, so 12abc gives 12, and it saturates at the int limits, while an
    // i8 beyond them fails. Characters arrive as Windows-1252 bytes: &#x20AC; becomes 0x80, and
    // &#x1F600;, which has no place there, becomes '?'. The lowest int is written as -2147483647 -
    // 1 because 2147483648 does not fit an int literal.
    const ReadCase cases[] = {
        {"bare text", "<value>abc</value>", true, "abc"},
        {"empty value", "<value></value>", true, ""},
        {"blanks only", "<value>  </value>", true, "  "},
        {"string element with entity", "<value><string>a&amp;b</string></value>", true, "a&b"},
        {"all entities", "<value>&lt;&gt;&amp;&apos;&quot;&unknown;</value>", true, "<>&'\"&unknown;"},
        {"boolean 1", "<value><boolean>1</boolean></value>", true, true},
        {"boolean 0", "<value> <boolean>0</boolean> </value>", true, false},
        {"boolean 2 fails", "<value><boolean>2</boolean></value>", false, {}},
        {"boolean empty fails", "<value><boolean></boolean></value>", false, {}},
        {"i4 with letters after", "<value><i4>12abc</i4></value>", true, 12},
        {"int element", "<value><int> -7</int></value>", true, -7},
        {"int saturates high", "<value><i4>99999999999</i4></value>", true, 2147483647},
        {"int saturates low", "<value><i4>-99999999999</i4></value>", true, -2147483647 - 1},
        {"int without digits fails", "<value><i4>x</i4></value>", false, {}},
        {"double", "<value><double>-1.5e3</double></value>", true, -1500.0},
        {"double fraction", "<value><double>0.25</double></value>", true, 0.25},
        {"double without number fails", "<value><double>abc</double></value>", false, {}},
        {"date time", "<value><dateTime.iso8601>20240229T13:05:09</dateTime.iso8601></value>", true,
         dateTime(2024, 2, 29, 13, 5, 9)},
        {"date time missing field fails",
         "<value><dateTime.iso8601>20240229T13:05</dateTime.iso8601></value>",
         false,
         {}},
        {"base64 with line breaks", "<value><base64>Zm9v\nYmFy</base64></value>", true, bytes("foobar")},
        {"array", "<value><array><data><value><i4>1</i4></value><value>x</value></data></array></value>",
         true, array({1, "x"})},
        {"array ends at unknown element",
         "<value><array><data><value><i4>1</i4></value><value><nil/></value></data></array></value>", true,
         array({1})},
        {"array without data fails", "<value><array><value>1</value></array></value>", false, {}},
        {"empty array", "<value><array><data></data></array></value>", true, array({})},
        {"struct keeps the first of equal names",
         "<value><struct><member><name>n</name><value><i4>1</i4></value></member>"
         "<member><name>n</name><value><i4>2</i4></value></member></struct></value>",
         true, duplicate},
        {"struct names are entity-decoded",
         "<value><struct><member><name>a&amp;b</name><value>x</value></member></struct></value>", true,
         entityName},
        {"struct member that does not read fails it",
         "<value><struct><member><name>n</name><value><nil/></value></member></struct></value>",
         false,
         {}},
        {"unknown type element", "<value><nil/></value>", false, {}},
        // Forms other standard clients write.
        {"self-closed value", "<value/>", true, ""},
        {"self-closed string", "<value><string/></value>", true, ""},
        {"self-closed data", "<value><array><data/></array></value>", true, array({})},
        {"cdata string", "<value><string><![CDATA[<&>]]></string></value>", true, "<&>"},
        {"cdata between text", "<value><string>a&amp;<![CDATA[&amp;]]>b</string></value>", true, "a&&amp;b"},
        {"bare cdata", "<value><![CDATA[x<y]]></value>", true, "x<y"},
        {"unclosed cdata fails", "<value><string><![CDATA[x</string></value>", false, {}},
        {"character references", "<value>K&#252;che &#x20AC;&#65;&#x1F600;</value>", true,
         "K\xFC"
         "che \x80"
         "A?"},
        {"i8 that fits", "<value><i8>-2147483648</i8></value>", true, -2147483647 - 1},
        {"i8 beyond int fails", "<value><i8>2147483648</i8></value>", false, {}},
        {"no value element", "  <i4>1</i4>", false, {}},
        {"string without end", "<value>abc", false, {}},
    };
    // Each row gets a fresh value and offset, so that a failed read can be checked for leaving
    // both untouched.
    for (const auto& c : cases) {
        std::size_t offset = 0;
        XmlRpcValue v;
        EXPECT_EQ(v.readXml(c.xml, offset), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(v, c.expected) << c.what << ": " << v.writeXml();
        } else {
            // A failure must not be half done: the offset stays at the start and no partly read
            // array or struct remains in the value.
            EXPECT_EQ(offset, 0u) << c.what;
            EXPECT_FALSE(v.valid()) << c.what;
        }
    }
}

TEST(XmlRpcValueXml, ReadingMovesPastTheValueAndStartsAtTheOffset) {
    const std::string text = "xx<value><i4>5</i4></value><value>b</value>";
    // Offset 2 skips the "xx". The first value is 25 characters long, so reading moves the offset
    // to 27, where the second begins; its 16 characters end at 43, the size of the text.
    std::size_t offset = 2;
    XmlRpcValue first(text, offset);
    EXPECT_EQ(first, XmlRpcValue(5));
    EXPECT_EQ(text.substr(offset), "<value>b</value>");
    XmlRpcValue second(text, offset);
    EXPECT_EQ(second, XmlRpcValue("b"));
    EXPECT_EQ(offset, text.size());
    // With nothing left to read the constructor does not throw; the value just stays invalid,
    // which is how a caller notices.
    XmlRpcValue past(text, offset); // offset at the end
    EXPECT_FALSE(past.valid());
}

TEST(XmlRpcValueXml, WritesTheWireForms) {
    // Inserted as "b<" then "a" but written in name order, so the expected XML starts with a.
    XmlRpcValue members;
    members["b<"] = 2;
    members["a"] = "x&y";
    struct Case {
        XmlRpcValue value;
        std::string xml;
    };
    // An invalid value writes nothing, and inside an array it vanishes: array({1, XmlRpcValue()})
    // is written with one element. Doubles have six decimals and no exponent, so -0.0000004 comes
    // out as -0.000000 and loses its value. Years are padded to four digits, 99 becoming 0099.
    const Case cases[] = {
        {{}, ""},
        {true, "<value><boolean>1</boolean></value>"},
        {false, "<value><boolean>0</boolean></value>"},
        {-42, "<value><i4>-42</i4></value>"},
        {1.5, "<value><double>1.500000</double></value>"},
        {-0.0000004, "<value><double>-0.000000</double></value>"},
        {1e20, "<value><double>100000000000000000000.000000</double></value>"},
        {"<a & 'b'>", "<value>&lt;a &amp; &apos;b&apos;&gt;</value>"},
        {dateTime(2024, 3, 7, 8, 9, 1),
         "<value><dateTime.iso8601>20240307T08:09:01</dateTime.iso8601></value>"},
        {dateTime(99, 1, 2, 3, 4, 5),
         "<value><dateTime.iso8601>00990102T03:04:05</dateTime.iso8601></value>"},
        {bytes("foobar"), "<value><base64>Zm9vYmFy</base64></value>"},
        {array({1, XmlRpcValue()}), "<value><array><data><value><i4>1</i4></value></data></array></value>"},
        {array({XmlRpcValue()}), "<value><array><data></data></array></value>"},
        {members, "<value><struct><member><name>a</name><value>x&amp;y</value></member>"
                  "<member><name>b&lt;</name><value><i4>2</i4></value></member></struct></value>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.writeXml(), c.xml);
}

// Round trip through text. The values are chosen to survive it: 2.25 fits in six decimals, and
// there are no invalid elements, which writing would drop. The 100 bytes give 136 characters of
// base64, longer than the short samples above, and the key "a&b" must be encoded and decoded
// again.
TEST(XmlRpcValueXml, WrittenValuesReadBack) {
    XmlRpcValue nested;
    nested["list"] =
        array({1, true, "t", 2.25, bytes(std::string(100, '\x7f')), dateTime(2030, 12, 31, 23, 59, 59)});
    nested["a&b"]["c"] = "";
    std::size_t offset = 0;
    XmlRpcValue back;
    // ASSERT ends the test here, as comparing an unread value would only add a second failure.
    ASSERT_TRUE(back.readXml(nested.writeXml(), offset));
    EXPECT_EQ(back, nested);
}

TEST(XmlRpcValueXml, DeepNestingFailsAsAWhole) {
    // Wraps one int in depth arrays: nest(1) is an array holding 1. The int's own value element
    // comes on top of the depth arrays, so the limit tested below counts the containers around it.
    auto nest = [](int depth) {
        std::string xml;
        for (int i = 0; i < depth; ++i)
            xml += "<value><array><data>";
        xml += "<value><i4>1</i4></value>";
        for (int i = 0; i < depth; ++i)
            xml += "</data></array></value>";
        return xml;
    };
    std::size_t offset = 0;
    XmlRpcValue v;
    EXPECT_TRUE(v.readXml(nest(XmlRpc::kMaxNestingDepth), offset));
    offset = 0;
    // One level more than the limit fails the whole read instead of cutting off the inner levels,
    // and the offset stays at 0.
    EXPECT_FALSE(v.readXml(nest(XmlRpc::kMaxNestingDepth + 1), offset));
    EXPECT_EQ(offset, 0u);
    offset = 0;
    // Each level adds 37 characters, about 3.7 million in total. A reader that recursed per level
    // without a limit could run out of stack here; this one has to return false.
    std::string unclosed; // 100000 levels that never close
    for (int i = 0; i < 100000; ++i)
        unclosed += "<value><struct><member><name>n</name>";
    EXPECT_FALSE(v.readXml(unclosed, offset));
}

TEST(XmlRpcValueXml, TagFunctions) {
    // Positions used below: <a> covers 2 to 4, the text starts at 5, </a> ends before 11, and <b>
    // runs from 12 to the end at 15.
    const std::string text = "  <a>in</a> <b>";
    std::size_t offset = 0;
    EXPECT_EQ(Tools::tagContent("<a>", text, offset), "in");
    EXPECT_EQ(offset, 11u);
    // A missing tag gives an empty string; the offset staying at 0 shows that nothing was found.
    std::size_t missing = 0;
    EXPECT_EQ(Tools::tagContent("<c>", text, missing), "");
    EXPECT_EQ(missing, 0u);

    offset = 0;
    // Leading blanks are skipped on a match, so the offset goes from 0 to 5. The next call finds
    // "in" rather than a tag and leaves the offset alone.
    EXPECT_TRUE(Tools::nextTagMatches("<a>", text, offset));
    EXPECT_EQ(offset, 5u);
    EXPECT_FALSE(Tools::nextTagMatches("</a>", text, offset));
    EXPECT_EQ(offset, 5u);

    offset = 0;
    // Unlike nextTagMatches this searches ahead, passing over the whole <a> element to reach <b>.
    EXPECT_TRUE(Tools::skipPastTag("<b>", text, offset));
    EXPECT_EQ(offset, text.size());
    EXPECT_FALSE(Tools::skipPastTag("<b>", text, offset)); // at the end: fails, stays
    EXPECT_EQ(offset, text.size());

    offset = 0;
    EXPECT_EQ(Tools::nextTag(text, offset), "<a>");
    EXPECT_EQ(Tools::nextTag(text, offset), ""); // "in" follows, not a tag
    std::string open = " <unclosed";
    offset = 0;
    // A tag without '>' is returned as far as the text goes, and the offset moves to the end.
    EXPECT_EQ(Tools::nextTag(open, offset), "<unclosed");
    EXPECT_EQ(offset, open.size());

    EXPECT_EQ(Tools::encodeEntities("<>&'\"x"), "&lt;&gt;&amp;&apos;&quot;x");
    // An unknown entity and a lone '&' are kept as they are; decoding does not fail on them.
    EXPECT_EQ(Tools::decodeEntities("&lt;&gt;&amp;&apos;&quot;&x;&"), "<>&'\"&x;&");
    // Upper-case X is read; more than eight digits, beyond U+10FFFF or no digit stays as sent.
    EXPECT_EQ(Tools::decodeEntities("&#XE4;&#x000000041;&#x110000;&#;&#x41"), "\xE4&#x000000041;&#x110000;&#;&#x41");
}

} // namespace
