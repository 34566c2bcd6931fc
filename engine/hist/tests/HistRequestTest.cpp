// What reaches DravixHist as raw requests over loopback: a body that is not
// well-formed writes nothing, whatever it holds; a plain caller's values are
// stored as sent (UTF-8, an <i8>) or refused with a fault naming the field.

#include "engine/hist/HistRequest.h"
#include "engine/hist/HistMethods.h"
#include "testsupport/hist/HistProcess.h"

#include "testsupport/RpcTestSupport.h"

#include <gtest/gtest.h>

namespace {

using histtest::HistProcess;
using histtest::Query;
using RpcTest::httpPost;
using RpcTest::methodCall;
namespace fs = std::filesystem;

// A writehist call with its six fields in one array: time, name, kind, value, text, source. The
// time is a whole value element, so a case can choose its type. The text goes in unescaped, so a
// case can place markup, references or raw bytes there.
std::string WriteHistCall(const std::string& time, const std::string& text) {
    return methodCall("writehist", "<params><param><value><array><data>" + time +
                                       "<value>Temp</value><value>N</value><value>1</value><value>" + text +
                                       "</value><value>1</value></data></array></value></param></params>");
}

// The call with an encoding in its XML declaration.
std::string Declared(std::string call, const std::string& encoding) {
    // Works on the first "?>", so the call must begin with an XML declaration; without one, insert
    // would throw.
    return call.insert(call.find("?>"), " encoding=\"" + encoding + "\"");
}

// Each test gets a fresh folder and a service of its own that keeps all rows, with the folder's
// database already open.
class HistRequest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(hist.start(folder.path(), {"--keep-days", "0"})) << hist.output();
        ASSERT_TRUE(hist.open(folder.path().string()));
    }
    // The answer to one raw request (header and body).
    std::string Post(const std::string& request) {
        // A new connection for each request, so a refused body cannot affect the next case.
        RpcTest::Socket socket = RpcTest::Socket::connectTo(hist.port());
        // A failed send is returned as text, so a test that looks for a fault misses it and prints
        // this instead.
        if (!socket.sendAll(request)) return "not sent";
        return socket.receiveMessage(8000);
    }
    // The text is read as hex, which shows the stored bytes themselves, and the rows come in the
    // order of their insertion. A table without rows gives an empty string.
    std::string Rows() {
        return Query(folder.path(), "SELECT local_seconds, hex(text) FROM history ORDER BY rowid");
    }

    // Declared before the service, so it is destroyed after it: the process object goes first,
    // then the folder it worked in.
    EngineTest::TempFolder folder;
    HistProcess hist;
};

