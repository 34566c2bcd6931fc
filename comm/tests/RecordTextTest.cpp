// Values as the window programs read them: quoted texts, numbers, braces inside a
// record, separators replaced so a record stays whole.

#include "comm/RecordText.h"

#include <gtest/gtest.h>

using XmlRpc::XmlRpcValue;

namespace {

TEST(RecordText, ValueForms) {
    XmlRpcValue array;
    array.asArray() = {XmlRpcValue(1), XmlRpcValue("a"), XmlRpcValue(false)};
    XmlRpcValue nested;
    // B is stored before A, yet the expected text has A first: members come out in key order, not
    // in order of assignment.
    nested["B"] = array;
    nested["A"] = XmlRpcValue(-2.25);
    const XmlRpc::XmlRpcDateTime time{2026, 12, 13, 8, 0, 0};
    struct Case {
        XmlRpcValue value;
        const char* text;
    };
    // The literal is split after \xFC because a hex escape swallows every hex digit that follows,
    // and the c of "che" is one. In the separator case comma and semicolon become dots, brackets
    // and braces become parentheses, double quotes become apostrophes, and bell and tab become
    // blanks.
    const Case cases[] = {
        {XmlRpcValue(), ""},
        {XmlRpcValue(true), "true"},
        {XmlRpcValue(-7), "-7"},
        {XmlRpcValue(21.5), "21.500000"},
        {XmlRpcValue("K\xFC"
                     "che"),
         "\"K\xFC"
         "che\""},
        {XmlRpcValue("a,b;c[d]{e}\"f\"\x07g\th"), "\"a.b.c(d)(e)'f' g h\""},
        {XmlRpcValue(time), "\"20261213T08:00:00\""},
        {XmlRpcValue(XmlRpcValue::BinaryData{'h', 'i'}), "\"aGk=\""},
        {nested, "{A:-2.250000,B:{1,\"a\",false}}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(skervil::ValueText(c.value), c.text) << c.text;
}

TEST(RecordText, DeviceRecordsBeginWithTheAddress) {
    XmlRpcValue device;
    device["TYPE"] = XmlRpcValue("HM-RC-4");
    device["ADDRESS"] = XmlRpcValue("KEQ01");
    device["AES_ACTIVE"] = XmlRpcValue(0);
    device["CHILDREN"].asArray() = {XmlRpcValue("KEQ01:1")};
    XmlRpcValue list;
    // The second entry is no struct, but still gets a bracketed record of its own.
    list.asArray() = {device, XmlRpcValue("odd")};
    EXPECT_EQ(skervil::DeviceListText(list),
              "[ADDRESS:\"KEQ01\",AES_ACTIVE:0,CHILDREN:{\"KEQ01:1\"},TYPE:\"HM-RC-4\"][\"odd\"]");
    XmlRpcValue withoutAddress;
    // Left as they are, these brackets would look like the end of one record and the start of
    // another.
    withoutAddress["TYPE"] = XmlRpcValue("X],[Y");
    EXPECT_EQ(skervil::DeviceRecord(withoutAddress), "[TYPE:\"X).(Y\"]");
}

TEST(RecordText, LongRecordsAndItemsAreCutButStayWhole) {
    const std::string big(10000, 'v');
    // The limit counts the brackets as well, so the value is cut early enough for the closing one
    // to fit.
    const std::string record = skervil::EventRecord({XmlRpcValue("id"), XmlRpcValue(big)});
    EXPECT_EQ(record.size(), skervil::kMaxRecordLength);
    EXPECT_EQ(record.front(), '[');
    EXPECT_EQ(record.back(), ']');

    EXPECT_EQ(skervil::ChangeItem(-2, "IE"), "-2=IE");
    // The explicit length 5 keeps the zero byte and the y behind it in the string. Bell separates
    // items in the fetched list and zero ends it, so both become blanks.
    EXPECT_EQ(skervil::ChangeItem(3, std::string("D\x07x\0y", 5)), std::string("3=D x y"));
    EXPECT_EQ(skervil::ChangeItem(3, big).size(), skervil::kMaxItemLength);
}

} // namespace
