/*
 * Pins down the text-scanning JSON readers: values found by a semicolon-separated key path and
 * array items found by number. The results are raw pieces of the input, quotes included, and odd
 * results on broken input are part of what callers get.
 */
#include "config/model/JsonReader.h"

#include <gtest/gtest.h>

namespace quintor {

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

TEST(JsonReader, ValuesByKeyPath) {
    const char* module = R"({"hdwmodule":{"system":"HM","descr":"Schalter"}})";
    // Each row names its reader, since they differ on the same kind of input. A space before the
    // colon hides a key from GetJSONValue, while GetJSONValueNQ, which takes unquoted keys, allows
    // it. An object value comes back without its closing brace, an array with its bracket. After
    // an unclosed string the first two give the error text, GetJSONPathValue an empty one.
    struct Case {
        QString (*reader)(const QString&, const QString&);
        const char* json;
        const char* path;
        const char* value;
    } cases[] = {
        {GetJSONValue, module, "hdwmodule;descr", R"("Schalter")"},
        {GetJSONValue, module, "hdwmodule;system", R"("HM")"},
        {GetJSONValue, R"({"hdwmodule":{"system":"HM","descr" :"Schalter"}})", "hdwmodule;descr", ""},
        {GetJSONValue, module, "hdwmodule;pict", ""},
        {GetJSONValue, module, "descr", R"("Schalter")"}, // keys match anywhere later
        {GetJSONValue, module, "descr;hdwmodule", ""},    // but in order
        {GetJSONValue, module, "HDWMODULE;descr", ""},    // exactly
        {GetJSONValue, R"({"a":{"b":1},"c":2})", "a", R"({"b":1)"},
        {GetJSONValue, R"({"a":{"b":1},"c":2})", "c", "2"},
        {GetJSONValue, R"({"a":123)", "a", "12"}, // the last character is never taken
        {GetJSONValue, R"({"a":[1,{"b":2}],"c":3})", "a", R"([1,{"b":2}])"},
        {GetJSONValue, R"({"a":"x,y}","c":3})", "a", R"("x,y}")"},
        {GetJSONValue, R"({"a":"open,"b":1})", "b", "*Error in JSON-Structure"},
        {GetJSONValue, R"({"a":"unterminated)", "a", R"("unterminate)"}, // found before the string ends
        {GetJSONValue, "", "a", ""},
        {GetJSONValueNQ, R"({ADDRESS : "LEQ0123456",TYPE:"X"})", "ADDRESS", R"("LEQ0123456")"},
        {GetJSONValueNQ, R"({dev:{ch1:{val:5}}})", "dev;ch1;val", "5"},
        {GetJSONValueNQ, R"({a:[1,2],b:3})", "a", "[1,2]"},
        {GetJSONValueNQ, R"({x:"open,a:1})", "a", "*Error in JSON-Structure"},
        {GetJSONPathValue, module, "hdwmodule;descr", R"("Schalter")"},
        {GetJSONPathValue, R"({"a":[1,2],"b":3})", "a", "[1"}, // brackets are not tracked
        {GetJSONPathValue, R"({"x":"open,"a":1})", "a", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.reader(q(c.json), q(c.path)), q(c.value)) << c.json << " / " << c.path;
}

TEST(JsonReader, ArrayItems) {
    // Items count from 1. Commas inside nested brackets or quotes do not separate, so item 2 of
    // the first array is [2,3]. Number 0 gives the last item, a number past the end an empty text,
    // and spaces around an item are dropped.
    struct Case {
        const char* array;
        int n;
        const char* item;
    } cases[] = {
        {R"([1,[2,3],{"x":4}])", 1, "1"},
        {R"([1,[2,3],{"x":4}])", 2, "[2,3]"},
        {R"([1,[2,3],{"x":4}])", 3, R"({"x":4})"},
        {R"([1,[2,3],{"x":4}])", 4, ""},
        {R"([1,[2,3],{"x":4}])", 5, ""},
        {R"([1,[2,3],{"x":4}])", 0, R"({"x":4})"},
        {R"( [ "a,b" , "c" ] )", 1, R"("a,b")"},
        {R"(["a"]})", 1, R"("a")"}, // an unpartnered closer ends the last item
        {"", 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetJSONArrayItem(q(c.array), c.n), q(c.item)) << c.array << " " << c.n;
}

} // namespace quintor