TEST_F(HistRequest, ABodyThatIsNotWellFormedWritesNothing) {
    // One call as system.multicall takes it: a struct of methodName and params, where params is an
    // array holding the array of the six fields.
    const std::string row = "<value><struct><member><name>methodName</name><value>writehist</value></member>"
                            "<member><name>params</name><value><array><data><value><array><data>"
                            "<value><int>1700000000</int></value><value>A</value><value>N</value>"
                            "<value>1</value><value></value><value>1</value>"
                            "</data></array></value></data></array></value></member></struct></value>";
    // Three whole calls in one body. A service that ran each call as soon as it had read it would
    // already have written rows when it reached a fault further on.
    const std::string multicall =
        "<?xml version=\"1.0\"?><methodCall><methodName>system.multicall</methodName>"
        "<params><param><value><array><data>" +
        row + row + row + "</data></array></value></param></params></methodCall>";
    // Cut after the second of three calls: closing tags missing.
    const std::string cut = multicall.substr(0, multicall.find(row) + 2 * row.size());
    // Each body breaks a different rule. The first cut leaves two complete calls, the second ends
    // 100 bytes into the second call. The text "x</string>" closes a tag that was never opened,
    // and nbsp is an HTML entity that XML does not define. The byte FC followed by an ASCII letter
    // is no valid UTF-8, so the declared encoding is not kept. There is no type named long in
    // XML-RPC.
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"a multicall cut between two calls", cut},
        {"a multicall cut inside a call", multicall.substr(0, multicall.find(row) + row.size() + 100)},
        {"a closing tag that does not match",
         WriteHistCall("<value><int>1700000000</int></value>", "x</string>")},
        {"a bare ampersand", WriteHistCall("<value><int>1700000000</int></value>", "Salz & Pfeffer")},
        {"an unknown entity", WriteHistCall("<value><int>1700000000</int></value>", "&nbsp;")},
        {"content after the call", WriteHistCall("<value><int>1700000000</int></value>", "x") + "<extra/>"},
        {"declared UTF-8 but Windows-1252",
         Declared(WriteHistCall("<value><int>1700000000</int></value>", "K\xFC"
                                                                        "che"),
                  "UTF-8")},
        {"a value of no type", WriteHistCall("<value><long>1700000000</long></value>", "x")},
    };
    // The same fault code and the same words are expected for each case, so a caller can tell a
    // malformed body from a refused field.
    for (const auto& c : cases) {
        const std::string answer = Post(httpPost(c.body));
        EXPECT_NE(answer.find("<name>faultCode</name><value><i4>-2</i4>"), std::string::npos)
            << c.what << answer;
        EXPECT_NE(answer.find("not a well-formed XML-RPC call"), std::string::npos) << c.what << answer;
    }
    // Checked once after all the cases, since a row written by one of them would still be there.
    EXPECT_EQ(Rows(), "");
    // The whole multicall is stored.
    EXPECT_EQ(Post(httpPost(multicall)).find("faultCode"), std::string::npos);
    // Shows that the uncut body is a good one, so the refusals above come from the cuts. The three
    // rows are alike in all fields and still count as three: plain rows are not merged.
    EXPECT_EQ(Query(folder.path(), "SELECT count(*) FROM history"), "3;");
}

TEST_F(HistRequest, APlainCallersValuesAreStoredAsSentOrRefusedByName) {
    const std::string time = "<value><int>1700000000</int></value>";
    // 2147483648 is one more than a 32-bit int holds; it is refused as int, while larger values
    // pass as i8. Without a declaration, bytes that form valid UTF-8 are stored unchanged, and the
    // lone FC is read as Windows-1252 and stored as C3 BC. Where Windows-1252 is declared, the
    // bytes C3 BC are two characters and become C3 83 C2 BC. The expected fault has &lt;i8&gt; in
    // it because the search runs over the raw XML of the answer.
    const struct {
        const char* what;
        std::string request;
        std::string row;   // local_seconds;hex(text); of the stored row, or empty
        std::string fault; // a part of the fault's text, or empty
    } cases[] = {
        {"an int beyond 32 bits", httpPost(WriteHistCall("<value><int>2147483648</int></value>", "x")), "",
         "field 1 (time): 2147483648 does not fit an XML-RPC int (32 bits); send it as &lt;i8&gt;"},
        {"an i8 beyond 32 bits", httpPost(WriteHistCall("<value><i8>4102444800</i8></value>", "x")),
         "4102444800;78;", ""},
        {"an i8", httpPost(WriteHistCall("<value><i8>1700000000</i8></value>", "x")), "1700000000;78;", ""},
        {"UTF-8 beyond Windows-1252", httpPost(WriteHistCall(time, "\xCE\xA9\xE6\xB8\xA9\xE5\xBA\xA6")),
         "1700000000;CEA9E6B8A9E5BAA6;", ""},
        {"UTF-8 declared",
         httpPost(Declared(WriteHistCall(time, "K\xC3\xBC"
                                               "che"),
                           "UTF-8")),
         "1700000000;4BC3BC636865;", ""},
        {"Windows-1252 declared", httpPost(Declared(WriteHistCall(time, "\xC3\xBC"), "windows-1252")),
         "1700000000;C383C2BC;", ""},
        {"a character reference", httpPost(WriteHistCall(time, "&#937;&#x6E29;")), "1700000000;CEA9E6B8A9;",
         ""},
        {"Windows-1252",
         httpPost(WriteHistCall(time, "K\xFC"
                                      "che")),
         "1700000000;4BC3BC636865;", ""},
        {"a NUL", httpPost(WriteHistCall(time, "NUL&#0;X")), "", "field 5 (text) holds a NUL character"},
        {"a line break and a tab", httpPost(WriteHistCall(time, "a\nb&#9;c")), "1700000000;610A620963;", ""},
        {"a string for the time", httpPost(WriteHistCall("<value>1700000000</value>", "x")), "",
         "field 1 (time) must be an int, got a string"},
    };
    // Grows with each stored row, so the comparison after each request covers the whole table. A
    // refused case adds nothing to it, which proves that the refusal left no row behind.
    std::string rows;
    for (const auto& c : cases) {
        const std::string answer = Post(c.request);
        if (c.fault.empty())
            EXPECT_EQ(answer.find("faultCode"), std::string::npos) << c.what << answer;
        else
            EXPECT_NE(answer.find(c.fault), std::string::npos) << c.what << answer;
        rows += c.row;
        EXPECT_EQ(Rows(), rows) << c.what;
    }
}

