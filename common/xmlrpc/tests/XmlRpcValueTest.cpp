/*
 * Checks how an XmlRpcValue behaves in memory, without XML: how it takes on a type, which errors
 * it throws and how copies stay apart. The tests share no state. Error cases go through
 * thrownMessage, which turns an exception into a string, so that one table can compare messages.
 */
#include "common/xmlrpc/XmlRpcValue.h"

#include <gtest/gtest.h>

#include <functional>

using XmlRpc::XmlRpcException;
using XmlRpc::XmlRpcValue;
using XmlRpc::XmlRpcValueType;

namespace {

// Runs f and hands back the exception's message, checking on the way that its code is -1. When
// nothing is thrown the placeholder text comes back, so a missing exception shows up as a mismatch
// in the caller's comparison. Exceptions of other types pass through.
std::string thrownMessage(const std::function<void()>& f) {
    try {
        f();
    } catch (const XmlRpcException& e) {
        EXPECT_EQ(e.getCode(), -1);
        return e.getMessage();
    }
    return "<no exception>";
}

TEST(XmlRpcValue, InvalidTakesTheTypeOfTheFirstTypedAccess) {
    XmlRpcValue v;
    EXPECT_FALSE(v.valid());
    v.asInt() = 7;
    EXPECT_EQ(v.type(), XmlRpcValueType::Int);
    EXPECT_EQ(v.getInt(), 7);

    XmlRpcValue s;
    s.asString() += "abc";
    EXPECT_EQ(s.size(), 3);

    XmlRpcValue a;
    a[2] = "x"; // writing access grows the array
    EXPECT_EQ(a.size(), 3);
    EXPECT_FALSE(a[0].valid());

    XmlRpcValue m;
    // "b" goes in before "a", yet "a" is expected first below: members are ordered by name, not by
    // insertion.
    m["b"] = 1;
    m["a"] = true;
    EXPECT_EQ(m.size(), 2);
    EXPECT_TRUE(m.contains("a"));
    EXPECT_EQ(m.asStruct().begin()->first, "a");
}

TEST(XmlRpcValue, TypeErrorsThrowTheirMessages) {
    const std::string typeError = "type error";
    const std::string expectedArray = "type error: expected an array";
    const std::string tooLarge = "range error: array index too large";
    const std::string expectedStruct = "type error: expected a struct";
    struct Case {
        const char* what;
        std::function<void()> f;
        std::string message;
    };
    const Case cases[] = {
        {"int as string", [] { XmlRpcValue(1).asString(); }, typeError},
        {"string as bool", [] { XmlRpcValue("x").asBool(); }, typeError},
        {"size of int", [] { (void)XmlRpcValue(1).size(); }, typeError},
        {"size of invalid", [] { (void)XmlRpcValue().size(); }, typeError},
        {"get of invalid", [] { (void)XmlRpcValue().getInt(); }, typeError},
        {"index into int", [] { XmlRpcValue(1)[0]; }, expectedArray},
        {"checked index into invalid", [] { XmlRpcValue().checkedAt(0); }, expectedArray},
        {"checked index past end",
         [] {
             XmlRpcValue a;
             // Writing to index 1 makes the size 2, so index 2 below is the first one past the
             // end.
             a[1] = 1;
             a.checkedAt(2);
         },
         tooLarge},
        {"member of array",
         [] {
             XmlRpcValue a;
             a[0] = 1;
             a["x"];
         },
         expectedStruct},
        {"member of double", [] { XmlRpcValue(1.5)["x"]; }, expectedStruct},
    };
    // c.what names the failing row, since several rows expect the same message.
    for (const auto& c : cases)
        EXPECT_EQ(thrownMessage(c.f), c.message) << c.what;
}

TEST(XmlRpcValue, CopiesAreDeepAndContainsNeverThrows) {
    XmlRpcValue original;
    original["list"][0] = "a";
    XmlRpcValue copy = original;
    copy["list"][0] = "b";
    EXPECT_EQ(original["list"][0].getString(), "a");
    // Assigning a value to itself must keep its contents, nested ones included.
    copy.assign(copy);
    EXPECT_EQ(copy["list"][0].getString(), "b");

    XmlRpcValue array;
    array[0] = 1;
    EXPECT_FALSE(array.contains("0"));
    EXPECT_FALSE(XmlRpcValue(1).contains("x"));
    array.ensureArraySize(1); // never shrinks
    EXPECT_EQ(array.size(), 1);
    array.assignText("text");
    EXPECT_EQ(array.getString(), "text");
    array.reset();
    EXPECT_FALSE(array.valid());
}

} // namespace