TEST_F(HistRequest, ATextHasNoNumberOnEveryPathAndExponentsAreRead) {
    // The kinds T and 5 get no number although their value 0 would parse as one. For kind N an
    // exponent is read, and so is a decimal comma: 21,5 gives 21.5. An exponent without digits
    // before it, as in e3, is no number and gives NULL. The numbers are spelled as SQLite prints a
    // floating-point value, hence 1000.0.
    const struct {
        const char* name;
        const char* kind;
        const char* value;
        const char* number;
    } cases[] = {
        {"TEXT", "T", "0", "NULL"},    // a text object's value, as old engines send it
        {"TEXTVAR", "5", "0", "NULL"}, // a text variable's
        {"THOUSAND", "N", "1e3", "1000.0"},  {"SMALL", "N", "2.5e-3", "0.0025"},
        {"LARGE", "N", "1e308", "1.0e+308"}, {"PLAIN", "N", "21,5", "21.5"},
        {"WORD", "N", "e3", "NULL"},
    };
    std::string expected;
    for (const auto& c : cases) {
        ASSERT_TRUE(hist.write({1700000000, c.name, c.kind, c.value, "", "1"})) << c.name;
        // Built in the order of writing; the rows share one time, so the query below sorts by
        // rowid.
        expected += std::string(c.name) + ";" + c.number + ";";
    }
    EXPECT_EQ(Query(folder.path(), "SELECT name, number FROM history ORDER BY rowid"), expected);
}

TEST_F(HistRequest, AFaultQuotesACallersTextOnceAndAnOversizedBodyNamesTheLimit) {
    // "nicht-da-Ω-Tür", in UTF-8 and as a character reference: the answer
    // declares UTF-8 and holds the text's bytes once.
    for (const std::string& folder :
         {std::string("nicht-da-\xCE\xA9-T\xC3\xBCr"), std::string("nicht-da-&#937;-T&#252;r")}) {
        // Both spellings name the same missing folder: 937 is the code point of the omega and 252
        // that of the u umlaut. The fault must show the decoded text, not the reference, and must
        // not encode the bytes a second time.
        const std::string answer = Post(httpPost(Declared(
            methodCall("opendb", "<params><param><value>" + folder + "</value></param></params>"), "UTF-8")));
        EXPECT_NE(answer.find("no such folder: nicht-da-\xCE\xA9-T\xC3\xBCr"), std::string::npos) << answer;
        EXPECT_NE(answer.find("encoding=\"UTF-8\""), std::string::npos) << answer;
    }
    // More than the 16 MB the service reads: a fault that says so, and the
    // connection stays until the body is read.
    const std::string body(17u << 20, 'x');
    // Done without Post, so that a failed send ends the test at once and the answer may take
    // longer.
    RpcTest::Socket socket = RpcTest::Socket::connectTo(hist.port());
    // The whole body must go out. If the service closed the connection as soon as it knew the
    // size, the send could fail or the answer be lost.
    ASSERT_TRUE(socket.sendAll(httpPost(body)));
    const std::string answer = socket.receiveMessage(30000);
    EXPECT_NE(answer.find(">-2</"), std::string::npos) << answer;
    // 17 << 20 is 17825792 and the limit is 16 << 20, or 16777216. The body is no XML either, but
    // the fault has to name the size, so the size is judged before the content.
    EXPECT_NE(answer.find("the request of 17825792 bytes is larger than this service reads (at most 16777216 "
                          "bytes); nothing written"),
              std::string::npos)
        << answer;
    EXPECT_EQ(Rows(), "");
}

TEST(HistRequestReader, WideIntegersAndNestingStayBounded) {
    std::string method;
    XmlRpc::XmlRpcValue params;
    std::string error;
    std::string deep;
    // The 200 levels are never closed. The error expected is about the depth and not about missing
    // tags, so the reader must stop on its way down.
    for (int i = 0; i < 200; ++i)
        deep += "<value><array><data>";
    ASSERT_FALSE(ReadHistRequest(methodCall("m", "<params><param>" + deep),
                                 XmlRpc::XmlRpcCharset::Windows1252, method, params, error));
    EXPECT_NE(error.find("nested too deep"), std::string::npos) << error;
    ASSERT_TRUE(
        ReadHistRequest(methodCall("m", "<params><param><value><i8>-9000000000</i8></value></param>"
                                        "<param><value><int>-2147483648</int></value></param></params>"),
                        XmlRpc::XmlRpcCharset::Windows1252, method, params, error))
        << error;
    ASSERT_EQ(params.size(), 2);
    // -9000000000 does not fit 32 bits, so it is taken out through HistWideOf, which also tells
    // that it was sent as an i8. The smallest 32-bit int in the second param still comes as a
    // plain int.
    const std::optional<THistWide> wide = HistWideOf(params[0]);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->Value, -9000000000);
    EXPECT_TRUE(wide->SentAsI8);
    EXPECT_EQ(params[1].getInt(), INT32_MIN);
    // One more than the largest signed 64-bit integer, 9223372036854775807: refused instead of
    // wrapping to a negative number.
    EXPECT_FALSE(ReadHistRequest(methodCall("m", "<params><param><value><i8>9223372036854775808</i8></value>"
                                                 "</param></params>"),
                                 XmlRpc::XmlRpcCharset::Windows1252, method, params, error));
}

// A refusal names where it is; members in any order, one sent twice keeping
// its last value.
TEST(HistRequestReader, AFailureNamesWhereItIsAndMembersComeInAnyOrder) {
    // The member b comes first, out of order, and again at the end with another type: the string
    // 2, then the int 3.
    const std::string row = "<value><struct><member><name>b</name><value>2</value></member>"
                            "<member><name>a</name><value>1</value></member>"
                            "<member><name>b</name><value><int>3</int></value></member></struct></value>";
    // Params and items are counted from 1, and the path goes from the outside in: param 2, item 2,
    // member z&. The member's name appears decoded, though it was sent as z&amp;. In that case the
    // first item is good, so the count must have moved on to the second.
    const struct {
        std::string params;
        const char* where; // nullptr: read
    } cases[] = {
        {"<params><param>" + row + "</param><param><value><array><data>" + row + row +
             "</data></array></value></param></params>",
         nullptr},
        {"<params><param><value><int>x</int></value></param></params>", "param 1): not an integer: x"},
        {"<params><param>" + row + "</param><param><value><array><data>" + row +
             "<value><struct><member><name>a</name><value>1</value></member><member><name>z&amp;</name>"
             "<value><boolean>2</boolean></value></member></struct></value></data></array></value></param>"
             "</params>",
         "param 2, item 2, member z&): a boolean is 0 or 1, not 2"},
    };
    for (const auto& c : cases) {
        std::string method, error;
        XmlRpc::XmlRpcValue params;
        const bool read =
            ReadHistRequest(methodCall("m", c.params), XmlRpc::XmlRpcCharset::Utf8, method, params, error);
        ASSERT_EQ(read, c.where == nullptr) << c.params << error;
        if (!read) {
            EXPECT_NE(error.find(c.where), std::string::npos) << error;
            continue;
        }
        ASSERT_EQ(params.size(), 2);
        // The same struct sits in three places: as the first param and as both items of the array
        // in the second. It must read alike in all of them.
        for (XmlRpc::XmlRpcValue* fields : {&params[0], &params[1][0], &params[1][1]}) {
            // Two members and not three: the repeated b replaced the earlier one.
            ASSERT_EQ(fields->size(), 2);
            EXPECT_EQ((*fields)["a"].getString(), "1");
            // Read as an int, so the later value brought its type along; the string 2 is gone.
            EXPECT_EQ((*fields)["b"].getInt(), 3);
        }
    }
}

TEST(HistRequestReader, ReferencesAreCharactersOfXmlInUtf8) {
    // References may be decimal or hexadecimal, and a code point beyond 16 bits such as 1F600
    // becomes four UTF-8 bytes. Refused are the capital X, which XML does not allow, the surrogate
    // D800, and 110000, which lies just past the last code point 10FFFF. Auml is known to HTML but
    // not to XML.
    const struct {
        const char* text;
        const char* read; // nullptr: refused with the reason
        const char* reason;
    } cases[] = {
        {"&lt;&apos;&#65;&#xE4;&#x1F600;", "<'A\xC3\xA4\xF0\x9F\x98\x80", ""},
        {"&#X41;", nullptr, "no character: &#X41;"},
        {"&#xD800;", nullptr, "no character: &#xD800;"},
        {"&#x110000;", nullptr, "no character: &#x110000;"},
        {"&Auml;", nullptr, "unknown entity &Auml;"},
    };
    for (const auto& c : cases) {
        std::string method, error;
        XmlRpc::XmlRpcValue params;
        const bool read = ReadHistRequest(
            methodCall("m", std::string("<params><param><value>") + c.text + "</value></param></params>"),
            XmlRpc::XmlRpcCharset::Utf8, method, params, error);
        // Must hold before the checks below: after a refusal there may be no params[0] to read.
        ASSERT_EQ(read, c.read != nullptr) << c.text << error;
        if (read)
            EXPECT_EQ(params[0].getString(), c.read) << c.text;
        else
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << error;
    }
}

// The engine's batch read straight into rows gives exactly what the whole
// reader and the row readers give; any other body is left to them.
TEST(HistRequestReader, RowsReadStraightFromTheBodyAreThoseOfTheWholeReader) {
    // Two rows as the engine writes them (XmlRpcValue::writeXml).
    const auto engineRow = [](int seq, const std::string& variable, bool numeric, const std::string& text) {
        XmlRpc::XmlRpcValue row;
        row["seq"] = std::to_string(seq);
        row["time"] = 1700000000 + seq;
        row["utc"] = 1699996400 + seq;
        row["name"] = "K\xC3\xBC"
                      "che & Bad";
        // Left out when empty, so the first row below has no such member and the second has one;
        // both forms must be read.
        if (!variable.empty()) row["variable"] = variable;
        row["kind"] = "N";
        row["value"] = "21.5";
        row["numeric"] = numeric;
        row["text"] = text;
        row["source"] = "1";
        return row.writeXml();
    };
    const std::string first = engineRow(7, "", true,
                                        "21,5 \xC2\xB0"
                                        "C");
    const std::string second = engineRow(8, "Soll", false, "<an>");
    // Puts the three params together: folder, run and the array of rows. The rows are given as
    // finished XML, so a case can alter them first, and tail has room for a param too many.
    const auto call = [](const std::string& run, const std::string& rows, const std::string& tail = {}) {
        return methodCall("writehistrows", "<params><param><value>/tmp/h</value></param><param><value>" +
                                               run + "</value></param><param><value><array><data>" + rows +
                                               "</data></array></value></param>" + tail + "</params>");
    };
    // Changes the first occurrence alone. The text must contain it: otherwise find gives npos and
    // replace throws.
    const auto replaced = [](std::string text, const std::string& what, const std::string& with) {
        return text.replace(text.find(what), what.size(), with);
    };
    // The search goes on behind the text just put in, so a replacement that contains the searched
    // text cannot make the loop endless.
    const auto everywhere = [](std::string text, const std::string& what, const std::string& with) {
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + with.size()))
            text.replace(at, what.size(), with);
        return text;
    };
    const std::string engine = call("4242", first + second);
    // The straight reader must take the engine's form and harmless variants of it: whitespace,
    // comments, other names of the same types. An unknown member or a repeated one makes it give
    // up, though the body is good and the whole reader takes it. The remaining bodies are refused
    // by both ways, among them a run of 0, a seq of 7x and a body with its end cut off.
    const struct {
        const char* what;
        std::string body;
        bool straight;   // read straight from the body
        bool wholeReads; // else: the whole reader and the row readers take it
    } cases[] = {
        {"the engine's batch", engine, true, true},
        {"no rows", call("4242", ""), true, true},
        {"whitespace, comments, <string>, <int> and a wide <i8>",
         call("4242", replaced(replaced(first, "<value>21.5</value>",
                                        "\n <value> <!-- x --><string>21.5</string> </value>"),
                               "<i4>1700000007</i4>", "<i8>4102444800</i8>") +
                          everywhere(second, "i4>", "int>")),
         true, true},
        {"a wide <int>", call("4242", replaced(first, "<i4>1700000007</i4>", "<int>4102444800</int>")), false,
         false},
        {"the time as a string", call("4242", replaced(first, "<i4>1700000007</i4>", "1700000007")), false,
         false},
        {"a member missing",
         call("4242", replaced(first, "<member><name>source</name><value>1</value></member>", "")), false,
         false},
        {"a member of a later version",
         call("4242",
              replaced(first, "<member><name>seq</name>",
                       "<member><name>zeit</name><value><struct/></value></member><member><name>seq</name>")),
         false, true},
        {"a member twice",
         call("4242", replaced(first, "<member><name>seq</name><value>7</value></member>",
                               "<member><name>seq</name><value>7</value></member><member><name>seq</"
                               "name><value>9</value></member>")),
         false, true},
        {"a seq of no number", call("4242", replaced(first, "<value>7</value>", "<value>7x</value>")), false,
         false},
        {"run 0", call("0", first), false, false},
        {"a NUL in a text", call("4242", replaced(first, "<value>1</value>", "<value>1&#0;</value>")), false,
         false},
        {"a boolean of 2", call("4242", replaced(first, "<boolean>1</boolean>", "<boolean>2</boolean>")),
         false, false},
        {"a fourth param", call("4242", first, "<param><value>x</value></param>"), false, false},
        {"cut short", engine.substr(0, engine.size() - 20), false, false},
        {"content after the call", engine + "<x/>", false, false},
        {"another method", replaced(engine, "writehistrows", "writehist"), false, false},
    };
    for (const auto& c : cases) {
        for (const XmlRpc::XmlRpcCharset charset :
             {XmlRpc::XmlRpcCharset::Utf8, XmlRpc::XmlRpcCharset::Windows1252}) {
            // In Windows-1252 the UTF-8 bytes are other characters, read alike.
            THistRowsCall straight;
            const bool read = ReadHistRowsCall(c.body, charset, straight);
            EXPECT_EQ(read, c.straight) << c.what;
            std::string method, error, folder;
            XmlRpc::XmlRpcValue params;
            std::vector<THistRow> rows;
            // The slower way in its three steps: parse the body, check the method's name, turn the
            // params into rows. A body for another method parses well and fails at the second
            // step.
            const bool whole = ReadHistRequest(c.body, charset, method, params, error) &&
                               method == "writehistrows" && HistRowsFromParams(params, folder, rows, error);
            // Giving up is no error by itself. What matters then is whether the whole reader takes
            // the body, which differs from case to case.
            if (!read) {
                EXPECT_EQ(whole, c.wholeReads) << c.what << ": " << error;
                continue;
            }
            // A body read straight must also be one the whole reader accepts, or the short way
            // would let in rows that the long way refuses.
            ASSERT_TRUE(whole) << c.what << ": " << error;
            EXPECT_EQ(straight.Folder, folder) << c.what;
            EXPECT_EQ(straight.Rows, rows) << c.what;
            // The whole way hands the run over inside the rows, so with no rows there is none to
            // compare with, and the 4242 put into the call is expected instead.
            EXPECT_EQ(straight.Run, rows.empty() ? 4242 : rows[0].Run) << c.what;
        }
    }
}

} // namespace
